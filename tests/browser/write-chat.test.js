// The Write-mode chat and the pause on the real page: a round of three
// collaborators answering strictly one after another (edits with their undo,
// a failed service, a rewrite), AI text drawn as text, the pause after typing
// and its chime-in switch, and answers that land after another document was
// opened, which change nothing.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, screenshot } from "../support/browser.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { box, boxHtml, storedWrite, waitStored, writeContext, newWritePage } from "./write-support.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi();
});
after(async () => {
  await ai?.close();
});

const collab = (id, name) => ({ id, providerId: "anthropic", modelId: "model-" + id, apiKey: "sk-ant-" + id, name, persona: "", enabled: true });
const ADA = collab("ada", "Ada");
const BEA = collab("bea", "Bea");
const CY = collab("cy", "Cy");

const docRecord = (docId, sections, refFiles = []) => JSON.stringify({ doc: { docId, templateId: "blank", sections, refFiles }, version: 1 });
const SECTIONS = [
  { id: "intro", title: "Intro", hint: "", text: "" },
  { id: "plan", title: "Plan", hint: "", text: "" },
];

/** The real page in Write mode with `collabs` set up and documents stored (the page clock held). */
async function openWriting(collabs, { docs = { d1: SECTIONS }, refFiles = [], extra = {} } = {}) {
  const ls = {
    "pm:ui-lang": "en",
    "pm:seen-version": "99.0.0",
    "pm:collaborators": JSON.stringify(collabs),
    "pm:shared-document-index-v5": JSON.stringify(Object.keys(docs).map((id, i) => ({ docId: id, title: id === "d1" ? "Field notes" : "Letters", updatedAt: 10 - i }))),
    "pm:shared-current-doc-id-v5": "d1",
    ...extra,
  };
  for (const [id, sections] of Object.entries(docs)) ls["pm:shared-document-v5:" + id] = docRecord(id, sections, id === "d1" ? refFiles : []);
  const context = await writeContext(app, { localStorage: ls });
  await ai.routeBrowser(context);
  const page = await newWritePage(context, app.url + "/");
  await page.waitForSelector(`[data-section="${docs.d1[0].id}"] .wr-box`);
  return page;
}

const byModel = (id) => ai.requests.filter((r) => r.model === "model-" + id);
const judgeCalls = () => ai.requests.filter((r) => r.system && r.system.includes("The other author just paused after writing."));
const settle = (page, ms = 250) => page.waitForTimeout(ms);

/** Stops the page's clock from running on by itself: only the test moves it. */
async function holdClock(page) {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 500);
}

async function send(page, text) {
  await page.fill(".wr-chat-input", text);
  await page.press(".wr-chat-input", "Enter");
}

async function openOther(page, title) {
  await page.click(".wr-doc-menu");
  await page.click('.pm-menu-item:has-text("My documents")');
  await page.click(`.wr-doc-row:has-text("${title}")`);
  await page.waitForSelector(".wr-doc-list", { state: "detached" });
}

test("a round of three: strict turns, edits undone after a reload, a failed service, a rewrite undone, AI text drawn as text", async () => {
  ai.reset();
  const page = await openWriting([ADA, BEA, CY]);
  await holdClock(page);
  assert.equal(
    await page.locator(".wr-chat-log .pm-chat-empty").innerText(),
    "No messages yet — write something and pause. The AI can see every section and may jump in on its own.",
  );
  assert.equal(await page.getAttribute(".wr-chat-input", "placeholder"), "Ask the AI to change something…");
  await box(page, "intro").click();
  await page.keyboard.type("Our aim is very very simple: keep the field notes short.");
  await box(page, "plan").click();
  await page.keyboard.type("We will write every day.");
  await waitStored(page, (d) => d.sections[1].text.includes("every day"), "both sections");

  const held = gate();
  ai.replyFor({ model: "model-ada" }, async () => {
    await held.promise;
    return '{"reply": "Tidied the aim.", "edits": [{"sectionId": "intro", "find": "very very simple", "replace": "simple", "all": false}], "editSectionId": null, "editText": null, "newMemory": null, "saveRefFile": null, "removeRefFileName": null}';
  });
  ai.replyFor({ model: "model-bea" }, { status: 402, error: "Insufficient Balance" });
  ai.replyFor({ model: "model-cy" }, '{"reply": "I rewrote the plan.", "edits": [], "editSectionId": "plan", "editText": "<p>We write <strong>daily</strong>, briefly.</p>"}');
  await send(page, "Everyone, please tidy the wording.");
  assert.equal(await page.inputValue(".wr-chat-input"), "", "the box is cleared");
  await ai.waitForRequests(1);
  await settle(page, 400);
  assert.deepEqual(ai.requests.map((r) => r.model), ["model-ada"], "nobody else is asked while the first answer runs");
  await page.locator(".wr-chat-log .pm-msg.mine >> text=Everyone, please tidy the wording.").waitFor();
  held.open();

  const report = page.locator(".wr-chat-log .pm-msg.theirs:has(.wr-undo-edits)");
  await report.waitFor();
  assert.match(await report.locator(".pm-msg-body").innerText(), /^Changed 1 place:/);
  assert.equal(await report.locator(".wr-undo-edits").innerText(), "Undo these changes");
  await page.locator('.pm-msg.theirs:has-text("API error: ")').waitFor();
  const [bea] = byModel("bea");
  assert.ok(bea.prompt.endsWith("\n\nALREADY ANSWERED:\nAda: Tidied the aim."), "the second sees the first answer");
  assert.ok(bea.system.includes(" Ada has already answered this message"));
  assert.match(await page.locator('.pm-msg.theirs:has-text("API error: ")').locator(".pm-msg-name").innerText(), /^Bea$/);
  assert.match(
    await page.locator('.pm-msg.theirs:has-text("API error: ") .pm-msg-body').innerText(),
    /^API error: The key works, but the account has no credit left\. \(.*Insufficient Balance.*\)$/,
    "the key test's hint comes first",
  );
  await page.waitForSelector('[data-section="plan"] .wr-rewrite-row');
  const [cy] = byModel("cy");
  assert.ok(cy.prompt.endsWith("\n\nALREADY ANSWERED:\nAda: Tidied the aim."), "a failed answer is no earlier answer");
  assert.equal(await page.locator('[data-section="plan"] .wr-rewrite-row').evaluate((el) => el.textContent), "Edited by CyUndo");
  assert.equal(await boxHtml(page, "plan"), "<p>We write <strong>daily</strong>, briefly.</p>");
  assert.deepEqual(
    await page.$$eval(".wr-chat-log > .pm-msg .pm-msg-name", (els) => els.map((el) => el.textContent)),
    ["You", "Ada", "Ada", "Bea", "Cy"],
  );
  assert.equal(ai.requests.length, 3);
  await screenshot(page, "write-chat-round");

  // the person undoes the edits and the rewrite
  await report.locator(".wr-undo-edits").click();
  await page.waitForSelector('.wr-undo-edits:has-text("Undone")');
  assert.ok((await box(page, "intro").innerText()).includes("very very simple"));
  await page.click('[data-section="plan"] .wr-rewrite-row button');
  await page.waitForSelector('[data-section="plan"] .wr-rewrite-row', { state: "detached" });
  assert.equal(await box(page, "plan").innerText(), "We will write every day.");
  const stored = await waitStored(page, (d) => d.sections[1].text.includes("every day") && d.sections[0].text.includes("very very"), "both undone");
  assert.equal(stored.chats.d1.find((m) => m.undo).reverted, true);

  await page.reload();
  await page.waitForSelector('.wr-undo-edits:has-text("Undone")');
  assert.equal(await page.locator(".wr-undo-edits").isDisabled(), true);

  // a reply with HTML tags and Markdown shows them as they were written
  const raw = '<b>Bold</b> and **stars** <img src=x onerror="window.__hit=1"> # not a heading';
  ai.replyFor({ model: "model-ada" }, JSON.stringify({ reply: raw, edits: [] }));
  await send(page, "@Ada what do you make of it?");
  const last = page.locator(".wr-chat-log > .pm-msg.theirs").last();
  await page.locator(".wr-chat-log > .pm-msg.theirs .pm-msg-body", { hasText: "**stars**" }).waitFor();
  assert.equal(await last.locator(".pm-msg-body").evaluate((el) => el.childElementCount), 0);
  assert.equal(await last.locator(".pm-msg-body").innerText(), raw);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the pause: typing every few seconds asks nothing, stopping asks once ten seconds later; a remark shows unasked; leaving Write mode or chime-in off sends nothing", async () => {
  ai.reset();
  const page = await openWriting([ADA, BEA], {
    docs: { d1: [{ id: "intro", title: "Intro", hint: "", text: "<p>Notes from the coast.</p>" }, SECTIONS[1]] },
  });
  await holdClock(page);
  ai.replyFor({ model: "model-ada" }, '{"action": "comment", "sectionId": null, "reason": "The opening sets the scene well.", "question": null, "newMemory": null}');
  await box(page, "intro").click();
  await page.keyboard.press("Control+End");
  for (let i = 0; i < 20; i++) {
    await page.keyboard.type("a");
    await page.clock.runFor(3000);
  }
  await settle(page);
  assert.equal(judgeCalls().length, 0, "no judgment while the person types");
  await page.clock.runFor(6900);
  await settle(page);
  assert.equal(judgeCalls().length, 0);
  await page.clock.runFor(200);
  await ai.waitForRequests(1);
  assert.equal(judgeCalls().length, 1);
  assert.equal(judgeCalls()[0].model, "model-ada");
  const remark = page.locator(".wr-chat-log .pm-msg.theirs.ai-spontaneous");
  await remark.waitFor();
  assert.equal(await remark.locator(".pm-msg-body").innerText(), "The opening sets the scene well.");
  assert.equal(await remark.locator(".pm-msg-body").evaluate((el) => getComputedStyle(el).fontStyle), "italic");
  await page.clock.runFor(60000);
  await settle(page);
  assert.equal(judgeCalls().length, 1, "no new judgment without new typing");
  await screenshot(page, "write-chat-remark");

  // leaving Write mode right after typing: no pause comes
  await page.keyboard.type("b");
  await page.click('.mode-switch-btn[data-mode="read"]');
  await page.clock.runFor(30000);
  await settle(page);
  assert.equal(judgeCalls().length, 1);
  await page.click('.mode-switch-btn[data-mode="write"]');
  await page.waitForSelector('[data-section="intro"] .wr-box');

  // chime-in switched off in Settings: a pause sends nothing
  await page.click(".settings-btn");
  await page.locator(".st-autonomy input").uncheck();
  await page.keyboard.press("Escape");
  await box(page, "intro").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" More.");
  await page.clock.runFor(30000);
  await settle(page);
  assert.equal(judgeCalls().length, 1);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("late results: an answer and a judgment that land after another document was opened change nothing", async () => {
  ai.reset();
  const d1 = [{ id: "intro", title: "Intro", hint: "", text: "<p>The tide was very high.</p>" }, { id: "plan", title: "Plan", hint: "", text: "<p>Walk north.</p>" }];
  const d2 = [{ id: "intro", title: "Letter", hint: "", text: "<p>Dear very patient reader.</p>" }];
  const page = await openWriting([ADA, BEA, CY], { docs: { d1, d2 } });
  await holdClock(page);
  const held = gate();
  ai.replyFor({ model: "model-ada" }, async () => {
    await held.promise;
    return JSON.stringify({
      reply: "Done, and I kept notes.",
      edits: [{ find: "very", replace: "VERY", all: true }],
      editSectionId: "plan",
      editText: "<p>Walk south.</p>",
      newMemory: "Likes short sentences.",
      saveRefFile: { name: "notes", content: "Tide tables." },
      removeRefFileName: null,
    });
  });
  await send(page, "Everyone, tidy this please.");
  await ai.waitForRequests(1);
  const before = await storedWrite(page);
  await openOther(page, "Letters");
  await page.waitForSelector('[data-section="intro"] .wr-box:has-text("Dear very patient reader.")');
  assert.equal(await page.locator(".wr-chat-log .pm-live-replies > *").count(), 0, "the old document's answer shows no bubble here");
  held.open();
  await settle(page, 600);
  await page.clock.runFor(1000);
  await settle(page, 300);
  const after = await storedWrite(page);
  assert.deepEqual(after.docs.d1, before.docs.d1, "the first document is untouched");
  assert.deepEqual(after.docs.d2.doc.sections, d2);
  assert.equal(after.chats.d1.length, 1, "only the person's message");
  assert.equal((after.chats.d2 || []).length, 0);
  assert.equal(await page.evaluate(() => localStorage.getItem("pm:shared-ai-memory-v5")), null);
  assert.deepEqual(ai.requests.map((r) => r.model), ["model-ada"], "the next AI is never asked");
  assert.equal(await page.locator(".wr-chat-log .pm-msg").count(), 0);

  // a judgment that decides "edit" after the person went back to the first document
  const judged = gate();
  ai.replyFor({ model: "model-ada" }, async () => {
    await judged.promise;
    return '{"action": "edit", "sectionId": "intro", "reason": "Tighten it.", "question": null}';
  });
  await box(page, "intro").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" Yours.");
  await page.clock.runFor(10000);
  await ai.waitForRequests(2);
  assert.equal(judgeCalls().length, 1);
  const typed = await waitStored(page, (d) => d.sections[0].text.includes("Yours."), "the letter");
  await openOther(page, "Field notes");
  judged.open();
  await settle(page, 600);
  await page.clock.runFor(2000);
  await settle(page, 300);
  assert.equal(ai.requests.length, 2, "the edit is never asked for");
  const end = await storedWrite(page);
  assert.deepEqual(end.docs.d2.doc, typed.docs.d2.doc);
  assert.deepEqual(end.docs.d1.doc.sections, before.docs.d1.doc.sections);
  assert.equal(await page.locator(".wr-ai-cursor.visible").count(), 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("with no AI set up the message stays in the box; Enter while composing sends nothing", async () => {
  ai.reset();
  const page = await openWriting([{ ...ADA, apiKey: "" }]);
  assert.equal(await page.getAttribute(".wr-chat-input", "placeholder"), "Enter an API key in Settings first…");
  await page.fill(".wr-chat-input", "Hello there");
  assert.equal(await page.locator(".wr-chat-input-row .pm-send-btn").isDisabled(), true);
  await page.press(".wr-chat-input", "Enter");
  const setup = page.locator(".wr-chat-log .pm-msg.theirs");
  await setup.waitFor();
  assert.equal(await setup.locator(".pm-msg-name").innerText(), "Penmoor");
  assert.match(await setup.locator(".pm-msg-body").innerText(), /^No AI is set up yet — open Settings/);
  assert.equal(await page.inputValue(".wr-chat-input"), "Hello there", "the typed text stays");
  // Enter that picks characters in an input method does not send
  await page.evaluate(() => {
    localStorage.setItem("pm:collaborators", JSON.stringify([{ id: "ada", providerId: "anthropic", modelId: "model-ada", apiKey: "sk-ant-ada", name: "Ada", persona: "", enabled: true }]));
    window.dispatchEvent(new Event("pm-settings-changed"));
  });
  await page.waitForFunction(() => document.querySelector(".wr-chat-input").placeholder === "Ask the AI to change something…");
  await page.locator(".wr-chat-input").evaluate((el) => el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true })));
  await settle(page);
  assert.equal(await page.inputValue(".wr-chat-input"), "Hello there");
  assert.equal(await page.locator(".wr-chat-log .pm-msg.mine").count(), 0);
  assert.equal(ai.requests.length, 0);
  await page.context().close();
});

test("answers: the knowledge-base notice, a second look at most, a repeat, a long rewrite refused, files, an unreadable answer", async () => {
  ai.reset();
  const long = "<p>" + "Tide notes for the harbour. ".repeat(480) + "</p>"; // over 12,000 characters: the view is partial
  const sections = [
    { id: "long", title: "Log", hint: "", text: long },
    { id: "big", title: "Big", hint: "", text: "<p>" + "b".repeat(6000) + "</p>" }, // 6,001 plain characters
    { id: "fit", title: "Fit", hint: "", text: "<p>" + "f".repeat(5999) + "</p>" }, // 6,000
  ];
  const page = await openWriting([ADA, BEA], {
    docs: { d1: sections },
    refFiles: [{ id: "u1", name: "brief.txt", content: "The brief.", addedBy: "user" }],
    extra: {
      "pm:kb-index-v1": JSON.stringify([{ id: "fa", name: "Tide tables.pdf", folder: "", ext: "pdf", chars: 120, bytes: 400, addedAt: 1 }]),
      "pm:kb-item-v1:fa": JSON.stringify({ id: "fa", name: "Tide tables.pdf", content: "High water at the harbour falls at noon in spring.\n\nLow water follows six hours later." }),
    },
  });
  const theirs = page.locator(".wr-chat-log > .pm-msg.theirs");
  const lastBody = () => theirs.last().locator(".pm-msg-body").innerText();
  const ask = async (text, count) => {
    await send(page, text);
    await page.waitForFunction((n) => document.querySelectorAll(".wr-chat-log > .pm-msg.theirs, .wr-chat-log > .pm-notice").length >= n, count);
    await page.waitForFunction(() => !document.querySelector(".wr-busy-names"));
  };

  // the knowledge base, looked in before answering
  ai.replyFor({ model: "model-ada" }, '{"searchKB": "high water harbour"}', '{"reply": "High water is at noon."}');
  await ask("@Ada when is high water?", 2);
  assert.equal(await page.locator(".wr-chat-log .pm-notice-text").innerText(), "Ada looked in the knowledge base: 《Tide tables》");
  assert.equal(await lastBody(), "High water is at noon.");
  let calls = byModel("ada");
  assert.match(calls[0].system, /keeps a knowledge base/);
  assert.ok(calls[0].system.includes(" If you need to see other sections or chapters to do what was asked, reply with ONLY"), "the partial view offers more");
  assert.match(calls[1].prompt, /KNOWLEDGE BASE — passages found for "high water harbour"/);

  // a second look, once: the first six parts asked for, then the request taken as the answer
  ai.reset();
  ai.replyFor(
    { model: "model-ada" },
    '{"needParts": ["n1", "n2", "n3", "n4", "n5", "big", "fit", "n8", "n9", "n10"]}',
    '{"needParts": ["fit"]}',
  );
  await ask("@Ada please look further", 3);
  assert.equal(await lastBody(), "(no reply)");
  calls = byModel("ada");
  assert.equal(calls.length, 2, "one second look, never a third call");
  assert.ok(!calls[0].prompt.includes("## [big] Big\n"));
  assert.ok(calls[1].prompt.includes("## [big] Big\n<p>bbb"), "a part asked for is shown in full");
  assert.ok(!calls[1].prompt.includes("## [fit] Fit\n"), "the seventh is not");
  assert.ok(!calls[1].system.includes("keeps a knowledge base"), "no knowledge-base offer on the second look");

  // a second answerer that says the same again only leaves the notice
  ai.reset();
  ai.replyFor({ model: "model-ada" }, '{"reply": "The harbour log reads clearly and the tide times are right.", "others": true}');
  ai.replyFor({ model: "model-bea" }, '{"reply": "The harbour log reads clearly, and the tide times are right."}');
  await ask("What do you all think of the log?", 5);
  assert.equal(await page.locator(".wr-chat-log .pm-notice-text").last().innerText(), "Bea read Ada’s answer and has nothing to correct or add.");
  assert.ok(byModel("bea")[0].prompt.includes("ALREADY ANSWERED:\nAda: The harbour log reads clearly"));

  // a rewrite of 6,001 plain characters is refused, one of 6,000 is made; the person's file stays; a file of its own is saved
  ai.reset();
  ai.replyFor(
    { model: "model-ada" },
    '{"reply": "Shortened.", "editSectionId": "big", "editText": "<p>Short.</p>", "removeRefFileName": "brief.txt"}',
    '{"reply": "Shortened too.", "editSectionId": "fit", "editText": "<p>Fitted.</p>", "saveRefFile": {"name": "tides", "content": "Noon."}}',
  );
  await ask("@Ada shorten Big", 7);
  assert.equal(await lastBody(), "That section is long, so I didn’t replace it wholesale. Ask me for the specific changes instead.");
  assert.equal(await theirs.last().locator(".pm-msg-tag").innerText(), "EDITED");
  await ask("@Ada shorten Fit", 9);
  await page.waitForSelector('[data-section="fit"] .wr-rewrite-row');
  const stored = await waitStored(page, (d) => d.sections[2].text === "<p>Fitted.</p>", "the fitted section");
  assert.ok(stored.docs.d1.doc.sections[1].text.startsWith("<p>bbbb"));
  assert.deepEqual(stored.docs.d1.doc.refFiles.map((f) => [f.name, f.addedBy]), [["brief.txt", "user"], ["tides", "ai"]]);
  assert.ok((await page.locator(".wr-chat-log").innerText()).includes("Saved “tides” as a reference file for this document."));
  assert.ok(!(await page.locator(".wr-chat-log").innerText()).includes("Removed"));

  // an answer that is not JSON is never shown raw
  ai.replyFor({ model: "model-ada" }, "Sure! Here is what I think about the log.");
  await ask("@Ada anything else?", 10);
  assert.equal(await lastBody(), "Sorry, I got tangled up formatting that reply — could you ask again?");
  await screenshot(page, "write-chat-answers");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("in the desktop program, in Chinese: an answer whose connection dropped shows what arrived and says so", async () => {
  ai.reset();
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: { "pm:ui-lang": "zh", "pm:seen-version": "99.0.0", "pm:app-mode": "write", "pm:collaborators": JSON.stringify([ADA]) },
    bridge: { hosts: ai.hosts },
  });
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-chat-input");
  assert.equal(await page.locator(".wr-chat-log .pm-chat-empty").innerText(), "还没有消息 —— 写点东西然后停一下。AI 能看到每一节，可能会自己插话。");
  assert.equal(await page.getAttribute(".wr-chat-input", "placeholder"), "让 AI 帮你改点什么…");
  ai.replyFor({ model: "model-ada" }, { steps: ['{"reply": "', "第一段", "说到一半", { delay: 400 }, { break: true }] });
  await send(page, "帮我看看开头");
  const body = page.locator(".wr-chat-log > .pm-msg.theirs .pm-msg-body");
  await body.waitFor();
  assert.equal(await body.evaluate((el) => el.textContent), "第一段说到一半\n\n（网络在这里断了，回答只收到这些。）");
  assert.deepEqual(page.pageErrors ?? [], []);
  await page.context().close();
});
