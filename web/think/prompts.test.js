import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import {
  THINK_MODE_STANCE,
  thinkSystemText,
  thinkPrompt,
  searchRequestOf,
  searchFollowUpPrompt,
  readThinkAnswer,
  thinkApology,
  apiErrorMessage,
} from "./prompts.js";

const STANCE =
  "This is an open-ended brainstorming/reflection space — often about genuinely personal, undecided questions (career, relationships, big life choices) that don't have a correct answer. Your role here is different from a typical assistant: mostly ask, reflect back, and surface angles the person may not have considered — not to hand down verdicts or tell them what to do. Avoid confident prescriptive advice (\"you should...\"), and avoid therapy-speak or forced validation. Be a genuinely thoughtful presence: it's fine to gently push back, name a tension you notice, or share a real observation — just don't moralize or steer toward a particular outcome. If they directly ask what you'd do, you can share a perspective while being clear it's one view, not a verdict.";
const NOTE_OFFER =
  'You may add ONE short note to the shared notes if something in this exchange feels like a genuine key insight worth keeping — most exchanges don\'t produce one, so most of the time this should be null. The person decides which notes get pinned; you only add. Respond in strict JSON only, no markdown fences: {"reply": "your response", "note": "<short note text, or null>"}. IMPORTANT: reply in whatever language they just wrote in.';

const ada = { id: "a", providerId: "anthropic", modelId: "m", apiKey: "k", enabled: true, name: "Ada" };
const persona = (name) => `You are "${name}" in this conversation`;

test("the stance, word for word", () => {
  assert.equal(THINK_MODE_STANCE, STANCE);
});

test("the system text with one AI: the preface, the stance, the note offer; no one else present, no question about others", () => {
  const sys = thinkSystemText(ada);
  assert.ok(sys.startsWith(persona("Ada")));
  assert.ok(sys.endsWith("plain line breaks. " + STANCE + " " + NOTE_OFFER), sys.slice(-300));
  assert.ok(!sys.includes("Also present"));
  assert.ok(!sys.includes('"others"'));
});

test("the system text with others present, the first answerer asked about them, a later one told what was said", () => {
  const first = thinkSystemText({ ...ada, persona: "Warm" }, { otherNames: ["Bo", "Cy"], askNames: ["Bo", "Cy"] });
  assert.ok(
    first.includes(
      "Personality/tone to adopt: Warm. But this mode still requires care regardless of personality — see below. " +
        STANCE +
        " Also present: Bo, Cy — check recent chat so you're not just repeating them. " +
        NOTE_OFFER +
        " Bo, Cy are also here, and will add their own answers after yours only if it is worth it.",
    ),
  );
  const later = thinkSystemText(ada, { otherNames: ["Bo"], earlier: [{ name: "Bo", text: "x" }] });
  assert.ok(later.includes(" Also present: Bo — check recent chat so you're not just repeating them. " + NOTE_OFFER + " Bo has already answered this message"));
});

test("the prompt: topic, notes in list order with [pinned], the last 12 messages that are not notices, the latest message and the earlier answers", () => {
  const chat = [];
  for (let i = 1; i <= 14; i++) chat.push({ role: i % 2 ? "user" : "ai", name: i % 2 ? "Mia" : "Ada", text: "m" + i });
  chat.splice(13, 0, { role: "notice", notice: true, name: "Penmoor", text: "a notice" });
  const notes = [
    { text: "first", byName: "Mia" },
    { text: "second", byName: "Ada", pinned: true },
  ];
  const prompt = thinkPrompt({ topic: "Job?", notes, chat, person: "Mia", message: "m13", earlier: [{ name: "Ada", text: "Hm." }] });
  const lines = chat.filter((m) => !m.notice).slice(-12).map((m) => (m.role === "ai" ? `${m.name} (AI): ${m.text}` : `${m.name}: ${m.text}`));
  assert.deepEqual([lines.length, lines[0], lines[11]], [12, "Mia: m3", "Ada (AI): m14"]);
  assert.equal(
    prompt,
    "TOPIC: Job?\n\nSHARED NOTES SO FAR (the ones marked [pinned] are those the person chose to keep at the top):\n- first (Mia)\n- [pinned] second (Ada)\n\nCONVERSATION SO FAR:\n" +
      lines.join("\n") +
      "\n\nLatest from Mia: m13\n\nALREADY ANSWERED:\nAda: Hm.",
  );
  assert.equal(thinkPrompt({ topic: "T", notes: [], chat: [{ role: "user", name: "You", text: "T" }], person: "You", message: "T" }), "TOPIC: T\n\nCONVERSATION SO FAR:\nYou: T\n\nLatest from You: T");
});

test("a web-search request is an object whose only key is a text under search; the second prompt holds the results", () => {
  const cases = [
    [{ search: "rent in Lisbon" }, "rent in Lisbon"],
    [{ search: "x", reply: "y" }, null],
    [{ search: 3 }, null],
    [{ reply: "hi" }, null],
    ["search", null],
    [null, null],
    [["search"], null],
  ];
  for (const [parsed, want] of cases) assert.equal(searchRequestOf(parsed), want);
  assert.equal(searchFollowUpPrompt("P", "1. A (u)\nbody"), "P\n\n---\nSearch results: \n1. A (u)\nbody\n\nNow respond for real.");
  assert.equal(searchFollowUpPrompt("P", null), "P\n\n---\nSearch results: \n(nothing useful found)\n\nNow respond for real.");
});

test("reading an answer: prose, JSON with and without a note, blank, cut off, others", () => {
  const cut = "\n\n(The connection dropped here — this is as far as the answer got.)";
  const cases = [
    ["Just prose, no JSON.", {}, { reply: "Just prose, no JSON.", note: null, others: null }],
    ['{"reply": "Why?", "note": "  Money matters less  "}', {}, { reply: "Why?", note: "Money matters less", others: null }],
    ['{"reply": "Why?", "note": null, "others": true}', {}, { reply: "Why?", note: null, others: true }],
    ['{"reply": "Why?", "note": "null", "others": "yes"}', {}, { reply: "Why?", note: null, others: null }],
    ['{"reply": "", "note": "kept"}', {}, { reply: "", note: "kept", others: null }],
    ['{"reply": "' + "w".repeat(5) + '", "note": "' + "n".repeat(250) + '"}', {}, { reply: "wwwww", note: "n".repeat(200), others: null }],
    ['{"reply": "Half an ans', { cut: true }, { reply: "Half an ans" + cut, note: null, others: null }],
    ['{"reply": "', { cut: true }, { reply: "", note: null, others: null }],
    ['{"search": "x"}', {}, { reply: "", note: null, others: null }],
  ];
  for (const [raw, o, want] of cases) assert.deepEqual(readThinkAnswer(raw, o), want, raw);
});

test("the apology and the API error in both languages", () => {
  assert.equal(thinkApology(), "Sorry, I got tangled up there — could you say that again?");
  assert.equal(apiErrorMessage(new Error("bad key")), "API error: bad key");
  setLang("zh");
  try {
    assert.equal(thinkApology(), "抱歉，刚才没理顺 —— 能再说一次吗？");
    assert.equal(apiErrorMessage(new Error("bad key")), "API 出错：bad key");
  } finally {
    setLang("en");
  }
});
