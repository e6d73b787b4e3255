// A language switch redraws the whole page as it stands, mode by mode: the
// chat messages, notices and tags of Think, the reading's switches and the
// guide's chips in Read, Write's sections, the knowledge-base panel's rows and
// the Settings drawer itself, without reopening anything.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { appUnderTest, openPage, screenshot } from "../support/browser.js";
import { startFakeAi } from "../support/fake-ai.js";
import { openAids, openReading } from "./read-aids-harness.js";
import { judgment, guideReply } from "./read-guide-harness.js";
import { openWrite } from "./write-support.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi({ fallback: guideReply });
});
after(() => ai.close());

/** Opens Settings (over whatever is showing), picks 中文 and closes the drawer again. */
async function toChinese(page) {
  await page.evaluate(() => window.dispatchEvent(new Event("pm-open-settings")));
  await page.click('.pm-settings-panel button:has-text("中文")');
  await page.waitForFunction(() => document.documentElement.lang === "zh-CN");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".pm-settings-panel", { state: "detached" });
}

test("Think: a session's knowledge-base notice and debate tags follow the switch", async () => {
  const id = "t1";
  const key = "pm:think-session-v1:" + id;
  const chat = [
    { id: "m1", role: "user", name: "Mia", time: "10:00", text: "Appeal or settle?" },
    { id: "m2", role: "notice", notice: true, name: "Ada", collabId: "ada", time: "10:01", text: "Ada looked in the knowledge base: 《Ruling》", kbRefs: [{ kind: "file", id: "f1", para: 0, title: "Ruling.pdf" }], kbWords: "ruling" },
    { id: "m3", role: "ai", name: "Penmoor", tag: "debate", time: "10:02", text: "Debate: Appeal?\nFor: Ada   Against: Ada" },
    { id: "m4", role: "ai", name: "Ada · for", collabId: "ada", tag: "debate-pro", time: "10:03", text: "Appeal." },
  ];
  const page = await openPage(app.browser, app.url + "/", {
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: {
      "pm:app-mode": "think",
      "pm:ui-lang": "en",
      [key]: JSON.stringify({ id, topic: "Appeal or settle?", customTitle: null, createdAt: 1, updatedAt: 1 }),
      [key + ":chat"]: JSON.stringify(chat),
      "pm:think-session-index-v1": JSON.stringify([{ id, title: "Appeal or settle?", updatedAt: 1 }]),
    },
  });
  await page.click(".tk-history-btn");
  await page.click(".tk-history-open");
  await page.waitForSelector(".tk-chat-log .pm-notice");
  const shown = () =>
    page.evaluate(() => ({
      notice: document.querySelector(".tk-chat-log .pm-notice-text").textContent,
      tags: [...document.querySelectorAll(".tk-chat-log .pm-msg-tag")].map((t) => t.textContent),
    }));
  assert.deepEqual(await shown(), { notice: "Ada looked in the knowledge base: 《Ruling》", tags: ["debate", "for"] });
  await toChinese(page);
  assert.deepEqual(await shown(), { notice: "Ada 查了知识库：《Ruling》", tags: ["辩论", "正方"] });
  await screenshot(page, "lang-think-zh");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Read: the translation switch appears and the guide's chips relabel without reopening the reading", async () => {
  ai.reset();
  const page = await openAids(app, ai, [judgment()]);
  await openReading(page, "j1");
  await page.click(".gd-toggle");
  await page.waitForSelector(".gd-choice");
  await page.click('.gd-choice[data-style="study"]');
  await page.waitForSelector(".gd-card.ready");
  assert.equal(await page.locator(".rd-tr-toggle").count(), 0, "an English article in English needs no translation");
  assert.equal(await page.locator(".gd-gist-tag").first().textContent(), "skim");
  await toChinese(page);
  await page.waitForSelector(".rd-tr-toggle");
  assert.equal(await page.textContent(".rd-tr-toggle"), "对照翻译");
  const chips = await page.$$eval(".gd-gist-tag", (els) => [...new Set(els.map((el) => el.textContent))]);
  assert.deepEqual(chips, ["扫一眼"]);
  await screenshot(page, "lang-read-zh");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Write, the knowledge-base panel and Settings: their drawn texts follow the switch", async () => {
  const page = await openWrite(app, { localStorage: { "pm:ui-lang": "en" } });
  await page.click('.wr-template-card[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  const boxLabel = () => page.getAttribute(".wr-box", "aria-label");
  assert.equal(await boxLabel(), "Start writing…");

  // a file in the knowledge base, its row drawn
  const dir = mkdtempSync(join(tmpdir(), "pm-lang-"));
  writeFileSync(join(dir, "notes.txt"), "A first paragraph of notes.\n\nA second one.");
  await page.click(".kb-btn");
  await page.setInputFiles(".kb-file-input", [join(dir, "notes.txt")]);
  await page.waitForSelector(".kb-row");
  assert.equal(await page.getAttribute(".kb-row-remove", "title"), "Remove");

  await page.evaluate(() => window.dispatchEvent(new Event("pm-open-settings")));
  await page.click('.pm-settings-panel button:has-text("中文")');
  await page.waitForFunction(() => document.documentElement.lang === "zh-CN");
  assert.equal(await page.getAttribute(".pm-settings-panel", "aria-label"), "设置");
  assert.equal(await page.getAttribute('.pm-settings-panel button:has-text("中文")', "aria-pressed"), "true");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".pm-settings-panel", { state: "detached" });

  assert.equal(await page.getAttribute(".kb-row-remove", "title"), "移除", "the panel's rows are redrawn");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".kb-panel", { state: "detached" });
  assert.equal(await boxLabel(), "开始写吧…", "the sections are redrawn");
  await screenshot(page, "lang-write-zh");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
