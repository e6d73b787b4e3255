// What the collaborators are told in Think mode and what comes of their
// answers, read off the fake AI service word for word: one AI and two, notes
// pinned and not, earlier answers of the round, a web search, prose, blank,
// repeated and failed answers. Then the races: an answer held on its way while
// the person opens another session, or deletes the one it belongs to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { ADA, BO, aiCalls, openThink, thinkFiles, chatShown, notesShown, settled, startTopic, send, openHistory, openFromHistory } from "./think-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

// ---- the texts, as the person's collaborators must receive them ----

const persona = (name, personality) =>
  `You are "${name}" in this conversation — answer as that name and no other. ` +
  "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. " +
  (personality ? `Personality/tone to adopt: ${personality}. But this mode still requires care regardless of personality — see below. ` : "");
const STANCE =
  "This is an open-ended brainstorming/reflection space — often about genuinely personal, undecided questions (career, relationships, big life choices) that don't have a correct answer. Your role here is different from a typical assistant: mostly ask, reflect back, and surface angles the person may not have considered — not to hand down verdicts or tell them what to do. Avoid confident prescriptive advice (\"you should...\"), and avoid therapy-speak or forced validation. Be a genuinely thoughtful presence: it's fine to gently push back, name a tension you notice, or share a real observation — just don't moralize or steer toward a particular outcome. If they directly ask what you'd do, you can share a perspective while being clear it's one view, not a verdict.";
const PRESENT = (names) => `Also present: ${names} — check recent chat so you're not just repeating them. `;
const NOTE_OFFER =
  'You may add ONE short note to the shared notes if something in this exchange feels like a genuine key insight worth keeping — most exchanges don\'t produce one, so most of the time this should be null. The person decides which notes get pinned; you only add. Respond in strict JSON only, no markdown fences: {"reply": "your response", "note": "<short note text, or null>"}. IMPORTANT: reply in whatever language they just wrote in.';
const ASK_BO =
  ' Bo is also here, and will add their own answers after yours only if it is worth it. So include "others" in your JSON: true when the message invites different perspectives — analysis, opinions, judgement calls, open or debatable questions; false when one good answer settles it — what a word or sentence means, a translation, a simple fact, a quick clarification.';
const AFTER_ADA =
  ' Ada has already answered this message — see ALREADY ANSWERED below. Do NOT answer it again or restate what was said, even in other words. Speak only if you have something they did not: a correction of something wrong or misleading, an important point they missed, or a genuinely different view. Begin with which it is ("更正：", "补充：" or "另一种看法：" — "Correction:", "To add:" or "Another view:" in English), say what you are correcting or adding to, and keep it to a few sentences. If you have nothing of that kind, the reply must be an empty string — silence is the right answer when they got it right.';
const SEARCH_OFFER =
  '\n\nIf a factual/current-events check would genuinely help, you may request a web search INSTEAD of answering: respond with ONLY {"search": "<query>"}. Use rarely. One attempt, then answer for real.';

const lastCalls = (ai, n) => aiCalls(ai).slice(-n);

test("one AI: the system text and prompt word for word; prose, a long note, a blank reply with a note, a failed call", async () => {
  const ai = fake.ai;
  ai.reset();
  const ada = { ...ADA, persona: "Warm and curious" };
  const page = await openThink(app, ai, { collabs: [ada, { ...BO, enabled: false }] });
  ai.replyFor("anthropic", "Plain prose, no JSON at all.");
  await startTopic(page, "I keep thinking about quitting.");
  await page.waitForSelector(".tk-session");
  await settled(page);
  let [call] = lastCalls(ai, 1);
  assert.equal(call.system, persona("Ada", "Warm and curious") + STANCE + " " + NOTE_OFFER);
  assert.equal(call.prompt, "TOPIC: I keep thinking about quitting.\n\nCONVERSATION SO FAR:\nMia: I keep thinking about quitting.\n\nLatest from Mia: I keep thinking about quitting.");
  assert.deepEqual(await chatShown(page), [
    ["Mia", "I keep thinking about quitting."],
    ["Ada", "Plain prose, no JSON at all."],
  ]);
  assert.deepEqual((await notesShown(page)).notes, [], "prose brings no note");

  const long = "n".repeat(250);
  ai.replyFor("anthropic", `{"reply": "What would you miss?", "note": "${long}"}`);
  await send(page, "The commute is awful.");
  await page.waitForFunction(() => document.querySelectorAll(".tk-note").length === 1);
  await settled(page);
  assert.deepEqual((await notesShown(page)).notes, [["n".repeat(200), "Ada", false]]);
  await page.click(".tk-note .tk-note-pin");
  await page.fill(".tk-note-input", "Own thought");
  await page.press(".tk-note-input", "Enter");

  ai.replyFor("anthropic", '{"reply": "  ", "note": "Kept anyway"}');
  await send(page, "And the team is great.");
  await page.waitForFunction(() => document.querySelectorAll(".tk-note").length === 3);
  await settled(page);
  [call] = lastCalls(ai, 1);
  assert.equal(
    call.prompt,
    "TOPIC: I keep thinking about quitting.\n\nSHARED NOTES SO FAR (the ones marked [pinned] are those the person chose to keep at the top):\n" +
      `- [pinned] ${"n".repeat(200)} (Ada)\n- Own thought (Mia)\n\nCONVERSATION SO FAR:\n` +
      "Mia: I keep thinking about quitting.\nAda (AI): Plain prose, no JSON at all.\nMia: The commute is awful.\nAda (AI): What would you miss?\nMia: And the team is great.\n\nLatest from Mia: And the team is great.",
  );
  assert.deepEqual((await chatShown(page)).slice(-1), [["Ada", "Sorry, I got tangled up there — could you say that again?"]], "a blank first answer is the apology");
  assert.deepEqual((await notesShown(page)).notes.map((n) => n[0]), ["n".repeat(200), "Own thought", "Kept anyway"], "and its note is still added");

  ai.replyFor("anthropic", { status: 401, error: "invalid x-api-key" });
  await send(page, "Hello?");
  await page.waitForFunction(() => /API error: /.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);
  const [name, text] = (await chatShown(page)).at(-1);
  assert.equal(name, "Ada");
  assert.match(text, /^API error: The key isn’t accepted — copy it again, whole\. \(.*invalid x-api-key.*\)$/, "the key test's hint comes first");

  // all of it is stored under the session's keys
  const files = await thinkFiles(page);
  const [entry] = files["think-session-index-v1"];
  assert.equal(files[`think-session-v1:${entry.id}:chat`].length, 8);
  assert.deepEqual(files[`think-session-v1:${entry.id}:notes`].map((n) => [n.text.length, n.collabId, !!n.pinned]), [[200, "ada", true], [11, null, false], [11, "ada", false]]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("two AIs: a web search and its second prompt, earlier answers, nothing to add, a repeat, and the first answerer asked about the others", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { searchKey: "tvly-test-key" });
  ai.replyFor("anthropic", '{"search": "house prices 2026"}', '{"reply": "Prices may matter less than where you want to be.", "note": null}');
  ai.replyFor("tavily", { results: [{ title: "Prices", url: "https://example.org/p", content: "Up 3% this year." }] });
  ai.replyFor("deepseek", '{"reply": "", "note": "should not be kept"}');
  await startTopic(page, "Should I sell the house? What do you think?");
  await page.waitForSelector(".tk-session");
  await page.waitForFunction(() => /nothing to correct or add/.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);

  const base = (name, other) => persona(name) + STANCE + " " + PRESENT(other) + NOTE_OFFER;
  const p0 = "TOPIC: Should I sell the house? What do you think?\n\nCONVERSATION SO FAR:\nMia: Should I sell the house? What do you think?";
  const calls = aiCalls(ai);
  assert.equal(calls.length, 3);
  assert.equal(calls[0].system, base("Ada", "Bo") + SEARCH_OFFER);
  assert.equal(calls[0].prompt, p0 + "\n\nLatest from Mia: Should I sell the house? What do you think?");
  const search = ai.requests.find((r) => r.format === "tavily");
  assert.equal(search.json.query, "house prices 2026");
  assert.equal(search.headers.authorization, "Bearer tvly-test-key");
  assert.equal(calls[1].system, base("Ada", "Bo"), "the second call has no offer");
  assert.equal(calls[1].prompt, calls[0].prompt + "\n\n---\nSearch results: \n1. Prices (https://example.org/p)\nUp 3% this year.\n\nNow respond for real.");
  assert.equal(calls[2].system, base("Bo", "Ada") + AFTER_ADA + SEARCH_OFFER);
  assert.equal(
    calls[2].prompt,
    p0 + "\nAda (AI): 🔍 house prices 2026\nAda (AI): Prices may matter less than where you want to be.\n\nLatest from Mia: Should I sell the house? What do you think?\n\nALREADY ANSWERED:\nAda: Prices may matter less than where you want to be.",
  );
  assert.deepEqual((await chatShown(page)).slice(1), [
    ["Ada", "🔍 house prices 2026", "searched web"],
    ["Ada", "Prices may matter less than where you want to be."],
    ["notice", "Bo read Ada’s answer and has nothing to correct or add."],
  ]);
  assert.deepEqual((await notesShown(page)).notes, [], "a later answer with nothing to add keeps no note");

  // A reply that says an earlier one again is held back, note and all.
  const said = "Selling now locks in the gain, but you would lose the garden you love and the neighbours you trust.";
  ai.replyFor("anthropic", JSON.stringify({ reply: said, note: null }));
  ai.replyFor("deepseek", JSON.stringify({ reply: "Selling now locks in the gain, but you would lose the garden you love and the neighbours you trust!", note: "dup" }));
  await send(page, "Everyone, anything else?");
  await page.waitForFunction(() => document.querySelectorAll(".tk-chat-log .pm-notice").length === 2);
  await settled(page);
  assert.deepEqual((await chatShown(page)).slice(-2), [["Ada", said], ["notice", "Bo read Ada’s answer and has nothing to correct or add."]]);
  assert.deepEqual((await notesShown(page)).notes, []);

  // A message that is neither a discussion nor a quick question: the first AI is asked about the others.
  ai.replyFor("anthropic", '{"reply": "What does the garden give you?", "note": "The garden is the real question", "others": true}');
  ai.replyFor("deepseek", '{"reply": "Another view: a garden can be rented too.", "note": null}');
  await send(page, "I also keep coming back to the garden.");
  await page.waitForFunction(() => /a garden can be rented/.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);
  const [first, second] = lastCalls(ai, 2);
  assert.equal(first.system, base("Ada", "Bo") + ASK_BO + SEARCH_OFFER);
  assert.equal(second.system, base("Bo", "Ada") + AFTER_ADA + SEARCH_OFFER);
  assert.ok(second.prompt.endsWith("\n\nLatest from Mia: I also keep coming back to the garden.\n\nALREADY ANSWERED:\nAda: What does the garden give you?"));
  assert.ok(first.prompt.includes("\n\nSHARED NOTES SO FAR") === false, "no notes yet, no notes block");
  assert.deepEqual((await notesShown(page)).notes, [["The garden is the real question", "Ada", false]]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("races: an answer held while another session opens lands nowhere; deleting the open session mid-answer stores nothing and History stays clean", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai);
  const liveBubbles = () => page.$$eval(".tk-chat-log .pm-live-replies .pm-msg", (els) => els.map((el) => el.textContent));

  ai.replyFor("anthropic", '{"reply": "B answer", "note": null}');
  ai.replyFor("deepseek", '{"reply": "To add: B second", "note": null}');
  await startTopic(page, "Session B — what does everyone think?");
  await page.waitForSelector(".tk-session");
  await settled(page);
  const chatB = await chatShown(page);

  // A's first answer is held on its way.
  let hold = gate();
  ai.replyFor("anthropic", { steps: ['{"reply": "Late ', { wait: hold }, 'answer", "note": "late note"}'] });
  await page.click(".tk-new");
  await startTopic(page, "Session A — what does everyone think?");
  await page.waitForFunction(() => /Late/.test(document.querySelector(".pm-live-replies")?.textContent || ""));
  const callsBefore = aiCalls(ai).length;
  // Picking the open session itself in History changes nothing: its answer is still on its way.
  await page.click(".tk-new");
  await openFromHistory(page, "Session A — what does everyone think?");
  assert.match((await liveBubbles()).join(), /Late/);
  await openFromHistory(page, "Session B — what does everyone think?");
  assert.deepEqual(await chatShown(page), chatB);
  assert.deepEqual(await liveBubbles(), [], "A's answer does not show in B");
  hold.open();
  await settled(page);
  assert.deepEqual(await chatShown(page), chatB, "nothing of A's answer in B");
  assert.deepEqual((await notesShown(page)).notes, []);
  assert.equal(aiCalls(ai).length, callsBefore, "A's second answerer was never asked");
  await openFromHistory(page, "Session A — what does everyone think?");
  assert.deepEqual(await chatShown(page), [["Mia", "Session A — what does everyone think?"]], "nor in A");
  assert.deepEqual((await notesShown(page)).notes, []);

  // C is deleted while its answer is on its way.
  hold = gate();
  ai.replyFor("anthropic", { steps: ['{"reply": "Too ', { wait: hold }, 'late", "note": "orphan"}'] });
  await page.click(".tk-new");
  await startTopic(page, "Session C — what does everyone think?");
  await page.waitForFunction(() => /Too/.test(document.querySelector(".pm-live-replies")?.textContent || ""));
  const cId = await page.getAttribute(".tk-session", "data-session");
  await openHistory(page);
  await page.click(`.tk-history-row[data-id="${cId}"] .tk-history-delete`);
  await page.click(".tk-delete .tk-danger");
  await page.waitForSelector(".tk-start");
  hold.open();
  await settled(page);
  const files = await thinkFiles(page);
  assert.deepEqual(Object.keys(files).filter((k) => k.includes(cId)), [], "nothing stored under C's keys");
  assert.deepEqual(files["think-session-index-v1"].map((x) => x.title), ["Session A — what does everyone think?", "Session B — what does everyone think?"]);
  // History stays open after a delete, without C
  assert.deepEqual(await page.$$eval(".tk-history-title", (els) => els.map((el) => el.textContent)), [
    "Session A — what does everyone think?",
    "Session B — what does everyone think?",
  ]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a damaged stored list is copied aside and starts again empty; what is made after it is saved", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { collabs: [ADA] });
  ai.replyFor("anthropic", '{"reply": "Hm.", "note": null}');
  await startTopic(page, "A damaged session");
  await page.waitForSelector(".tk-session");
  await settled(page);
  const id = await page.getAttribute(".tk-session", "data-session");
  const dir = "/home/person/.local/share/com.penmoor.app/";
  const damaged = '[{"id":"n1","text":"kept safe"';
  await page.evaluate(({ path, damaged }) => window.__PENMOOR__.__fake.setFile(path, damaged), { path: `${dir}think-session-v1_${id}_notes.json`, damaged });
  await page.click(".tk-new");
  ai.replyFor("anthropic", '{"reply": "Sure.", "note": null}');
  await startTopic(page, "Something else");
  await page.waitForFunction(() => document.querySelector(".tk-title")?.textContent === "Something else");
  await settled(page);
  await openFromHistory(page, "A damaged session");
  assert.equal(await page.$(".tk-notes-col .tk-problem"), null, "the notes work again");
  await page.fill(".tk-note-input", "A new note");
  await page.press(".tk-note-input", "Enter");
  ai.replyFor("anthropic", '{"reply": "Still here.", "note": "an AI note"}');
  await send(page, "Go on");
  await page.waitForFunction(() => /Still here/.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);
  let files = await page.evaluate(() => window.__PENMOOR__.__fake.appDataFiles());
  const copyOf = (name) => Object.entries(files).filter(([f]) => f.startsWith(name.replace(/\.json$/, ".damaged-"))).map(([, t]) => t);
  assert.deepEqual(copyOf(`think-session-v1_${id}_notes.json`), [damaged], "the damaged notes are kept aside, exactly");
  assert.ok(JSON.parse(files[`think-session-v1_${id}_notes.json`]).some((n) => n.text === "A new note"), "the new note is saved");
  assert.equal(JSON.parse(files[`think-session-v1_${id}_chat.json`]).length, 4, "the chat is still saved");

  // A damaged index is copied aside; the session started next is listed and saved.
  await page.evaluate((path) => window.__PENMOOR__.__fake.setFile(path, "not json"), `${dir}think-session-index-v1.json`);
  await page.reload();
  await page.waitForSelector(".tk-start");
  ai.replyFor("anthropic", '{"reply": "Ok.", "note": null}');
  await startTopic(page, "Another one");
  await page.waitForSelector(".tk-session");
  await settled(page);
  await openHistory(page);
  assert.equal(await page.$(".tk-history .tk-problem"), null);
  files = await page.evaluate(() => window.__PENMOOR__.__fake.appDataFiles());
  const copies = Object.entries(files).filter(([f]) => f.startsWith("think-session-index-v1.damaged-")).map(([, t]) => t);
  assert.deepEqual(copies, ["not json"]);
  assert.deepEqual(JSON.parse(files["think-session-index-v1.json"]).map((x) => x.title), ["Another one"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a service that repeats the key in its 401: the key is on no screen and in no stored record", async () => {
  const ai = fake.ai;
  ai.reset();
  const SEARCH = "tvly-search-key-0003";
  const page = await openThink(app, ai, { searchKey: SEARCH });
  const echo = `Invalid API key: ${ADA.apiKey}. Keys on this account: ${BO.apiKey}, ${SEARCH}`;
  ai.replyFor("anthropic", { status: 401, error: echo });
  ai.replyFor("deepseek", { status: 401, error: echo });
  await startTopic(page, "Should I move?");
  await page.waitForSelector(".tk-session");
  await page.waitForFunction(() => /API error: /.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);

  const shown = (await chatShown(page)).find((m) => m[0] === "Ada");
  assert.equal(
    shown[1],
    "API error: The key isn’t accepted — copy it again, whole. (Anthropic 401: Invalid API key: ••••. Keys on this account: ••••, ••••)",
  );
  const files = await page.evaluate(() => window.__PENMOOR__.__fake.appDataFiles());
  const id = await page.getAttribute(".tk-session", "data-session");
  const log = JSON.parse(files[`think-session-v1_${id}_chat.json`]);
  assert.ok(log.some((m) => m.text === shown[1]), "the error as shown is the one stored");

  const everywhere = {
    screen: await page.evaluate(() => document.body.innerText),
    dataFolder: JSON.stringify(files),
    localStorage: JSON.stringify(await page.evaluate(() => ({ ...localStorage }))),
  };
  for (const [where, text] of Object.entries(everywhere)) {
    for (const key of [ADA.apiKey, BO.apiKey, SEARCH]) assert.ok(!text.includes(key), `${key} in ${where}`);
  }
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a service that echoes the key cut short in its 401: no five characters of its secret on any screen or in any stored record", async () => {
  const ai = fake.ai;
  ai.reset();
  const KEY = "sk-ant-api03-MODECHEq7Zt9Lw2Xp4Rv8Yn1Bc6Dh3Jk5Mf0Gs-abcdef";
  const page = await openThink(app, ai, { collabs: [{ ...ADA, apiKey: KEY }, { ...BO, enabled: false }] });
  ai.replyFor("anthropic", { status: 401, error: `invalid x-api-key: ${KEY.slice(0, 20)}...${KEY.slice(-6)}` });
  await startTopic(page, "Should I move?");
  await page.waitForSelector(".tk-session");
  await page.waitForFunction(() => /API error: /.test(document.querySelector(".tk-chat-log").textContent));
  await settled(page);

  const shown = (await chatShown(page)).find((m) => m[0] === "Ada");
  assert.equal(shown[1], "API error: The key isn’t accepted — copy it again, whole. (Anthropic 401: invalid x-api-key: sk-ant-api03-••••...••••)");
  const files = await page.evaluate(() => window.__PENMOOR__.__fake.appDataFiles());
  const id = await page.getAttribute(".tk-session", "data-session");
  assert.ok(JSON.parse(files[`think-session-v1_${id}_chat.json`]).some((m) => m.text === shown[1]), "the error as shown is the one stored");
  const secret = KEY.slice("sk-ant-api03-".length);
  const everywhere = { screen: await page.evaluate(() => document.body.innerText), dataFolder: JSON.stringify(files) };
  for (const [where, text] of Object.entries(everywhere)) {
    for (let i = 0; i + 5 <= secret.length; i++) assert.ok(!text.includes(secret.slice(i, i + 5)), `${secret.slice(i, i + 5)} in ${where}`);
  }
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
