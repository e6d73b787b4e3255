// Documents typeset as manuals are (tests/fixtures/import/papers, made by its
// make-documents.py): running heads that change with the chapter, page
// numbers, note marks inside sentences, addresses inside sentences and on a
// line of their own, a title over two lines, and a Chinese manual whose
// numbered headings stand tight against their words. Each is scored against
// its ground truth, and each reading rule is shown where it matters. Small
// documents made to show one fault each are in tests/fixtures/import/made.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./index.js";
import { FIXTURES } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";
import { scoreArticle, formatScore, normalizeForScore } from "../../../tests/support/import/paper-score.js";

const DIR = join(FIXTURES, "papers");
const truthOf = (name) => JSON.parse(readFileSync(join(DIR, `${name}.truth.json`), "utf8"));
const articles = {};
before(async () => {
  const pdfLib = await nodePdfLib();
  for (const name of ["user-guide", "ctex-manual", "boxed-paper"]) {
    articles[name] = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(join(DIR, `${name}.pdf`))), pdfLib));
  }
});

const styled = (a, style) => a.paras.filter((_, i) => a.styles[i] === style);
const why = (name) => {
  const s = scoreArticle(articles[name], truthOf(name));
  return [s, `${formatScore(name, s)}\n missed: ${s.missed.join("\n  ")}\n extra: ${s.extra.join("\n  ")}\n headings: ${s.missedHeadings}`];
};

test("a manual's running heads and page numbers leave the text, and a paragraph cut by a page break is whole", () => {
  const [s, report] = why("user-guide");
  assert.deepEqual(s.furniture, [], report);
  assert.ok(s.f1 >= 0.95, report);
  assert.ok(!articles["user-guide"].paras.some((p) => /User Guide|^\d+$/.test(p)), report);
});

test("an address inside a sentence stays, and so does an address on a line of its own", () => {
  const a = articles["user-guide"];
  for (const url of truthOf("user-guide").addresses) {
    assert.ok(a.paras.some((p) => p.includes(`mirror sites (${url}) before you go on.`)), url);
  }
  assert.ok(a.paras.includes("https://example.org/guide/graphics/print.html"));
});

test("note marks leave the sentences they stand in; the notes are kept", () => {
  const a = articles["user-guide"];
  const truth = truthOf("user-guide");
  const text = normalizeForScore(a.paras.join(" "));
  for (const span of truth.marks) assert.ok(text.includes(normalizeForScore(span)), span);
  for (const note of truth.notes) assert.ok(styled(a, "note").some((n) => n.endsWith(note)), note);
});

test("a Chinese manual: headings numbered tight against their words, items of a description list, indented paragraphs", () => {
  const [s, report] = why("ctex-manual");
  assert.ok(s.f1 >= 0.95 && s.headingRecall >= 0.9, report);
  const a = articles["ctex-manual"];
  const truth = truthOf("ctex-manual");
  for (const h of ["1选项", "2文件", "2.1配置文件"]) assert.equal(a.styles[a.paras.indexOf(h)], "h2", h);
  // Each item is a paragraph of its own ("--" is set as an en dash).
  for (const item of truth.items) assert.ok(a.paras.includes(item.replace("--", "–")), item);
  assert.ok(!a.paras.some((p) => p.includes("CHAPTER")), report);
});

test("a title over two lines is one title, the author line under it is no heading, CHAPTER and ONE are one heading read once", () => {
  const a = articles["user-guide"];
  assert.deepEqual(styled(a, "h1"), [truthOf("user-guide").title]);
  // Their raised marks point to the affiliations, no notes: they are read as the page shows them.
  assert.equal(a.styles[a.paras.indexOf("Mira Castell¹ and Jonas Weber²")], "");
  assert.ok(styled(a, "h2").includes("CHAPTER ONE"), styled(a, "h2").join(" | "));
});

test("a framed copyright notice in small type at the first column's foot is read among the notes; the paragraph it cut is whole; subheadings, table rows and code lines stand apart", () => {
  const a = articles["boxed-paper"];
  const truth = truthOf("boxed-paper");
  const [s, report] = why("boxed-paper");
  assert.ok(s.f1 >= 0.95 && s.headingRecall >= 0.9, report);
  const box = a.paras.indexOf(truth.box);
  assert.ok(box > 0, report);
  assert.equal(a.styles[box], "note", report);
  // The paragraph the box cut (at the foot of the first column, running on in the second) is whole.
  assert.ok(a.paras.some((p) => p.startsWith("2. Grant of Copyright License.") && p.endsWith("Source or Object form.")), report);
  assert.ok(!a.paras.some((p) => p !== truth.box && p.includes("Permission to make")));
  for (const h of truth.headings) assert.equal(a.styles[a.paras.indexOf(h)], "h2", h);
  for (const row of truth.rows) assert.ok(a.paras.includes(row), row);
  // Code is kept line by line (its indent is not kept; the font sets a straight quote curly).
  for (const line of truth.code) assert.ok(a.paras.some((p) => normalizeForScore(p) === normalizeForScore(line)), line);
  assert.equal(a.styles[a.paras.indexOf("Mira Castell")], "");
});

test("a title made bold by drawing each glyph twice a hair apart reads once", async () => {
  const name = join(FIXTURES, "made", "overprinted-title.pdf");
  const a = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(name)), await nodePdfLib()));
  assert.deepEqual(styled(a, "h1"), ["Tidal Records of the Northern Coast"]);
  assert.equal(a.paras[1], "Mara Quennell");
});

test("in a Chinese manual a Latin word broken at a line's end is one word again", async () => {
  // Printed from HTML by Chromium with words broken anywhere, as Chinese is set: "宏包 m" / "an 本身", "；gr" / "off".
  const name = join(FIXTURES, "made", "manual-zh.pdf");
  const a = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(name)), await nodePdfLib()));
  const text = a.paras.join("\n");
  for (const words of ["apropos 效果相同", "要查看宏包 man 本", "这是 man 7 man 所说的内容", "。mandb 更新索引以后", "；groff"]) assert.ok(text.includes(words), words);
  assert.ok(!/\b(m an|ma n|a propos|ma ndb|gr off)\b/.test(text), text);
  // Its numbered heading in large type, wrapped to one character on a line of its own ("…名称和描" / "述"),
  // is one heading, and no title: a section's number opens it.
  const heads = a.paras.filter((p, i) => a.styles[i] === "h2" && p.startsWith("3 apropos："));
  assert.equal(heads.length, 1);
  assert.ok(heads[0].endsWith("的名称和描述"), heads[0]);
  assert.ok(!a.styles.includes("h1"));
});
