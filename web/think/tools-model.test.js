import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import {
  THINK_MAP_SYSTEM,
  DEBATE_ROUNDS,
  DEBATE_MODERATOR_SYSTEM,
  thinkMapPrompt,
  readThinkMap,
  mapErrorText,
  debateTurnSystem,
  debateContext,
  debateAnnouncement,
  debateSpeaker,
  debateSetupFor,
  transcriptEntry,
} from "./tools-model.js";

test("the map's system text and prompt, word for word", () => {
  assert.equal(
    THINK_MAP_SYSTEM,
    "Draw a mind map of where a person's thinking has got to on a question they are weighing. The root is the question itself; first-level branches are the main considerations (3 to 6) — options, reasons for and against, worries, values, open questions; below them the specific points raised (at most 5 under any node, at most 3 levels below the root). Map what was actually said, giving the person's own points priority over the AI's; do not add a verdict. Each node has a SHORT label (at most about 12 Chinese characters or 6 English words) and a one-sentence \"detail\", both in the language of the conversation. Plain text only. Respond in strict JSON only, no markdown fences: {\"label\": \"...\", \"detail\": \"...\", \"children\": [{\"label\": \"...\", \"detail\": \"...\", \"children\": [...]}]}.",
  );
  const chat = [
    { role: "user", name: "Mia", text: "Should I move?" },
    { role: "notice", text: "Ada is thinking" },
    { role: "ai", name: "Ada", text: "What pulls you?" },
  ];
  const cases = [
    [{ topic: "Move?", chat, notes: [] }, "QUESTION: Move?\n\nCONVERSATION:\nPERSON: Should I move?\nAda (AI): What pulls you?"],
    [
      { topic: "Move?", chat: [], notes: [{ text: "rent", pinned: true, byName: "Mia" }, { text: "friends", byName: "Ada" }] },
      "QUESTION: Move?\n\nCONVERSATION:\n\n\nNOTES:\n- [pinned] rent\n- friends",
    ],
  ];
  for (const [input, want] of cases) assert.equal(thinkMapPrompt(input), want);
  const many = Array.from({ length: 70 }, (_, i) => ({ role: "user", name: "Mia", text: "m" + i }));
  const lines = thinkMapPrompt({ topic: "t", chat: many }).split("\n").filter((l) => l.startsWith("PERSON: "));
  assert.equal(lines.length, 60);
  assert.equal(lines[0], "PERSON: m10");
});

test("a map answer: a tree with branches is taken, anything else refused", () => {
  setLang("en");
  const good = '```json\n{"label": "Move?", "detail": "d", "children": [{"label": "Rent", "detail": "x"}]}\n```';
  assert.equal(readThinkMap(good).children[0].label, "Rent");
  for (const bad of ["", "no map", '{"label": "Move?", "children": []}', '{"children": [{"label": "a"}]}']) {
    assert.throws(() => readThinkMap(bad), { message: "The AI returned no map." });
  }
  assert.equal(mapErrorText(new Error("boom")), "Couldn’t draw the map: boom");
  setLang("zh");
  assert.throws(() => readThinkMap("x"), { message: "AI 没有返回导图。" });
  assert.equal(mapErrorText(new Error("坏了")), "画图失败：坏了");
  setLang("en");
});

test("the debate's rounds, turn and moderator texts word for word", () => {
  assert.deepEqual(
    DEBATE_ROUNDS.map((r) => r.key),
    ["opening", "rebuttal", "closing"],
  );
  assert.equal(
    debateTurnSystem("con", "I should go", DEBATE_ROUNDS[1]),
    "You are the AGAINST side in a structured debate held to help a person think through a decision. The motion: \"I should go\". Argue your side as well and as honestly as you can: concrete reasons, no strawmen, nothing invented about the person's life beyond what they have said. REBUTTAL: answer the other side's points directly — quote or name them — and show where they are weaker than they look. Concede anything that is simply true. Keep it tight: at most about 150 words (or 250 Chinese characters). Write in the same language as the person's topic. Plain text, no Markdown. Respond in strict JSON only, no markdown fences: {\"reply\": \"...\"}.",
  );
  assert.match(debateTurnSystem("pro", "m", DEBATE_ROUNDS[0]), /^You are the FOR side/);
  assert.equal(
    DEBATE_MODERATOR_SYSTEM,
    "You moderated a debate held to help a person decide. Do NOT pick a winner and do not tell them what to do. In the same language as the person's topic, write: the real crux the two sides disagree about (one or two sentences), the strongest point each side made, and two or three questions the person could ask themselves to decide. Plain text with line breaks, no Markdown. Respond in strict JSON only, no markdown fences: {\"reply\": \"...\"}.",
  );
});

test("the debate's context leaves out notices and earlier debates, and keeps the last ten", () => {
  const chat = [
    ...Array.from({ length: 11 }, (_, i) => ({ role: "user", name: "Mia", text: "m" + i })),
    { role: "ai", name: "Penmoor", tag: "debate", text: "Debate: old" },
    { role: "ai", name: "Ada · for", tag: "debate-pro", text: "old turn" },
    { role: "notice", text: "note" },
    { role: "ai", name: "Ada", text: "hi" },
  ];
  assert.equal(
    debateContext({ topic: "T", chat, transcript: [transcriptEntry("pro", "opening", "yes"), transcriptEntry("con", "opening", "no")] }),
    "TOPIC: T\n\nWHAT THE PERSON HAS SAID SO FAR (and the conversation around it):\n" +
      ["m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"].map((t) => "Mia: " + t).join("\n") +
      "\nAda (AI): hi\n\nDEBATE SO FAR:\nFOR (opening): yes\n\nAGAINST (opening): no",
  );
  assert.equal(debateContext({ topic: "T", chat: [] }), "TOPIC: T");
});

test("the debate's lines and setup in both languages", () => {
  setLang("en");
  assert.equal(debateAnnouncement("Go", "Ada", "Bo"), "Debate: Go\nFor: Ada   Against: Bo");
  assert.deepEqual(["pro", "con", "sum"].map((r) => debateSpeaker("Ada", r)), ["Ada · for", "Ada · against", "Ada · moderator"]);
  setLang("zh");
  assert.equal(debateAnnouncement("走", "Ada", "Bo"), "辩题：走\n正方：Ada\u3000\u3000反方：Bo");
  assert.deepEqual(["pro", "con", "sum"].map((r) => debateSpeaker("Ada", r)), ["Ada · 正方", "Ada · 反方", "Ada · 主持人"]);
  setLang("en");
  const a = { id: "a" };
  const b = { id: "b" };
  assert.deepEqual(debateSetupFor("T", [a, b]), { motion: "T", proId: "a", conId: "b" });
  assert.deepEqual(debateSetupFor("T", [a]), { motion: "T", proId: "a", conId: "a" });
  assert.deepEqual(debateSetupFor("T", []), { motion: "T", proId: null, conId: null });
});
