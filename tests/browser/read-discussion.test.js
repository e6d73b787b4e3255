// The Discussion tab as a reader asks about an article with two AIs: answers
// strictly in turn, the later one shown the earlier and silenced when it says
// it again, the answer streaming while it is written, a long article cut to the
// parts that matter, one web search, Enter while composing, no AI set up.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { reading } from "./read-harness.js";
import { ADA, BO, forJob, callsOf, openReadAi, openReading, readRecords, talkShown, settled, ask } from "./read-ai-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const persona = (name) =>
  `You are "${name}" in this conversation — answer as that name and no other. ` +
  "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. ";
const discussing = (name, other) =>
  persona(name) +
  "You are discussing an article with the person as they read it together with you, paragraph by paragraph. " +
  "You have only seen what's been revealed so far — do not reference later paragraphs. " +
  `Reading along too: ${other}. ` +
  "Answer their question or respond to what they said, grounded in the actual article text. " +
  'Respond in strict JSON only, no markdown fences: {"reply": "your response"}. ' +
  "IMPORTANT: reply in whatever language they just wrote in.";
const AFTER_ADA =
  ' Ada has already answered this message — see ALREADY ANSWERED below. Do NOT answer it again or restate what was said, even in other words. Speak only if you have something they did not: a correction of something wrong or misleading, an important point they missed, or a genuinely different view. Begin with which it is ("更正：", "补充：" or "另一种看法：" — "Correction:", "To add:" or "Another view:" in English), say what you are correcting or adding to, and keep it to a few sentences. If you have nothing of that kind, the reply must be an empty string — silence is the right answer when they got it right.';
const kbNote = (titles, count = titles.length) =>
  "\n\nThe person keeps a knowledge base — their own judgments, statutes, course slides, notes, and the articles they have read here: " +
  `0 files and ${count} articles read in this app. Titles: ${titles.join("; ")}.` +
  " If your answer would genuinely benefit from it (they ask about a case, rule, article or topic that is likely in there, or ask you to check it), " +
  'you may reply with ONLY {"searchKB": "<search words and phrases, separated by commas, in BOTH English and Chinese>"}' +
  " and the matching passages will be shown to you; " +
  "otherwise answer normally. When you use a passage, name its source by title, and quote a few words or use the text’s own paragraph number.";
const SEARCH_OFFER =
  '\n\nIf you need to check a fact or current event to comment well, you may request a web search INSTEAD of answering directly: respond with ONLY {"search": "<query>"}. Use this rarely — only when it would genuinely change what you say. One search attempt, then you must give your real answer.';

const SHORT = ["Lease law in brief", "The court held that estoppel bars the landlord here.", "The tenant had relied on the promise for years."];
const shortReading = () => reading("short", SHORT, { customTitle: "Lease law in brief" });

test("two AIs answer strictly in turn: the first streams, the second is shown it and a repeat becomes the notice", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai, { readings: [shortReading()] });
  await openReading(page, "short");
  assert.equal(await page.textContent(".rd-talk-log"), "Start reading — reactions will show up here as you go.");

  const hold = gate();
  const said = "The holding is narrow: estoppel only bars the landlord because the tenant relied on the promise.";
  ai.replyFor(forJob("chat", "anthropic"), { steps: ['{"reply": "The holding ', "is narrow", { wait: hold }, said.slice("The holding is narrow".length) + '"}'] });
  ai.replyFor(forJob("chat", "deepseek"), JSON.stringify({ reply: "The holding is narrow: estoppel only bars the landlord because the tenant relied on the promise!" }));
  await ask(page, "What do you think of the holding?");
  await page.waitForFunction(() => /The holding is narrow/.test(document.querySelector(".rd-talk-log .pm-live-replies")?.textContent || ""));
  assert.equal(await page.inputValue(".rd-chat-input"), "", "the box is emptied");
  assert.equal(callsOf(ai, "chat").length, 1, "the second AI waits for the first");
  await screenshot(page, "read-discussion-live");
  hold.open();
  await page.waitForFunction(() => /nothing to correct or add/.test(document.querySelector(".rd-talk-log").textContent));
  await settled(page);

  const [first, second] = callsOf(ai, "chat");
  const article = "ARTICLE SO FAR:\n[1] Lease law in brief\n\n[2] The court held that estoppel bars the landlord here.\n\n[3] The tenant had relied on the promise for years.";
  const question = "What do you think of the holding?";
  assert.equal(first.system, discussing("Ada", "Bo") + kbNote(["Lease law in brief"]));
  assert.equal(first.prompt, `${article}\n\nRECENT DISCUSSION:\nMia: ${question}\n\nLatest from Mia: ${question}`);
  assert.equal(second.system, discussing("Bo", "Ada") + AFTER_ADA + kbNote(["Lease law in brief"]));
  assert.equal(second.prompt, `${article}\n\nRECENT DISCUSSION:\nMia: ${question}\nAda (AI): ${said}\n\nLatest from Mia: ${question}\n\nALREADY ANSWERED:\nAda: ${said}`);
  assert.deepEqual(await talkShown(page), [
    ["Mia", question],
    ["Ada", said],
    ["notice", "Bo read Ada’s answer and has nothing to correct or add."],
  ]);
  assert.equal(await page.locator(".rd-talk-log .pm-live-replies .pm-msg").count(), 0, "no answer is still being written");
  const log = (await readRecords(page))["read-session-v1:short:chat"];
  assert.deepEqual(log.map((m) => [m.role, m.name, m.collabId || null]), [["user", "Mia", null], ["ai", "Ada", "ada"], ["notice", "Bo", "bo"]]);
  assert.equal(log[2].plain, true);
  assert.ok(log.every((m) => m.id && m.time), "every message has an id and a time");

  // searching the discussion for a name finds that AI's messages (and the notice naming it)
  await page.click(".pm-chat-search-toggle");
  await page.fill(".pm-chat-search-field", "ada");
  assert.deepEqual(await talkShown(page), [["Ada", said], ["notice", "Bo read Ada’s answer and has nothing to correct or add."]]);
  await page.fill(".pm-chat-search-field", "");

  // a failed call is the AI's own "API error" message; the round goes on to the other
  ai.replyFor(forJob("chat", "anthropic"), { status: 401, error: "invalid x-api-key" });
  ai.replyFor(forJob("chat", "deepseek"), '{"reply": "I can take this one: the promise was relied on."}');
  await ask(page, "Everyone, why does reliance matter?");
  await page.waitForFunction(() => /promise was relied on/.test(document.querySelector(".rd-talk-log").textContent));
  await settled(page);
  const [, err, other] = (await talkShown(page)).slice(-3);
  assert.equal(err[0], "Ada");
  assert.match(err[1], /^API error: The key isn’t accepted — copy it again, whole\. \(.*invalid x-api-key.*\)$/, "the key test's hint comes first");
  assert.deepEqual(other, ["Bo", "I can take this one: the promise was relied on."]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

const filler = (i) => `Paragraph ${i + 1} talks about the tenancy in ordinary words, long enough to cost something when sent. `.repeat(5).trim();

test("a long article sends its first line, the reader's screen, the paragraph the question names and the word matches; then one web search", async () => {
  const ai = fake.ai;
  ai.reset();
  const paras = Array.from({ length: 40 }, (_, i) => filler(i));
  paras[31] = "Only here does the judgment discuss proprietary estoppel at length.";
  const page = await openReadAi(app, ai, { readings: [shortReading(), reading("long", paras, { customTitle: "Long judgment" })], searchKey: "tvly-read-key" });
  await openReading(page, "long");
  ai.replyFor(forJob("chat", "anthropic"), '{"reply": "It repeats the tenancy point."}');
  // named: only Ada answers; "tenancy" is in every paragraph and picks none; "estoppel" picks ¶32
  await ask(page, "@Ada what does 第 25 段 say about the tenancy and estoppel?");
  await page.waitForFunction(() => /repeats the tenancy/.test(document.querySelector(".rd-talk-log").textContent));
  await settled(page);
  const [call] = callsOf(ai, "chat");
  const n = (i) => `[${i + 1}] ${paras[i]}`;
  const article =
    "THE ARTICLE IS LONG, SO TO KEEP COSTS DOWN HERE ARE ONLY: its first line, the part on the reader’s screen, and the passages that share words with the question (paragraph numbers are the article’s own):\n" +
    [n(0), n(1), n(2), n(3)].join("\n\n") +
    "\n\n[…]\n\n" +
    n(24) +
    "\n\n[…]\n\n" +
    n(31);
  assert.equal(call.prompt.split("\n\nRECENT DISCUSSION:\n")[0], article);
  assert.equal(callsOf(ai, "chat").length, 1, "a named AI answers alone, and an answer that is no search request is the answer");

  // A web search: the request is posted as “🔍 …” and the second call carries the results.
  ai.reset();
  await openReading(page, "short");
  ai.replyFor(forJob("chat", "anthropic"), '{"search": "proprietary estoppel England"}', '{"reply": "Courts apply it narrowly."}');
  ai.replyFor("tavily", { results: [{ title: "Estoppel", url: "https://law.example/estoppel", content: "A promise relied upon." }] });
  await ask(page, "@Ada how do courts treat this today?");
  await page.waitForFunction(() => /Courts apply it narrowly/.test(document.querySelector(".rd-talk-log").textContent));
  await settled(page);
  const [first, second] = callsOf(ai, "chat");
  const kb = kbNote(["Lease law in brief", "Long judgment"]);
  assert.equal(first.system, discussing("Ada", "Bo") + kb + SEARCH_OFFER);
  const search = ai.requests.find((r) => r.format === "tavily");
  assert.equal(search.json.query, "proprietary estoppel England");
  assert.equal(search.headers.authorization, "Bearer tvly-read-key");
  assert.equal(second.system, discussing("Ada", "Bo") + kb, "the second call has no offer");
  assert.equal(
    second.prompt,
    first.prompt + '\n\n---\nSearch results for "proprietary estoppel England": \n1. Estoppel (https://law.example/estoppel)\nA promise relied upon.\n\nNow give your real comment.',
  );
  assert.deepEqual(await talkShown(page), [
    ["Mia", "@Ada how do courts treat this today?"],
    ["Ada", "🔍 proprietary estoppel England", "searched web"],
    ["Ada", "Courts apply it narrowly."],
  ]);
  await page.context().close();
});

test("Enter while composing does not send; with no AI the setup message comes and the text stays (中文)", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai, { readings: [shortReading()], collabs: [{ ...ADA, enabled: false }, { ...BO, apiKey: "" }], lang: "zh" });
  await openReading(page, "short");
  assert.equal(await page.getAttribute(".rd-chat-input", "placeholder"), "问问刚读到的内容…");
  await page.fill(".rd-chat-input", "第二段");
  await page.$eval(".rd-chat-input", (el) => el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, isComposing: true })));
  assert.equal(await page.inputValue(".rd-chat-input"), "第二段", "Enter that picks characters sends nothing");
  assert.deepEqual(await talkShown(page), []);
  await page.press(".rd-chat-input", "Shift+Enter");
  assert.deepEqual(await talkShown(page), [], "Shift+Enter makes a line break");
  await page.press(".rd-chat-input", "Enter");
  await page.waitForSelector(".rd-talk-log .pm-msg");
  const shown = await talkShown(page);
  assert.equal(shown.length, 1);
  assert.equal(shown[0][0], "Penmoor");
  assert.match(shown[0][1], /^还没有接上 AI/);
  assert.equal(await page.inputValue(".rd-chat-input"), "第二段\n", "the question stays in the box");
  assert.equal(callsOf(ai).length, 0);
  const log = (await readRecords(page))["read-session-v1:short:chat"];
  assert.equal(log[0].tag, "setup");
  await page.context().close();
});
