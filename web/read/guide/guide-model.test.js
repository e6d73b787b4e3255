import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import {
  cutParts,
  qTarget,
  sortSystemText,
  sortUserText,
  readSortReply,
  planSystemText,
  planUserText,
  mergeSystemText,
  mergeUserText,
  readOverview,
  readGroups,
  mergeAccepted,
  markSystemText,
  markUserText,
  readMarkReply,
  withGroupAnswer,
  guideTierOf,
  guideGroupAt,
  guideReadCount,
  progressPercent,
  tallyText,
  sorterStartText,
  partDoneText,
} from "./guide-model.js";

const x = (n) => "x".repeat(n);
const sizes = (parts) => parts.map((p) => p.length);

test("parts: at most 30 paragraphs and 30,000 characters, a longer paragraph alone", () => {
  const cases = [
    [Array.from({ length: 65 }, () => "short"), [30, 30, 5]],
    [Array.from({ length: 10 }, () => x(12000)), [2, 2, 2, 2, 2]],
    [["a", x(40000), "b"], [1, 1, 1]],
    [[x(40000)], [1]],
    [[], []],
    [[x(15000), x(15000), "c"], [2, 1]],
  ];
  for (const [paras, want] of cases) assert.deepEqual(sizes(cutParts(paras)), want);
  assert.deepEqual(cutParts(["a", "b", "c"]), [[0, 1, 2]]);
});

test("question target: close ÷ 3 rounded, between 3 and 8", () => {
  const cases = [[0, 3], [4, 3], [10, 3], [11, 4], [14, 5], [22, 7], [23, 8], [200, 8]];
  for (const [close, want] of cases) assert.equal(qTarget(close), want, String(close));
});

test("reading a sort reply: this part only, unknown tiers skim, gists cut to 140, the later entry wins", () => {
  const part = [30, 31, 32];
  const reply = JSON.stringify({
    paras: [
      { n: 31, tier: "close", gist: "  The holding.  " },
      { n: "32", tier: "important", gist: x(200) },
      { n: 33, tier: "skip", gist: 7 },
      { n: 33, tier: "skim", gist: "later" },
      { n: 2, tier: "close", gist: "another part" },
      null,
    ],
  });
  const got = readSortReply(reply, part);
  assert.deepEqual(Object.fromEntries(got), {
    30: { tier: "close", gist: "The holding." },
    31: { tier: "skim", gist: x(140) },
    32: { tier: "skim", gist: "later" },
  });
  assert.equal(readSortReply('{"paras":[{"n":1,"tier":"close"}]}', part).size, 0, "names none of the part");
  assert.equal(readSortReply("no json", part).size, 0);
});

test("reading plan and merge groups: close paragraphs once, questions required, sorted by first paragraph", () => {
  const tiers = ["close", "skim", "close", "close", "close", "skip"];
  const list = [
    { paras: [4, 5], question: " Later step? " },
    { paras: [1, 2, "3"], question: "First step?" },
    { paras: [3, 4], question: "Used again?" },
    { paras: [5], question: "" },
    { paras: [6], question: "Skip only?" },
    "nonsense",
  ];
  assert.deepEqual(readGroups(list, tiers), [
    { paras: [0, 2], question: "First step?" },
    { paras: [3, 4], question: "Later step?" },
  ]);
  assert.deepEqual(readGroups(undefined, tiers), []);
  assert.deepEqual(readOverview({ overview: { facts: " A sued B. ", issue: null } }), { facts: "A sued B.", issue: "", outcome: "" });
  assert.equal(readOverview({ overview: { facts: "", issue: "", outcome: "" } }), null);
  assert.equal(readOverview(null), null);
});

test("a merge stands only when shorter, non-empty and covering every old paragraph", () => {
  const old = [{ paras: [0] }, { paras: [1] }, { paras: [2, 3] }];
  const cases = [
    [[{ paras: [0, 1] }, { paras: [2, 3] }], true],
    [[{ paras: [0, 1] }, { paras: [2] }], false],
    [[{ paras: [0] }, { paras: [1] }, { paras: [2, 3] }], false],
    [[], false],
  ];
  for (const [merged, want] of cases) assert.equal(mergeAccepted(old, merged), want);
});

test("reading a marking reply", () => {
  const cases = [
    ['{"verdict":"got","feedback":"  Yes. "}', { verdict: "got", feedback: "Yes." }],
    ['{"verdict":"close","feedback":"Almost — see [4]."}', { verdict: "close", feedback: "Almost — see [4]." }],
    ['{"verdict":"correct","feedback":"Yes."}', null],
    ['{"verdict":"missed","feedback":"   "}', null],
    ['{"verdict":"missed"}', null],
    ["garbled", null],
  ];
  for (const [raw, want] of cases) assert.deepEqual(readMarkReply(raw), want, raw);
});

test("the sort, plan, merge and marking prompts, word for word", () => {
  assert.equal(
    sortSystemText("English"),
    'You help someone read a long text — usually a court judgment, sometimes an academic article — without wearing themselves out on parts that do not matter. Sort every numbered paragraph into one tier. "close": read closely in the original — the reasoning that decides the case or carries the argument: the court\'s analysis, the rule or test it states or adopts, how it applies the rule to these facts, the decisive conclusion, and the core of any important concurrence or dissent. In a judgment this is usually 15-30% of the paragraphs. "skim": worth knowing but not worth close reading — the material facts, the issues as framed, statutory text or earlier cases being quoted, short summaries of each side\'s main argument. "skip": safe to pass over — procedural history, formalities, lists of counsel, costs and orders, long recitals of submissions, strings of citations, headers, footers and repetition. Headings are "skim". For every paragraph also write "gist": what that paragraph says, in at most about 25 Chinese characters or 15 English words, in English. Say what it actually says, not what you assume; for a heading, the gist is empty. Respond in strict JSON only, no markdown fences: {"paras": [{"n": <paragraph number>, "tier": "close" | "skim" | "skip", "gist": "..."}]}, with every paragraph number shown.',
  );
  const paras = ["One.", "Two.", "Three."];
  assert.equal(sortUserText("T", paras, [0, 1], true), "TITLE: T\n\nPARAGRAPHS:\n[1] One.\n\n[2] Two.");
  assert.equal(
    sortUserText("T", paras, [2], false),
    "TITLE: T\n\n(A later part of the text — the paragraphs before [3] are sorted separately.)\n\nPARAGRAPHS:\n[3] Three.",
  );
  assert.equal(
    planSystemText(4, "Simplified Chinese (简体中文)"),
    'You plan how someone will read a long text — usually a court judgment — so they get its point without reading every word. You get every paragraph\'s tier and one-line gist, and the full text of the paragraphs marked "close". Write, in Simplified Chinese (简体中文): "overview" with "facts" (who did what, one sentence), "issue" (the question the court or author has to answer, one sentence) and "outcome" (the answer and the core reason, one or two sentences). Then "groups": split the "close" paragraphs, in reading order, into about 4 groups (never more than 5), each one step of the reasoning; paragraphs that restate or apply the same point belong in one group, so a group usually has several paragraphs. For each group write one "question" to read for — concrete, answerable in a sentence from those paragraphs, aimed at that step\'s key move — and never containing its answer. Every question must ask something the others don\'t: once a rule or test has been asked about, later questions ask how it is applied to these facts, why an argument fails, or what follows — never the rule again in other words. Plain text only. Respond in strict JSON only, no markdown fences: {"overview": {"facts": "...", "issue": "...", "outcome": "..."}, "groups": [{"paras": [<paragraph numbers>], "question": "..."}]}.',
  );
  assert.equal(
    planUserText("T", paras, ["skim", "close", "close"], ["g1", "g2", ""]),
    'TITLE: T\n\nEVERY PARAGRAPH (number, tier, gist):\n[1] skim — g1\n[2] close — g2\n[3] close — \n\nTHE "close" PARAGRAPHS IN FULL:\n[2] Two.\n\n[3] Three.\n\n',
  );
  const long = planUserText("T", [x(35000), x(35000)], ["close", "close"], ["", ""]);
  assert.ok(long.endsWith("[1] " + x(35000) + "\n\n[… the remaining close paragraphs are omitted for length …]"));
  assert.equal(
    mergeSystemText(3, "English"),
    'These are reading questions for a judgment, one per group of paragraphs — too many, and several ask the same thing in other words. Merge neighbouring groups into about 3 groups (never more than 4), keeping reading order and every paragraph number, and write one question per merged group in English: each asks a different step (a rule once, then how it applies, why an argument fails, what follows), answerable from its paragraphs, never containing its answer. Respond in strict JSON only, no markdown fences: {"groups": [{"paras": [<paragraph numbers>], "question": "..."}]}.',
  );
  assert.equal(mergeUserText([{ paras: [0, 2], question: "A?" }, { paras: [4], question: "B?" }]), "[1, 3] A?\n[5] B?");
  assert.equal(
    markSystemText("English"),
    'Someone has just read a few paragraphs of a judgment (or article) looking for the answer to one question, and wrote their answer in a sentence or two. Give quick, honest feedback, like a good tutor. "verdict": "got" (they caught the key point, even if loosely worded), "close" (on the right track, but missing or blurring the key point), "missed" (wrong, or not the point). "feedback" in English, said the way a person would, not a form: if they got it, a few words are enough — add a sharper wording only when it really adds something they lack; if close or missed, the one thing missing or wrong, naming the paragraph number where it is. One or two short sentences at most. Don\'t open with a stock phrase (no "you caught the core / 你抓住了核心" kind of opener) and don\'t repeat the shape of your earlier feedback listed below. Never call a wrong answer right, and never lecture. Respond in strict JSON only, no markdown fences: {"verdict": "got" | "close" | "missed", "feedback": "..."}.',
  );
  const fb = (f) => ({ text: "a", verdict: "got", feedback: f });
  const guide = {
    groups: [
      { paras: [0], question: "Q0", answer: fb("f0") },
      { paras: [1, 2], question: "Q1" },
      { paras: [3], question: "Q2", answer: { skipped: true } },
      { paras: [4], question: "Q3", answer: fb("f3") },
      { paras: [5], question: "Q4", answer: fb("f4") },
      { paras: [6], question: "Q5", answer: fb("f5") },
      { paras: [7], question: "Q6", answer: fb("f6") },
    ],
  };
  const ps = Array.from({ length: 8 }, (_, i) => "P" + i);
  assert.equal(
    markUserText(ps, guide, 1, "Because."),
    "THE PARAGRAPHS:\n[2] P1\n\n[3] P2\n\nTHE QUESTION: Q1\n\nTHEIR ANSWER: Because.\n\nYOUR EARLIER FEEDBACK IN THIS TEXT (vary from these):\n- f3\n- f4\n- f5\n- f6",
  );
  assert.equal(markUserText(ps, { groups: [{ paras: [0], question: "Q" }] }, 0, "A"), "THE PARAGRAPHS:\n[1] P0\n\nTHE QUESTION: Q\n\nTHEIR ANSWER: A");
});

test("an answer lands only on the guide and question it was given for", () => {
  const guide = { on: true, createdAt: 5, groups: [{ paras: [1, 2], question: "Q?" }, { paras: [4], question: "R?" }], read: { 0: true } };
  const answer = { text: "t", verdict: "got", feedback: "f", byName: "Ada", at: 9 };
  const done = withGroupAnswer(guide, 5, 0, "Q?", answer, true);
  assert.deepEqual(done.groups[0].answer, answer);
  assert.deepEqual(done.read, { 0: true, 1: true, 2: true }, "answering ticks the group's paragraphs");
  assert.equal(guide.groups[0].answer, undefined, "the guide given is not changed");
  const cases = [
    [{ ...guide, createdAt: 6 }, 0, "Q?", "rebuilt"],
    [guide, 0, "Other?", "another question at that place"],
    [guide, 5, "Q?", "no such group"],
    [{ on: true }, 0, "Q?", "no groups"],
  ];
  for (const [g, gi, q, why] of cases) assert.equal(withGroupAnswer(g, 5, gi, q, answer, true), undefined, why);
  const cleared = withGroupAnswer(done, 5, 0, "Q?", null, false);
  assert.equal("answer" in cleared.groups[0], false);
  assert.deepEqual(cleared.read, done.read);
});

test("tiers on screen, groups, progress and the tally", () => {
  const s = {
    paras: ["T", "a", "b", "c", "d"],
    paraStyles: ["h1", "", "", "", ""],
    guide: { on: true, tiers: ["close", "close", "skim", "skip", "close"], groups: [{ paras: [1, 4], question: "Q" }], read: { 1: true, 0: true } },
  };
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => guideTierOf(s, i)), ["", "close", "skim", "skip", "close"], "a heading has no tier on screen");
  assert.equal(guideTierOf({ ...s, guide: { ...s.guide, on: false } }, 1), "");
  assert.equal(guideTierOf({ ...s, guide: { ...s.guide, tiers: ["close"] } }, 1), "", "not ready");
  assert.deepEqual([guideGroupAt(s, 1, "start"), guideGroupAt(s, 4, "end"), guideGroupAt(s, 4, "start")], [0, 0, -1]);
  assert.equal(guideReadCount(s), 2, "headings marked close count in the total and the ticks");
  assert.deepEqual([progressPercent(7, 10), progressPercent(0, 0), progressPercent(1, 3)], [70, 0, 33]);
  const g = (v) => ({ answer: { verdict: v } });
  const tallies = [
    [[g("got"), g("got"), g("missed")], "Questions: 2 caught, 1 missed.", "答了 3 题：2 题抓到了，1 题没抓到。"],
    [[g("close"), { answer: { skipped: true } }, {}], "Questions: 1 nearly.", "答了 1 题：1 题差一点。"],
    [[{}, { answer: { skipped: true } }], "", ""],
  ];
  for (const [groups, en, zh] of tallies) {
    setLang("en");
    assert.equal(tallyText(groups), en);
    setLang("zh");
    assert.equal(tallyText(groups), zh);
  }
  setLang("zh");
  assert.equal(sorterStartText(["Ada", "Bo"], "Cy", 3), "Ada、Bo 用不了，换 Cy 在通读全文… 0/3");
  assert.equal(partDoneText("Cy", 2, 3), "Cy 在通读全文… 2/3");
  setLang("en");
  assert.equal(sorterStartText([], "Ada", 1), "Ada is reading the whole text…");
  assert.equal(sorterStartText(["Ada"], "Bo", 2), "Ada couldn’t be used. Bo is reading the whole text… 0/2");
});
