import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import { splitSentencesWithOffsets } from "../notes/anchoring.js";
import {
  joinPieces,
  searchRequestOf,
  searchFollowUpPrompt,
  nearbyParasBlock,
  annotatePrompt,
  notesFromAnswer,
  recentDiscussion,
  narratePrompt,
  narrateSystemText,
  commentOf,
  guideSkipsNotes,
} from "./companion-model.js";

test("a search request is an object whose only key is a text `search`", () => {
  const cases = [
    [{ search: "estoppel" }, "estoppel"],
    [{ search: "" }, ""],
    [{ search: "x", reply: "y" }, null],
    [{ search: 3 }, null],
    [["search"], null],
    [null, null],
    ["search", null],
  ];
  for (const [parsed, want] of cases) assert.equal(searchRequestOf(parsed), want, JSON.stringify(parsed));
  assert.equal(searchFollowUpPrompt("P", "q", "1. r"), 'P\n\n---\nSearch results for "q": \n1. r\n\nNow give your real comment.');
  for (const none of [null, ""]) {
    assert.equal(searchFollowUpPrompt("P", "q", none), 'P\n\n---\nSearch results for "q": (no usable results — comment as best you can).');
  }
});

test("pieces are joined with one space, never two", () => {
  assert.equal(joinPieces(["a ", "b", "", "c"]), "a b c");
  assert.equal(joinPieces(["a", null, "b "]), "a b ");
});

test("the context of a paragraph: the two before it, and the first line from the fourth on", () => {
  const paras = ["T".repeat(250), "one", "two", "three"];
  const cases = [
    [0, ""],
    [1, "THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[1] " + "T".repeat(250) + "\n\n"],
    [2, "THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[1] " + "T".repeat(250) + "\n\n[2] one\n\n"],
    [
      3,
      "THE ARTICLE’S FIRST LINE (usually its title): " +
        "T".repeat(200) +
        "\n\nTHE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[2] one\n\n[3] two\n\n",
    ],
  ];
  for (const [i, want] of cases) assert.equal(nearbyParasBlock(paras, i), want, "paragraph " + i);
});

test("the notes prompt numbers the sentences from 0 and lists the notes already there", () => {
  const paras = ["Title", "First point. Second point."];
  const sentences = splitSentencesWithOffsets(paras[1]);
  const mine = { paraIndex: 1, quote: "First", note: "Mine." };
  const other = { paraIndex: 0, quote: "Title", note: "Elsewhere." };
  assert.equal(
    annotatePrompt(paras, 1, sentences, [mine, other]),
    "THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[1] Title\n\n" +
      'Annotate paragraph [2]. Its sentences are numbered (these numbers are only for your "sentence" field — the reader never sees them):\n' +
      "(0) First point.\n(1) Second point." +
      '\n\nAlready noted on this paragraph — do not annotate these again:\n- "First": Mine.',
  );
});

test("notes from an answer: the first two items, blank or unanchored ones skipped, kinds and leaked numbers mended", () => {
  setLang("en");
  const text = "The court held for the tenant. The landlord appealed. Costs followed.";
  const sentences = splitSentencesWithOffsets(text);
  const collab = { id: "ada", name: "Ada" };
  const build = (annotations) => notesFromAnswer({ annotations }, { text, sentences, paraIndex: 4, collab, now: 99, idBase: "u-2r" });
  const cases = [
    // [items, [id, start, end, quote, kind, note] of each note built]
    [
      [{ sentence: 1, quote: "landlord", kind: "issue", note: " Who appeals matters. " }, { sentence: 0, quote: "", kind: "odd", note: "Compare sentence (1)." }],
      [
        ["u-2r-0", 35, 43, "landlord", "issue", "Who appeals matters."],
        ["u-2r-1", 0, 30, "The court held for the tenant.", "note", "Compare the sentence “The landlord appealed.”."],
      ],
    ],
    [[{ quote: "x", note: "no sentence" }, null, { sentence: 2, note: "Never read." }], []],
    [[{ sentence: 2, note: "  " }, { sentence: 2, note: "Kept." }], [["u-2r-0", 54, 69, "Costs followed.", "note", "Kept."]]],
    [[{ sentence: 0, note: "a" }, { sentence: 1, note: "b" }, { sentence: 2, note: "third is never read" }], [["u-2r-0", 0, 30, "The court held for the tenant.", "note", "a"], ["u-2r-1", 31, 53, "The landlord appealed.", "note", "b"]]],
  ];
  for (const [items, want] of cases) {
    const notes = build(items);
    assert.deepEqual(notes.map((n) => [n.id, n.start, n.end, n.quote, n.kind, n.note]), want, JSON.stringify(items));
    for (const n of notes) assert.deepEqual([n.paraIndex, n.role, n.byName, n.collabId, n.createdAt], [4, "ai", "Ada", "ada", 99]);
  }
  assert.deepEqual(notesFromAnswer(null, { text, sentences, paraIndex: 0, collab, now: 1, idBase: "x" }), []);
  assert.deepEqual(notesFromAnswer({ search: "q" }, { text, sentences, paraIndex: 0, collab, now: 1, idBase: "x" }), [], "a bare search request has no notes");
});

test("the reaction: recent discussion without notices, its prompt, the others reading along, the comment read", () => {
  const log = [
    { role: "user", name: "Mia", text: "old 1" },
    { role: "notice", notice: true, name: "Penmoor", text: "skip me" },
    ...["2", "3", "4", "5", "6"].map((n, i) => ({ role: i % 2 ? "user" : "ai", name: i % 2 ? "Mia" : "Ada", text: "m" + n })),
    { role: "ai", name: "Bo", text: "m7", kbRefs: [] },
  ];
  assert.equal(recentDiscussion(log, 6), "Ada (AI): m2\nMia: m3\nAda (AI): m4\nMia: m5\nAda (AI): m6\nBo (AI): m7");
  assert.equal(narratePrompt(["A", "B"], 1, ""), "THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[1] A\n\n[2] B\n\nThe paragraph just reached is [2]. React to it now.");
  assert.match(narratePrompt(["A", "B"], 1, "Mia: hi"), /React to it now\.\n\nRECENT DISCUSSION:\nMia: hi$/);
  setLang("zh");
  const sys = narrateSystemText({ id: "a", name: "Ada" }, ["Bo", "Cy"]);
  assert.ok(sys.includes("yet. Reading along with you: Bo, Cy — they may also comment on this same paragraph."));
  assert.ok(sys.endsWith("IMPORTANT: always write your comment in Simplified Chinese (简体中文), even when the article is in another language."), sys.slice(-120));
  assert.ok(!narrateSystemText({ id: "a", name: "Ada" }, []).includes("Reading along"));
  setLang("en");
  for (const [parsed, want] of [[{ comment: " Huh. " }, "Huh."], [{ comment: "" }, ""], [{ comment: 4 }, ""], [null, ""]]) assert.equal(commentOf(parsed), want);
});

test("the guide holds dwell notes back only on paragraphs it marked to skim or skip", () => {
  const tiers = ["close", "skim", "skip", ""];
  const cases = [
    [{ guide: { on: true, tiers } }, [false, true, true, false, false]],
    [{ guide: { on: false, tiers } }, [false, false, false, false, false]],
    [{ guide: { on: true, tiers: [] } }, [false, false, false, false, false]],
    [{ guide: null }, [false, false, false, false, false]],
  ];
  for (const [session, want] of cases) assert.deepEqual([0, 1, 2, 3, 4].map((i) => guideSkipsNotes(session, i)), want, JSON.stringify(session.guide));
});
