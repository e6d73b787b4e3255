import { test } from "node:test";
import assert from "node:assert/strict";
import { questionWords, namedParagraphs, wordMatchedParagraphs, articleForQuestion, LONG_ARTICLE_HEAD, discussionPrompt, shownMessages } from "./discussion-model.js";

test("words of a question: Latin runs of three letters or more, CJK pairs, each once", () => {
  const cases = [
    ["Is the Lease an estoppel, a lease?", ["the", "lease", "estoppel"]],
    ["禁反言原则", ["禁反", "反言", "言原", "原则"]],
    ["它 in 法", []],
    ["", []],
  ];
  for (const [q, want] of cases) assert.deepEqual(questionWords(q), want, q);
});

test("paragraphs named by number, from 1, inside the revealed part only", () => {
  const cases = [
    ["see 第 25 段 and 第3段", 30, [24, 2]],
    ["Paragraph 4, paragraph   2 and ¶ 7", 10, [3, 1, 6]],
    ["paragraph 0 and ¶ 11", 10, []],
    ["paragraph4 is not a name", 10, []],
  ];
  for (const [q, n, want] of cases) assert.deepEqual(namedParagraphs(q, n), want, q);
});

test("word matches: rare words only, the best six, ties in paragraph order", () => {
  const paras = Array.from({ length: 20 }, (_, i) => `common text ${i}`);
  paras[3] = "common rare alpha";
  paras[9] = "common rare alpha beta";
  paras[15] = "common beta";
  assert.deepEqual(wordMatchedParagraphs(paras, "common rare alpha beta"), [9, 3, 15], "most shared words first; 'common' is everywhere");
  for (let i = 0; i < 8; i++) paras[i] = "rare " + paras[i];
  assert.deepEqual(wordMatchedParagraphs(paras, "rare"), [], "a word in more than a fifth of the paragraphs says nothing");
  const many = Array.from({ length: 50 }, (_, i) => (i % 5 === 0 ? "needle" : "hay"));
  assert.deepEqual(wordMatchedParagraphs(many, "needle"), [0, 5, 10, 15, 20, 25], "at most six, in paragraph order");
});

test("the article with a question: whole up to 15,000 characters, else the Part's selection with […] between gaps", () => {
  const short = ["a", "b"];
  assert.equal(articleForQuestion(short, "q"), "ARTICLE SO FAR:\n[1] a\n\n[2] b");
  // 14,994 characters of numbered text stay whole; one more paragraph tips it
  const fit = ["x".repeat(14990)];
  assert.equal(articleForQuestion(fit, "q"), "ARTICLE SO FAR:\n[1] " + fit[0]);
  const long = Array.from({ length: 40 }, (_, i) => `P${i + 1} ` + "w".repeat(500));
  long[33] = "the unique clause about forfeiture";
  const n = (i) => `[${i + 1}] ${long[i]}`;
  const cases = [
    // [question, top paragraph, chosen paragraphs]
    ["nothing useful", 0, [0, 1, 2, 3]],
    ["nothing useful", -1, [0, 1, 2, 3]],
    ["nothing useful", 20, [0, 16, 17, 18, 19, 20, 21, 22, 23]],
    ["nothing useful", 99, [0, 35, 36, 37, 38, 39]],
    ["what about forfeiture in 第 12 段 or paragraph 60?", 0, [0, 1, 2, 3, 11, 33]],
  ];
  for (const [q, top, chosen] of cases) {
    let body = "";
    chosen.forEach((k, j) => {
      if (j) body += k === chosen[j - 1] + 1 ? "\n\n" : "\n\n[…]\n\n";
      body += n(k);
    });
    assert.equal(articleForQuestion(long, q, top), LONG_ARTICLE_HEAD + body, `${q} @${top}`);
  }
});

test("the answer's prompt ends with the question and the round's earlier answers; the search filters by text or name", () => {
  const messages = [
    { role: "user", name: "Mia", text: "Why?" },
    { role: "notice", notice: true, name: "Penmoor", text: "hint" },
    { role: "ai", name: "Ada", text: "Because." },
  ];
  assert.equal(
    discussionPrompt({ article: "ART", messages, person: "Mia", question: "Why?", earlier: [{ name: "Ada", text: "Because." }] }),
    "ART\n\nRECENT DISCUSSION:\nMia: Why?\nAda (AI): Because.\n\nLatest from Mia: Why?\n\nALREADY ANSWERED:\nAda: Because.",
  );
  assert.deepEqual(shownMessages(messages, " ADA "), [messages[2]]);
  assert.equal(shownMessages(messages, "  "), messages);
});
