// The AIs reading along as a person reads: quick reveals bring one notes call
// and one reaction for the last paragraph, by its owner; with the Annotations
// tab showing, notes and no reaction; settling on a paragraph of a reopened
// reading brings its notes once, and never again after a reload; a failing
// service shows nothing. The page's clock is driven past the waits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { useFakeAi } from "./settings-harness.js";
import { reading } from "./read-harness.js";
import { forJob, callsOf, waitForCalls, openReadAi, openReading, startPasted, readRecords, talkShown, settled } from "./read-ai-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const persona = (name) =>
  `You are "${name}" in this conversation — answer as that name and no other. ` +
  "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. ";
const ANNOTATE_SYSTEM = (name) =>
  persona(name) +
  "You are annotating an article the person is reading, paragraph by paragraph, as they scroll at their own pace. You have NOT seen anything beyond what has been revealed — never reference later paragraphs. Annotate the paragraph they just reached by attaching short notes to SPECIFIC sentences of it. Use at most 2 annotations, and return an empty list when the paragraph genuinely does not need one — a wall of highlights is worse than none. " +
  '"kind" must be one of: key (the load-bearing point), term (a term or reference worth explaining), issue (a contested point or the question actually being decided), doubt (something weak, unsupported or worth pushing back on). ' +
  "Keep each note to 1-2 sentences. " +
  'Respond in strict JSON only, no markdown fences: {"annotations": [{"sentence": <number>, "quote": "<exact substring of that sentence, or empty>", "kind": "key|term|issue|doubt", "note": "<your note>"}]}. ' +
  '"sentence" is the number shown in the list below. Never write those sentence numbers in "note" — the reader cannot see them; to point at another sentence, quote its first few words instead. ' +
  '"quote" must be copied character-for-character from the sentence if you give one; leave it empty rather than paraphrasing. ' +
  'IMPORTANT: always write the "note" text in English, even when the article is in another language — that is the language the reader has chosen for this app. This applies to "note" only: "quote" is an anchor into the article, so it stays in the article\'s own language and must be copied character-for-character.';
const COMMENT_SYSTEM = (name, other) =>
  persona(name) +
  "You are reading an article together with the person, paragraph by paragraph, as they scroll down at their own pace. You have NOT seen anything beyond what they've revealed so far — do not comment on or reference later paragraphs you haven't been shown yet. " +
  `Reading along with you: ${other} — they may also comment on this same paragraph. Check recent chat so you're not just repeating them; it's fine to add a different angle or agree briefly. ` +
  "React to the paragraph they just reached — explain a term or reference if something is genuinely unclear, point out something interesting or well/poorly argued, connect it to something earlier in the article, or just a brief honest reaction. " +
  'Keep it short (1-3 sentences) and conversational, like someone actually reading next to them — not a formal analysis. Every paragraph gets SOME reaction, but vary how much you say; not everything needs deep commentary, a short "huh, interesting" is fine too when that is genuinely all there is to say. ' +
  'Respond in strict JSON only, no markdown fences: {"comment": "your reaction"}. ' +
  "IMPORTANT: always write your comment in English, even when the article is in another language.";

const PASTED = [
  "Estoppel in leases",
  "The tenant stayed on for years.",
  "The landlord promised not to raise the rent.",
  "Then the landlord raised it anyway.",
  "The court held the promise binding. It relied on reliance.",
  "Costs followed the event.",
  "An appeal was refused.",
];
const para = (r) => Number(/Annotate paragraph \[(\d+)\]|just reached is \[(\d+)\]/.exec(r.prompt)?.slice(1).find(Boolean)) - 1;

test("quick reveals: one notes call and one reaction, for the last paragraph, by its owner; with Annotations showing no reaction; failures show nothing", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai);
  await page.clock.install();
  await startPasted(page, PASTED.join("\n\n"));
  // the paragraph at the top gets its notes once the reader stays on it
  await page.clock.runFor(2300);
  await waitForCalls(ai, 1);
  await settled(page);
  assert.deepEqual(callsOf(ai).map((r) => [r.service, para(r)]), [["anthropic", 0]], "Ada owns paragraph 1; the answer has no notes");

  ai.replyFor(forJob("annotate", "anthropic"), JSON.stringify({ annotations: [{ sentence: 0, quote: "held the promise binding", kind: "key", note: "The holding." }, { sentence: 1, quote: "", kind: "doubt", note: "Circular: see sentence (0)." }] }));
  ai.replyFor(forJob("comment", "anthropic"), '{"comment": "So the promise sticks."}');
  for (let k = 0; k < 3; k++) await page.click(".rd-continue");
  await page.clock.runFor(1500);
  await waitForCalls(ai, 3);
  await page.waitForSelector('.rd-para[data-para-index="4"] mark.rd-mark.fresh');
  await page.waitForSelector(".rd-talk-log .pm-msg.ai-spontaneous");
  await settled(page);
  const later = callsOf(ai).slice(1);
  assert.deepEqual(later.map((r) => [r.service, ...[r.system.startsWith(persona("Ada") + "You are annotating") ? "annotate" : "comment"], para(r)]).sort(), [
    ["anthropic", "annotate", 4],
    ["anthropic", "comment", 4],
  ]);
  const [notes] = callsOf(ai, "annotate").slice(-1);
  assert.equal(notes.system, ANNOTATE_SYSTEM("Ada"));
  assert.equal(
    notes.prompt,
    `THE ARTICLE’S FIRST LINE (usually its title): ${PASTED[0]}\n\nTHE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[3] ${PASTED[2]}\n\n[4] ${PASTED[3]}\n\n` +
      'Annotate paragraph [5]. Its sentences are numbered (these numbers are only for your "sentence" field — the reader never sees them):\n(0) The court held the promise binding.\n(1) It relied on reliance.',
  );
  const [comment] = callsOf(ai, "comment");
  assert.equal(comment.system, COMMENT_SYSTEM("Ada", "Bo"));
  assert.match(comment.prompt, /\[5\] The court held the promise binding\. It relied on reliance\.\n\nThe paragraph just reached is \[5\]\. React to it now\.$/);
  assert.deepEqual(await talkShown(page), [["Ada", "So the promise sticks."]]);
  await screenshot(page, "read-companion-notes");

  const records = await readRecords(page);
  const id = Object.keys(records).find((k) => /^read-session-v1:[^:]+$/.test(k)).split(":")[1];
  const saved = records[`read-session-v1:${id}`].annotations;
  assert.deepEqual(saved.map((a) => [a.paraIndex, a.quote, a.kind, a.note, a.byName, a.collabId]), [
    [4, "held the promise binding", "key", "The holding.", "Ada", "ada"],
    [4, "It relied on reliance.", "doubt", "Circular: see the sentence “The court held the promise binding.”.", "Ada", "ada"],
  ]);
  const reaction = records[`read-session-v1:${id}:chat`][0];
  assert.deepEqual([reaction.spontaneous, reaction.paraIndex, reaction.collabId], [true, 4, "ada"]);

  // With the Annotations tab showing: paragraph 6 (Bo's) gets notes and no reaction.
  await page.click('.rd-side-tab:has-text("Annotations")');
  ai.replyFor(forJob("annotate", "deepseek"), JSON.stringify({ annotations: [{ sentence: 0, quote: "Costs", kind: "term", note: "Who pays." }] }));
  await page.click(".rd-continue");
  await page.clock.runFor(1500);
  await page.waitForFunction(() => document.querySelectorAll(".rd-note-card").length === 3);
  await settled(page);
  assert.deepEqual(callsOf(ai).slice(3).map((r) => [r.service, para(r)]), [["deepseek", 5]]);
  assert.equal(callsOf(ai, "comment").length, 1, "no reaction while the notes show");

  // A failing service shows nothing and leaves nobody busy.
  await page.click('.rd-side-tab:has-text("Discussion")');
  ai.replyFor(forJob("annotate"), { status: 500, error: "overloaded" });
  ai.replyFor(forJob("comment"), { status: 500, error: "overloaded" });
  await page.click(".rd-continue");
  await page.clock.runFor(1500);
  await waitForCalls(ai, 6);
  await settled(page);
  assert.deepEqual(callsOf(ai).slice(4).map((r) => [jobOf2(r), para(r)]).sort(), [["annotate", 6], ["comment", 6]]);
  assert.deepEqual(await talkShown(page), [["Ada", "So the promise sticks."]]);
  assert.equal(await page.locator(".rd-para mark.rd-mark").count(), 3);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

const jobOf2 = (r) => (r.system.includes("You are annotating") ? "annotate" : "comment");

const filler = (i) => `Paragraph ${i + 1} goes on about the lease in plain words, long enough to fill a few lines of the column. `.repeat(4).trim();

test("settling on a paragraph of a reopened reading brings its notes and no reaction; after a reload it gets none again", async () => {
  const ai = fake.ai;
  ai.reset();
  const paras = Array.from({ length: 16 }, (_, i) => filler(i));
  const first = { id: "old-0", paraIndex: 0, start: 0, end: 9, quote: "Paragraph", note: "Already noted.", kind: "note", role: "ai", byName: "Ada", collabId: "ada", createdAt: 1 };
  const page = await openReadAi(app, ai, { readings: [reading("long", paras, { customTitle: "Long lease", annotations: [first] })] });
  await page.clock.install();
  await openReading(page, "long");
  const settleOn = async (i) => {
    await page.$eval(`.rd-para[data-para-index="${i}"]`, (el) => {
      document.querySelector(".rd-scroller").scrollTop = el.offsetTop + 2;
    });
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    await page.clock.runFor(2300);
  };
  await page.clock.runFor(2300);
  assert.equal(callsOf(ai).length, 0, "the first paragraph already has an AI note");

  ai.replyFor(forJob("annotate", "anthropic"), JSON.stringify({ annotations: [{ sentence: 0, quote: "Paragraph 7", kind: "key", note: "Settled here." }] }));
  await settleOn(6);
  await waitForCalls(ai, 1);
  await page.waitForSelector('.rd-para[data-para-index="6"] mark.rd-mark');
  await settled(page);
  assert.deepEqual(callsOf(ai).map((r) => [r.service, para(r), jobOf2(r)]), [["anthropic", 6, "annotate"]], "Ada owns paragraph 7; dwelling draws no reaction");
  assert.deepEqual(await talkShown(page), []);

  await page.reload();
  await page.waitForSelector(".rd-mode");
  await page.clock.install();
  await openReading(page, "long");
  await settleOn(6);
  ai.replyFor(forJob("annotate", "deepseek"), '{"annotations": []}');
  await settleOn(9);
  await waitForCalls(ai, 2);
  await settled(page);
  assert.deepEqual(callsOf(ai).map((r) => [r.service, para(r)]), [["anthropic", 6], ["deepseek", 9]], "paragraph 7 is never asked again");
  await page.context().close();
});
