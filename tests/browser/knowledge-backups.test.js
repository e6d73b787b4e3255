// The program's own backups kept from every AI, in the page inside the fake
// shell, as a person meets it: "Back up now" in Settings writes today's backup
// (the keys in it), the person puts copies of it among their files and adds
// them with "Add files" and "Add a folder". Each copy is refused with the
// reason, in English and in Chinese, the backup folder is passed over, and
// asking the knowledge base afterwards sends no key to the AI service, not
// even the one a note of the person's quotes. The same copies, re-saved by
// other tools in other shapes, are refused by Read's "Choose a file…",
// Write's reference files and a new document from a file as well, while files
// that only look a little like a backup are taken.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { appUnderTest, openPage, screenshot } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { useFakeAi } from "./settings-harness.js";
import { ADA, aiCalls } from "./think-harness.js";
import { backupShapes } from "../support/backup-shapes.js";
import { MAX_REF_FILES } from "../../web/write/refs/ref-files.js";

const app = appUnderTest();
const fake = useFakeAi();
const BACKUPS = "/home/person/Documents/Penmoor Backups/";
const KEY = "sk-ant-api03-Hk3Jm5Pq7Rt9Vx2Zb4Nd6Fg8Lw1Ys0Ce2Ua4Io6";
const SEARCH_KEY = "tvly-dev-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3";
const NOTE = `Where I keep things. My Claude key, in case I lose it: ${KEY}. The collaborators list holds the apiKey of each one.`;

const dir = mkdtempSync(join(tmpdir(), "kb-backups-"));
after(() => rmSync(dir, { recursive: true, force: true }));

async function openApp(ai, lang, mode = "write") {
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: {
      "pm:ui-lang": lang,
      "pm:seen-version": "99.0.0",
      "pm:app-mode": mode,
      "pm:collaborators": JSON.stringify([{ ...ADA, apiKey: KEY }]),
      "pm:tavilykey": SEARCH_KEY,
      "pm:username": "Mia",
    },
    bridge: { hosts: ai.hosts },
  });
  await page.waitForSelector(".mode-switch");
  return page;
}

/** "Back up now" in Settings; the backup's text as written into Documents. */
async function backUpNow(page) {
  await page.click(".settings-btn");
  await page.click(".pm-backup-btn.primary");
  await page.waitForFunction(() => /Backed up just now|刚刚备份好了/.test(document.querySelector(".pm-backup-msg")?.textContent || ""));
  await page.keyboard.press("Escape");
  const [text] = Object.entries((await fakeBridgeState(page)).files)
    .filter(([p]) => p.startsWith(BACKUPS))
    .map(([, t]) => t);
  return text;
}

async function added(page, input, paths) {
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-panel");
  await page.setInputFiles(input, paths);
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  const line = await page.textContent(".kb-job.done .kb-job-text");
  const which = await page.$(".kb-job-which");
  let skipped = [];
  if (which) {
    await which.click();
    skipped = await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent));
  }
  const index = JSON.parse((await fakeBridgeState(page)).appData["kb-index-v1.json"] || "[]");
  return { line, skipped, listed: index.map((x) => (x.folder ? x.folder + "/" : "") + x.name) };
}

test("a backup made by Back up now, renamed, moved or cut short, is refused by Add files and Add a folder, with the reason in the interface language", async () => {
  const ai = fake.ai;
  ai.reset();
  const first = await openApp(ai, "en");
  const backup = await backUpNow(first);
  assert.ok(backup.includes(KEY) && backup.includes(SEARCH_KEY), "the backup holds the keys themselves");
  await first.context().close();

  const docs = join(dir, "Documents");
  mkdirSync(join(docs, "Penmoor Backups"), { recursive: true });
  mkdirSync(join(docs, "Old"), { recursive: true });
  writeFileSync(join(docs, "Penmoor Backups", "penmoor-backup-2025-03-10.json"), backup);
  writeFileSync(join(docs, "Old", "settings.txt"), backup);
  writeFileSync(join(docs, "Old", "start.json"), backup.slice(0, 2000));
  writeFileSync(join(docs, "notes.txt"), NOTE);

  const cases = [
    {
      lang: "en",
      input: ".kb-file-input",
      paths: [join(docs, "Penmoor Backups", "penmoor-backup-2025-03-10.json"), join(docs, "Old", "settings.txt"), join(docs, "notes.txt")],
      line: "Added 1. Skipped 2. ",
      skipped: [
        "penmoor-backup-2025-03-10.json — a Penmoor backup — it holds your API keys, so it stays out of the knowledge base",
        "settings.txt — a Penmoor backup — it holds your API keys, so it stays out of the knowledge base",
      ],
      listed: ["notes.txt"],
    },
    {
      lang: "zh",
      input: ".kb-folder-input",
      paths: docs,
      // three files: the backup folder's own is left out without a word
      line: "放进了 1 份。 跳过了 2 份。",
      skipped: ["Documents/Old/settings.txt —— 这是 Penmoor 的备份，里面有你的 API key，不放进知识库", "Documents/Old/start.json —— 这是 Penmoor 的备份，里面有你的 API key，不放进知识库"],
      listed: ["Documents/notes.txt"],
    },
  ];
  for (const c of cases) {
    const page = await openApp(ai, c.lang);
    const got = await added(page, c.input, c.paths);
    assert.equal(got.line, c.line, c.lang);
    assert.deepEqual(got.skipped.sort(), c.skipped, c.lang);
    assert.deepEqual(got.listed, c.listed, c.lang);
    await screenshot(page, `kb-backup-refused-${c.lang}`);

    if (c.lang === "en") {
      // Asking the knowledge base: the note that quotes the key is found and
      // sent, masked; the header alone carries the key.
      await page.click('.kb-tab:has-text("Ask the AI")');
      ai.replyFor("anthropic", '{"terms": ["apiKey", "collaborators", "Claude key", "sk-ant-api03"], "likely": [0]}', '{"answer": "It is in your notes [1]."}');
      await page.fill(".lq-input", "Where is my Claude key?");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".lq-card");
      const [plan, answer] = aiCalls(ai).slice(-2);
      assert.match(answer.prompt, /in case I lose it: ••••\./);
      for (const call of [plan, answer]) {
        assert.equal(call.headers["x-api-key"], KEY);
        for (const key of [KEY, SEARCH_KEY]) {
          const secret = key.replace(/^(sk-ant-api03-|tvly-dev-)/, "");
          for (let i = 0; i + 8 <= secret.length; i++) assert.ok(!call.raw.includes(secret.slice(i, i + 8)), `${secret.slice(i, i + 8)} sent`);
        }
      }
    }
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }
});

const REFUSED = {
  en: {
    kb: "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base",
    read: "That file is a Penmoor backup — it holds your API keys, so it is not opened as a reading.",
    ref: (name) => `“${name}” is a Penmoor backup — it holds your API keys, so it stays out of the reference files.`,
    doc: "That file is a Penmoor backup — it holds your API keys, so it is not opened as a document.",
  },
  zh: {
    kb: "这是 Penmoor 的备份，里面有你的 API key，不放进知识库",
    read: "这是 Penmoor 的备份，里面有你的 API key，不拿来共读。",
    ref: (name) => `「${name}」是 Penmoor 的备份，里面有你的 API key，不放进参考文件。`,
    doc: "这是 Penmoor 的备份，里面有你的 API key，不拿来新建文档。",
  },
};

/** Whether `text` holds eight characters in a row of either key. */
const holdsKey = (text) =>
  [KEY, SEARCH_KEY].some((key) => {
    const secret = key.replace(/^(sk-ant-api03-|tvly-dev-)/, "");
    for (let i = 0; i + 8 <= secret.length; i++) if (text.includes(secret.slice(i, i + 8))) return true;
    return false;
  });

test("a backup in any shape, sorted, moved, re-indented, cut short or renamed, is refused by the knowledge base, Read and Write; look-alikes are taken", async () => {
  const ai = fake.ai;
  ai.reset();
  const first = await openApp(ai, "en");
  const shapes = backupShapes(await backUpNow(first));
  await first.context().close();
  const backups = shapes.filter((s) => s.backup);
  const others = shapes.filter((s) => !s.backup);
  const asText = (name) => (name.endsWith(".txt") ? name : name.replace(/\.[a-z]+$/, "") + ".txt");

  for (const lang of ["en", "zh"]) {
    const words = REFUSED[lang];
    const where = join(dir, "shapes-" + lang);
    mkdirSync(join(where, "as-text"), { recursive: true });
    const path = (s) => join(where, s.name);
    const textPath = (s) => join(where, "as-text", asText(s.name));
    for (const s of shapes) {
      writeFileSync(path(s), s.text);
      writeFileSync(textPath(s), s.text);
    }
    const page = await openApp(ai, lang, "read");

    // Read's "Choose a file…": a backup leaves the box as it was; the others fill it
    await page.waitForSelector(".rd-import-box");
    for (const s of backups) {
      await page.setInputFiles(".rd-file-input", path(s));
      await page.waitForFunction((t) => document.querySelector(".rd-import-error")?.textContent === t, words.read);
      assert.equal(await page.inputValue(".rd-import-box"), "", `${s.what}: the box stays empty`);
    }
    await screenshot(page, `read-backup-refused-${lang}`);
    for (const s of others) {
      await page.setInputFiles(".rd-file-input", path(s));
      await page.waitForFunction((m) => document.querySelector(".rd-import-box")?.value.includes(m), s.mark);
      assert.equal(await page.$(".rd-import-error"), null, s.what);
    }

    // Write: a new document from a file (each saved as text, as the picker takes it)
    await page.click('.mode-switch-btn[data-mode="write"]');
    await page.waitForSelector(".wr-picker");
    for (const s of backups) {
      await page.setInputFiles(".wr-picker .wr-file-input", textPath(s));
      await page.waitForFunction((t) => document.querySelector(".wr-import-error")?.textContent === t, words.doc);
      assert.ok(await page.locator(".wr-picker").isVisible(), `${s.what}: the picker stays`);
    }
    const docTitles = [];
    for (const s of others) {
      if (docTitles.length) {
        await page.click(".wr-doc-menu");
        await page.getByText(lang === "en" ? "New document" : "新建文档", { exact: true }).click();
        await page.waitForSelector(".wr-picker");
      }
      await page.setInputFiles(".wr-picker .wr-file-input", textPath(s));
      await page.waitForFunction((m) => document.querySelector(".wr-box")?.textContent.includes(m), s.mark);
      docTitles.push(await page.locator(".wr-doc-title").innerText());
    }
    assert.deepEqual(docTitles, others.map((s) => asText(s.name).replace(/\.txt$/, "")));

    // Write's reference files of the document now open
    await page.click(".wr-tab:nth-child(2)");
    await page.waitForSelector(".wr-ref-input", { state: "attached" });
    for (const s of backups) {
      await page.setInputFiles(".wr-ref-input", path(s));
      await page.waitForFunction((t) => document.querySelector(".wr-ref-error")?.textContent === t, words.ref(s.name));
    }
    await screenshot(page, `write-ref-backup-refused-${lang}`);
    // (a document takes five at most: the rest went through the same reader above, as new documents)
    const refs = others.slice(0, MAX_REF_FILES);
    await page.setInputFiles(".wr-ref-input", refs.map(path));
    await page.waitForFunction((n) => document.querySelectorAll(".wr-ref-row").length === n, refs.length);
    assert.deepEqual((await page.$$eval(".wr-ref-name", (els) => els.map((el) => el.textContent))).sort(), refs.map((s) => s.name).sort());

    // the knowledge base's "Add files"
    const got = await added(page, ".kb-file-input", shapes.map(path));
    assert.deepEqual(got.skipped.sort(), backups.map((s) => `${s.name}${lang === "zh" ? " —— " : " — "}${words.kb}`).sort(), lang);
    assert.deepEqual(got.listed.sort(), others.map((s) => s.name).sort(), lang);

    // nothing the program stored holds a piece of either key
    const state = await fakeBridgeState(page);
    for (const [name, text] of Object.entries(state.appData)) assert.ok(!holdsKey(text), `${name} holds a piece of a key`);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }
});
