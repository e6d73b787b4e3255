import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import {
  MAX_CHARS,
  NOTES_CUT_MARK,
  MAP_CUT_MARK,
  NOTE_STRUCTURES,
  numberedArticle,
  annotationLines,
  readerQuestionLines,
  noteStructure,
  studyNoteSystem,
  studyNotePrompt,
  readStudyNote,
  studyNoteAsText,
  readMapSystem,
  readMapPrompt,
  readArticleMap,
} from "./study-model.js";

const thousand = (i) => String(i % 10).repeat(1000);

test("the article is cut before the first paragraph that would pass 90,000 characters, with each tool's own mark", () => {
  const paras = Array.from({ length: 100 }, (_, i) => thousand(i));
  const s = { id: "r", paras, customTitle: "Long", annotations: [] };
  const cases = [
    ["notes", studyNotePrompt(s, []), NOTES_CUT_MARK],
    ["map", readMapPrompt(s), MAP_CUT_MARK],
  ];
  for (const [name, prompt, mark] of cases) {
    const article = prompt.split("ARTICLE (paragraphs numbered):\n")[1];
    assert.ok(article.includes("[89] " + thousand(88) + "\n\n"), name + ": paragraph 89 is sent");
    assert.ok(!article.includes("[90] "), name + ": paragraph 90 is not");
    assert.ok(article.endsWith("\n\n" + mark), name + ": the mark ends it");
    assert.ok(article.length - mark.length <= MAX_CHARS, name);
  }
  // the edge: a paragraph that fits exactly stays, one character more is cut
  const exact = ["x".repeat(MAX_CHARS - 6)]; // "[1] " + text + "\n\n"
  assert.equal(numberedArticle(exact, "CUT"), "[1] " + exact[0] + "\n\n");
  assert.equal(numberedArticle(["x".repeat(MAX_CHARS - 5)], "CUT"), "CUT");
  assert.equal(numberedArticle(["a", "b"], "CUT"), "[1] a\n\n[2] b\n\n");
});

test("annotation lines: by paragraph (stored order within one), AI or reader, kind, and a failed check's correction", () => {
  const notes = [
    { paraIndex: 3, quote: "late", note: "Third.", kind: "doubt", role: "user" },
    { paraIndex: 0, quote: "held", note: "The holding.", kind: "key", role: "ai", check: { verdict: "ok", text: "Fine", byName: "Bo" } },
    { paraIndex: 3, quote: "also", note: "Wrong year.", role: "ai", check: { verdict: "wrong", text: "It was 1998.", byName: "Bo" } },
    { paraIndex: 0, quote: "x", note: "Maybe.", kind: "term", role: "ai", check: { verdict: "unsure", text: "Not clear.", byName: "Ada" } },
  ];
  assert.deepEqual(annotationLines(notes), [
    '- [1] (AI, key) "held": The holding.',
    '- [1] (AI, term) "x": Maybe. [checked by Ada: uncertain — Not clear.]',
    '- [4] (reader, doubt) "late": Third.',
    '- [4] (AI, note) "also": Wrong year. [checked by Bo: NOT ACCURATE — It was 1998.]',
  ]);
});

test("the reader's questions are their own last 20 messages", () => {
  const log = [{ role: "ai", text: "AI says" }, { role: "notice", text: "n" }, ...Array.from({ length: 22 }, (_, i) => ({ role: "user", text: "Q" + i }))];
  const lines = readerQuestionLines(log);
  assert.equal(lines.length, 20);
  assert.deepEqual([lines[0], lines[19]], ["- Q2", "- Q21"]);
});

test("the structure per style: one for a chosen style, all three after the decision sentence for auto", () => {
  const auto =
    "First decide whether this is a court judgment, an academic paper, or another kind of article, then use the matching structure. " +
    NOTE_STRUCTURES.judgment + " " + NOTE_STRUCTURES.paper + " " + NOTE_STRUCTURES.article;
  const cases = [
    ["auto", auto],
    ["judgment", NOTE_STRUCTURES.judgment],
    ["paper", NOTE_STRUCTURES.paper],
    ["article", NOTE_STRUCTURES.article],
  ];
  for (const [style, want] of cases) {
    assert.equal(noteStructure(style), want, style);
    const sys = studyNoteSystem(style, "English");
    assert.ok(sys.includes(". Quoted passages must be copied exactly from the article in its own language, in quotation marks, with the paragraph number. " + want + " Fold the reader's"), style);
  }
  assert.ok(!studyNoteSystem("paper", "English").includes("court judgment use"), "paper holds only its own");
  assert.equal(
    studyNoteSystem("article", "Simplified Chinese (简体中文)"),
    "You turn an article someone has just read into study notes they will come back to later. Write headings and points in Simplified Chinese (简体中文). Quoted passages must be copied exactly from the article in its own language, in quotation marks, with the paragraph number. " +
      NOTE_STRUCTURES.article +
      " Fold the reader's annotations and questions into the notes — their doubts belong under their own questions and doubts. Be concrete and faithful to the text; do not pad. Keep each point to one or two sentences. Plain text only, no Markdown. Respond in strict JSON only, no markdown fences: " +
      '{"style": "judgment" | "paper" | "article", "sections": [{"heading": "...", "points": ["...", "..."]}]}.',
  );
});

test("the notes' user text: sections only when there is something to put in them", () => {
  const s = { id: "r", paras: ["One.", "Two."], customTitle: "T", annotations: [] };
  assert.equal(studyNotePrompt(s, []), "TITLE: T\n\nARTICLE (paragraphs numbered):\n[1] One.\n\n[2] Two.\n\n");
  const withAll = studyNotePrompt({ ...s, annotations: [{ paraIndex: 1, quote: "Two", note: "n", role: "user" }] }, [{ role: "user", text: "Why?" }]);
  assert.equal(
    withAll,
    'TITLE: T\n\nARTICLE (paragraphs numbered):\n[1] One.\n\n[2] Two.\n\n\n\nANNOTATIONS:\n- [2] (reader, note) "Two": n\n\nTHE READER ASKED:\n- Why?',
  );
});

test("reading a notes reply", () => {
  const cases = [
    ["fenced, with style", '```json\n{"style":"paper","sections":[{"heading":"Question","points":["Why A?","How B?"]}]}\n```', "auto", { style: "paper", sections: [{ heading: "Question", points: ["Why A?", "How B?"] }] }],
    ["no style: the chosen one", '{"sections":[{"heading":"H","points":["p"]}]}', "judgment", { style: "judgment", sections: [{ heading: "H", points: ["p"] }] }],
    ["points no list: heading kept", '{"sections":[{"heading":"H","points":"p"},{"heading":"","points":["x"]}]}', "auto", { style: "auto", sections: [{ heading: "H", points: [] }] }],
    ["points as text", '{"sections":[{"heading":7,"points":[1,"two",null,"  "]}]}', "auto", { style: "auto", sections: [{ heading: "7", points: ["1", "two"] }] }],
  ];
  for (const [name, raw, chosen, want] of cases) assert.deepEqual(readStudyNote(raw, chosen), want, name);
  for (const raw of ['{"sections":[{"points":["a"]},{"heading":null}]}', "Sorry, I can't.", '{"sections":"none"}', ""]) {
    assert.throws(() => readStudyNote(raw, "auto"), { message: "The AI returned no notes." }, raw);
  }
});

test("notes as Markdown", () => {
  setLang("en");
  const s = {
    id: "r",
    paras: ["First paragraph"],
    customTitle: "Smith v Jones",
    studyNote: { style: "judgment", createdAt: 1, sections: [{ heading: "Facts", points: ["A lease.", "A fire."] }, { heading: "Outcome", points: ["Appeal allowed.", "Costs."] }] },
  };
  assert.equal(studyNoteAsText(s), "# Smith v Jones\n\n## Facts\n\n- A lease.\n- A fire.\n\n## Outcome\n\n- Appeal allowed.\n- Costs.\n");
  const bare = { ...s, studyNote: { ...s.studyNote, sections: [{ heading: "Only", points: [] }, { heading: "Next", points: ["p"] }] } };
  assert.equal(studyNoteAsText(bare), "# Smith v Jones\n\n## Only\n\n## Next\n\n- p\n");
});

test("the map: system text word for word, and reading the reply", () => {
  assert.equal(
    readMapSystem("English"),
    "Draw a mind map of how an article is built. The root is the article's central question or claim; first-level branches are its main parts (3 to 6); below them go the supporting points, key terms, examples and objections (at most 5 under any node, at most 3 levels below the root). " +
      'Each node has a SHORT label (at most about 12 Chinese characters or 6 English words) and a one-sentence "detail", both in English, and "para": the number of the paragraph it mainly comes from (or null). ' +
      "Follow the article's real structure; do not invent content. Plain text only. Respond in strict JSON only, no markdown fences: " +
      '{"label": "...", "detail": "...", "para": null, "children": [{"label": "...", "detail": "...", "para": 3, "children": [...]}]}.',
  );
  const root = readArticleMap('Here: {"label":"Claim","para":null,"children":[{"label":"Part","detail":"d","para":"3","children":[]}]}');
  assert.deepEqual(root, { label: "Claim", detail: "", para: null, children: [{ label: "Part", detail: "d", para: 3, children: [] }] });
  for (const raw of ['{"label":"Claim","children":[]}', '{"children":[{"label":"a"}]}', "no map", ""]) {
    assert.throws(() => readArticleMap(raw), { message: "The AI returned no map." }, raw);
  }
});
