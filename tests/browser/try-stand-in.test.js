// The real page against `make try`'s stand-in AI service (scripts/try-answers.mjs
// answering every request nothing else answers): what a person trying the
// program without a key sees work in each mode. Write: a chat answer with an
// edit and its undo. Read: a note and a reaction on a newly revealed
// paragraph, the discussion looking in the knowledge base, study notes, the
// reading guide with a marked answer. Think: a reply with a note and a whole
// debate with its summary.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { startFakeAi } from "../support/fake-ai.js";
import { tryAnswer } from "../../scripts/try-answers.mjs";
import { box, writeContext, newWritePage } from "./write-support.js";
import { openReadAi, startPasted, settled } from "./read-ai-harness.js";
import { tidyItem } from "./read-study-harness.js";
import { openThink, startTopic, chatShown, notesShown } from "./think-harness.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi({ fallback: tryAnswer, searchFallback: tryAnswer });
});
after(() => ai.close());

const ADA = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "sk-try-anything", name: "Ada", persona: "", enabled: true };
const BO = { id: "bo", providerId: "deepseek", modelId: "deepseek-chat", apiKey: "sk-try-anything", name: "Bo", persona: "", enabled: true };

test("Write: a chat message gets the stand-in's answer with an edit, reported with its undo", async () => {
  ai.reset();
  const doc = { docId: "d1", templateId: "blank", sections: [{ id: "s1", title: "", hint: "", text: "<p>Rivers carry silt to the sea.</p>" }], refFiles: [] };
  const context = await writeContext(app, {
    localStorage: {
      "pm:ui-lang": "en",
      "pm:seen-version": "99.0.0",
      "pm:collaborators": JSON.stringify([ADA]),
      "pm:shared-document-index-v5": JSON.stringify([{ docId: "d1", title: "Rivers", updatedAt: 1 }]),
      "pm:shared-current-doc-id-v5": "d1",
      "pm:shared-document-v5:d1": JSON.stringify({ doc, version: 1 }),
    },
  });
  await ai.routeBrowser(context);
  const page = await newWritePage(context, app.url + "/");
  await page.waitForSelector('[data-section="s1"] .wr-box');
  await page.fill(".wr-chat-input", "Make it livelier");
  await page.press(".wr-chat-input", "Enter");
  const report = page.locator(".wr-chat-log .pm-msg.theirs:has(.wr-undo-edits)");
  await report.waitFor();
  assert.equal(await box(page, "s1").innerText(), "RIVERS carry silt to the sea.");
  assert.match(await page.locator(".wr-chat-log .pm-msg.theirs .pm-msg-body").first().innerText(), /^\(Ada, a stand-in on this computer\) You said “Make it livelier”\. I changed “Rivers” to “RIVERS”\./);
  await report.locator(".wr-undo-edits").click();
  await page.waitForSelector('.wr-undo-edits:has-text("Undone")');
  assert.equal(await box(page, "s1").innerText(), "Rivers carry silt to the sea.");
  assert.deepEqual(page.pageErrors, []);
  await context.close();
});

const ARTICLE = [
  "Estoppel and the patient tenant",
  "The court held that estoppel bars the landlord here. It relied on the tenant's reliance over many years of occupation.",
  "The tenant had relied on the promise for years, and the landlord knew of it all along, as the letters show.",
  "Costs follow the event; the appeal is dismissed with costs to the tenant in the usual way.",
].join("\n\n");

test("Read: notes and a reaction as a paragraph is revealed, a question answered from the knowledge base, study notes, the guide", async () => {
  ai.reset();
  const page = await openReadAi(app, ai, { collabs: [ADA] });
  await startPasted(page, ARTICLE);
  await page.waitForSelector(".rd-reading");
  await page.click(".rd-continue");
  // the reveal's note and reaction, from the paragraph's owner
  await page.waitForSelector('.rd-para[data-para-index="2"] .rd-mark');
  await page.waitForSelector(".rd-talk-log .pm-msg.ai-spontaneous");
  assert.match(await page.locator(".rd-talk-log .pm-msg.ai-spontaneous .pm-msg-body").last().innerText(), /^Stand-in reaction to ¶3: “The tenant had relied/);
  await settled(page);

  // a question naming a reading in the knowledge base: looked up first, then answered from the passage
  await page.fill(".rd-talk-input textarea", "What does the patient tenant case say?");
  await page.keyboard.press("Enter");
  await page.waitForSelector('.rd-talk-log .pm-notice:has-text("looked in the knowledge base")');
  const answer = page.locator('.rd-talk-log .pm-msg.theirs:not(.ai-spontaneous):has-text("You said")');
  await answer.waitFor();
  assert.match(await answer.innerText(), /From “Estoppel and the patient tenant” ¶\d+: /);
  await settled(page);

  // study notes
  await tidyItem(page, "Study notes");
  await page.click(".sn-go");
  await page.waitForSelector(".sn-section");
  const headings = await page.$$eval(".sn-section h3", (els) => els.map((el) => el.textContent));
  assert.ok(headings.length >= 2, JSON.stringify(headings));
  assert.match(await page.locator(".sn-body").innerText(), /What does the patient tenant case say\?/);
  await screenshot(page, "try-stand-in-notes");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".sn-modal", { state: "detached" });

  // the guide: sorted, a question to read for, an answer marked
  await page.click(".gd-toggle");
  await page.click('.gd-choice[data-style="study"]');
  await page.waitForSelector(".gd-card.ready");
  assert.ok((await page.locator(".gd-ov-row").count()) >= 1, "the overview card");
  assert.ok((await page.locator(".gd-q").count()) >= 1, "a question to read for");
  const box = page.locator(".gd-ans").first().locator("textarea");
  await box.fill("The tenant relied on the promise.");
  await box.press("Enter");
  await page.waitForSelector(".gd-fb.v-got");
  await screenshot(page, "try-stand-in-guide");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Think: a reply with a note, and a debate that runs its three rounds to the moderator's summary", async () => {
  ai.reset();
  const page = await openThink(app, ai, { collabs: [ADA, BO] });
  await startTopic(page, "Should I move abroad for the job?");
  await page.waitForSelector(".tk-session");
  await page.waitForSelector(".tk-note");
  assert.match((await notesShown(page)).notes[0][0], /^Stand-in note: “Should I move abroad for the job\?”/);
  await settled(page);

  await page.click(".tk-tools");
  await page.getByRole("menuitem", { name: /^Debate it/ }).click();
  await page.waitForSelector(".tk-debate");
  await page.click(".tk-debate-start");
  await page.waitForFunction(() => !document.querySelector(".tk-stop-debate") && !document.querySelector(".pm-brand-dot.busy"));
  const lines = (await chatShown(page)).map((m) => m.slice(0, 2).join(" | "));
  const debate = lines.slice(lines.findIndex((l) => l.startsWith("Penmoor | Debate:")));
  assert.deepEqual(
    debate.map((l) => l.split(" | ")[0]),
    ["Penmoor", "Ada · for", "Bo · against", "Ada · for", "Bo · against", "Ada · for", "Bo · against", "Ada · moderator"],
    debate.join("\n"),
  );
  assert.match(debate[1], /^Ada · for \| On “Should I move abroad for the job\?”: a made-up opening for the side for, from the stand-in\. You said “Should I move abroad for the job\?”\.$/);
  assert.match(debate[7], /The crux \(made up by the stand-in\)/);
  assert.ok(!debate.some((l) => l.includes("broke off")));
  await screenshot(page, "try-stand-in-debate");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
