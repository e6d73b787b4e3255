// Checking a note as a reader does before relying on it: the other AI checks
// an AI's note (a double click starts one check), cites only addresses its
// search really returned, and a kept source opens through the link opener
// without selecting the card; a garbled verdict keeps the earlier check; with
// no AI the card says so and nothing is called.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { useFakeAi } from "./settings-harness.js";
import { reading } from "./read-harness.js";
import { ADA, BO, forJob, callsOf, openReadAi, openReading, readRecords, settled } from "./read-ai-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const CHECK_SYSTEM =
  "You are checking one note written on an article someone is reading. They may rely on it in coursework, a memo or an exam, so your job is to catch what is wrong, misleading or missing in a way that matters — not to be polite to whoever wrote it. Check it against the paragraph and what you reliably know. Look hardest at names, dates, which court or body, what a case, statute or rule actually says, numbers, and anything the paragraph itself contradicts. Do not nitpick wording or style. " +
  '"ok": the note is right — say so in a few words, adding at most one point it missed if that point matters. "wrong": it is wrong or misleading — say exactly what is wrong and what is correct. "unsure": you cannot tell — say what is doubtful and where the reader could check it. ' +
  'Never make up a source, case, statute or quotation; when you are not sure, the verdict is "unsure". ' +
  'Respond in strict JSON only, no markdown fences: {"verdict": "ok" | "wrong" | "unsure", "text": "<1-3 sentences>", "sources": [<URLs, only from search results you were given; otherwise empty>]}. ' +
  'Write "text" in English.';
const OFFER = ' If a web search would settle it, you may instead first respond with ONLY {"search": "<query>"}; you get one search.';

const PARAS = ["Estoppel cases", "Central London Property Trust v High Trees House was decided in 1947.", "The rent was halved during the war."];
const NOTE = { id: "n-ada", paraIndex: 1, start: 0, end: 48, quote: "Central London Property Trust v High Trees House", note: "Decided by the House of Lords.", kind: "term", role: "ai", byName: "Ada", collabId: "ada", createdAt: 1 };

test("the other AI checks an AI's note with one search; only sources from its results are kept; a garbled verdict keeps the earlier check", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai, { readings: [reading("case", PARAS, { customTitle: "Estoppel cases", annotations: [NOTE] })], searchKey: "tvly-check", sideTab: "notes" });
  await openReading(page, "case");
  const kept = "https://www.judgments.example/high-trees-1947";
  ai.replyFor(forJob("check", "deepseek"), '{"search": "High Trees 1947 court"}', JSON.stringify({ verdict: "wrong", text: "It was decided by Denning J in the King's Bench, not the Lords.", sources: ["https://made-up.example/lords", kept] }));
  ai.replyFor("tavily", { results: [{ title: "High Trees", url: kept, content: "Denning J, King's Bench Division, 1947." }] });
  await page.dblclick(".rd-note-card .rd-note-check-btn");
  await page.waitForSelector(".rd-note-check.v-wrong");
  await settled(page);

  const calls = callsOf(ai, "check");
  assert.equal(calls.length, 2, "a double click starts one check: its search call and its verdict");
  assert.ok(calls.every((r) => r.service === "deepseek"), "Bo checks Ada's note");
  assert.equal(calls[0].system, CHECK_SYSTEM + OFFER);
  assert.equal(
    calls[0].prompt,
    `THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[1] ${PARAS[0]}\n\nTHE PARAGRAPH [2]:\n${PARAS[1]}\n\n` +
      `THE NOTE, on "${NOTE.quote}" (written by an AI):\n${NOTE.note}`,
  );
  assert.equal(calls[1].system, CHECK_SYSTEM);
  assert.equal(calls[1].prompt, calls[0].prompt + `\n\n---\nSearch results for "High Trees 1947 court":\n1. High Trees (${kept})\nDenning J, King's Bench Division, 1947.\n\nNow give your verdict.`);
  assert.equal(ai.requests.filter((r) => r.format === "tavily").length, 1);
  assert.equal(await page.locator(".rd-talk-log .pm-msg").count(), 0, "a check posts no “searched web” message");

  assert.equal(await page.textContent(".rd-note-check"), "! Bo checked: not accurate — It was decided by Denning J in the King's Bench, not the Lords.judgments.example/high-trees-1947 ↗");
  assert.deepEqual(await page.$$eval(".rd-check-source", (els) => els.map((el) => el.textContent)), ["judgments.example/high-trees-1947 ↗"]);
  assert.equal(await page.textContent(".rd-note-check-btn"), "Check again");
  await screenshot(page, "read-check-wrong");
  await page.click(".rd-check-source");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.opened().length === 1);
  assert.deepEqual((await fakeBridgeState(page)).opened, [kept]);
  assert.equal(await page.locator(".rd-note-card.active").count(), 0, "the source opens without selecting the card");

  const stored = (await readRecords(page))["read-session-v1:case"].annotations[0];
  assert.deepEqual({ ...stored.check, at: 0 }, { verdict: "wrong", text: "It was decided by Denning J in the King's Bench, not the Lords.", sources: [kept], byName: "Bo", collabId: "bo", at: 0 });
  assert.equal(stored.note, NOTE.note, "the note itself is unchanged");

  // "Check again": Bo once more (Ada wrote it); "correct" is no verdict, so the earlier check stays
  ai.replyFor(forJob("check", "deepseek"), '{"verdict": "correct", "text": "Fine."}');
  await page.click(".rd-note-check-btn");
  await page.waitForSelector(".rd-note-check.failed");
  await settled(page);
  assert.equal(callsOf(ai, "check").length, 3);
  assert.equal(callsOf(ai, "check")[2].service, "deepseek");
  assert.deepEqual(
    await page.$$eval(".rd-note-check", (els) => els.map((el) => el.className)),
    ["rd-note-check v-wrong", "rd-note-check failed"],
    "the earlier check stays on the card, with the new failure under it",
  );
  assert.match(await page.textContent(".rd-note-check.v-wrong"), /^! Bo checked: not accurate/);
  assert.equal(await page.textContent(".rd-note-check.failed"), "Could not check it: The check came back garbled — try again.");
  assert.equal((await readRecords(page))["read-session-v1:case"].annotations[0].check.verdict, "wrong", "the earlier check is kept in the reading");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a reader's note last checked by Ada goes to Bo; with no AI on, the card says so and nothing is called (中文)", async () => {
  const ai = fake.ai;
  ai.reset();
  const mine = { ...NOTE, id: "n-me", role: "user", byName: "Mia", collabId: undefined, check: { verdict: "ok", text: "对。", sources: [], byName: "Ada", collabId: "ada", at: 5 } };
  const page = await openReadAi(app, ai, { readings: [reading("case", PARAS, { annotations: [mine] })], sideTab: "notes", lang: "zh", colorScheme: "dark" });
  await openReading(page, "case");
  assert.equal(await page.textContent(".rd-note-check"), "✓ Ada 核对：没问题。对。");
  ai.replyFor(forJob("check", "deepseek"), JSON.stringify({ verdict: "unsure", text: "拿不准年份。", sources: ["https://x.example/"] }));
  await page.click(".rd-note-check-btn");
  await page.waitForSelector(".rd-note-check.v-unsure");
  await settled(page);
  const [call] = callsOf(ai, "check");
  assert.equal(call.service, "deepseek");
  assert.ok(call.system.endsWith('Write "text" in Simplified Chinese (简体中文).'), "no search key: no offer");
  assert.ok(call.prompt.includes("(written by the reader)"));
  assert.equal(await page.textContent(".rd-note-check"), "? Bo 核对：拿不准。拿不准年份。", "no search, so no source");
  await screenshot(page, "read-check-unsure-zh-night");
  await page.context().close();

  ai.reset();
  const off = await openReadAi(app, ai, { readings: [reading("case", PARAS, { annotations: [NOTE] })], sideTab: "notes", lang: "zh", collabs: [{ ...ADA, enabled: false }, { ...BO, apiKey: "" }] });
  await openReading(off, "case");
  await off.click(".rd-note-check-btn");
  await off.waitForSelector(".rd-note-check.failed");
  assert.equal(await off.textContent(".rd-note-check.failed"), "没核对成：先在设置里打开一个 AI。");
  assert.equal(await off.textContent(".rd-note-check-btn"), "核对");
  assert.equal(callsOf(ai).length, 0);
  await off.context().close();
});
