// Real papers typeset by LaTeX (tests/fixtures/import/papers, made by its
// make-papers.py): two columns, footnotes in either column, small capitals,
// drop caps, tables and floats, a Chinese paper, a report with a contents
// page. Each is scored against its ground truth, and each reading rule for
// such pages is shown on the file where it matters.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./index.js";
import { FIXTURES } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";
import { PAPERS, PAPER_GOALS, scoreArticle, formatScore, similarity } from "../../../tests/support/import/paper-score.js";

const PAPER_DIR = join(FIXTURES, "papers");
const truthOf = (name) => JSON.parse(readFileSync(join(PAPER_DIR, `${name}.truth.json`), "utf8"));

let pdfLib;
const articles = {};
before(async () => {
  pdfLib = await nodePdfLib();
  for (const name of PAPERS) {
    articles[name] = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(join(PAPER_DIR, `${name}.pdf`))), pdfLib));
  }
});

const styled = (a, style) => a.paras.filter((_, i) => a.styles[i] === style);
const body = (a) => styled(a, "");
/** The body paragraph most like `text` (0.9 or more similar), or undefined. */
const findLike = (a, text) => body(a).find((p) => similarity(p, text) >= 0.9);

test("the scorer: similar texts pair, a paragraph run into the next does not", () => {
  const p = "The licenses for most software are designed to take away your freedom to share and change it.";
  assert.equal(similarity(p, p.replace("licenses", "Licenses ")), 1);
  assert.ok(similarity(p, p.replace("designed", "desig- ned")) >= 0.9);
  assert.ok(similarity(p, p + " " + p.slice(0, 60)) < 0.9);
  const s = scoreArticle(
    { paras: ["Title of It", "1 Intro", p, "Running Head 3", "4"], styles: ["h1", "h2", "", "", ""] },
    { title: "Title of It", headings: ["1 Intro", "2 More"], paras: [p, "Another paragraph that was lost."], furniture: ["Running Head"] },
  );
  assert.deepEqual([s.precision, s.recall, s.headingRecall, s.title, s.furniture], [1 / 3, 0.5, 0.5, true, ["Running Head 3", "4"]]);
});

test("every paper reads with paragraph F1 ≥ 0.95, heading recall ≥ 0.9, its title and no furniture", () => {
  for (const name of PAPERS) {
    const s = scoreArticle(articles[name], truthOf(name));
    const why = `${formatScore(name, s)}\n missed: ${s.missed.join("\n  ")}\n extra: ${s.extra.join("\n  ")}\n headings: ${s.missedHeadings}`;
    assert.ok(s.f1 >= PAPER_GOALS.f1, why);
    assert.ok(s.headingRecall >= PAPER_GOALS.headingRecall, why);
    assert.ok(s.title, why);
    assert.deepEqual(s.furniture, [], why);
  }
});

test("each column has its own margin, its own footnotes, and a paragraph runs on across a column break", () => {
  const a = articles["ieee-journal"];
  const truth = truthOf("ieee-journal");
  // Notes at the foot of the left column (the first page's own) and of the right one.
  assert.deepEqual(styled(a, "note"), truth.notes.map((n, i) => (i ? `${i} ${n}` : n)));
  // Every true paragraph is found, those cut by a column break among them, and none runs into the next.
  for (const p of truth.paras) assert.ok(findLike(a, p), p);
  // In the Chinese paper a note stands only 1.13 line steps below the text: its smaller type sets it apart.
  const zh = articles["ctex-paper"];
  assert.deepEqual(styled(zh, "note"), ["1本文所引手册页均取自系统自带的中文翻译。", "2密码的复杂程度另有规定，此处不赘述。", "3不同版本的程序在细节上略有差异。"]);
  assert.ok(!body(zh).some((p) => p.includes("本文所引")));
});

test("headings in body type, small capitals and a drop cap read as set", () => {
  const ieee = articles["ieee-journal"];
  const heads = styled(ieee, "h2");
  for (const h of ["I. INTRODUCTION", "II. COPIES AND CONVEYING", "A. Copies and Changes", "REFERENCES"]) assert.ok(heads.includes(h), h);
  // The references heading in small capitals is found, so its entries stay apart.
  const refs = ieee.paras.slice(ieee.paras.indexOf("REFERENCES") + 1, ieee.paras.indexOf("Notes"));
  assert.equal(refs.length, 4);
  assert.ok(refs[0].startsWith("[1] R. Stallman, Free Software, Free Society."));
  // The first paragraph's drop cap "T" joins "O PROTECT": no paragraph of one letter, no title from it.
  assert.ok(body(ieee).some((p) => p.startsWith("TO protect your rights,")));
  assert.ok(!ieee.paras.some((p) => /^\p{Lu}$/u.test(p)));
  assert.deepEqual(styled(ieee, "h1"), ["The Written Record of a Free Licence"]);
  // Chinese subsections at body size.
  const zh = styled(articles["ctex-paper"], "h2");
  for (const h of ["2.1 密码更改", "2.2 账户过期", "3.1 关键词匹配"]) assert.ok(zh.includes(h), h);
});

test("table rows and captions are paragraphs of their own; a float at a page's top does not cut the paragraph", () => {
  for (const [name, caption] of [
    ["ieee-journal", "TABLE I LICENCES AND WHAT THEY ASK OF A COPY"],
    ["ieee-conference", "TABLE I LICENCES AND WHAT THEY ASK OF A COPY"],
    ["twocolumn-article", "Table 1: Licences and what they ask of a copy"],
  ]) {
    const a = articles[name];
    const at = a.paras.indexOf(caption);
    assert.ok(at >= 0, `${name}: ${caption}`);
    for (const row of ["Licence Notice Source Patents", "GPL-3 kept offered granted", "MPL-2.0 kept per file granted"]) assert.ok(a.paras.includes(row), `${name}: ${row}`);
  }
  const zh = articles["ctex-paper"];
  for (const p of ["表 1: 常用命令及其用途", "chage 密码过期 管理员", "图 1: 手册页的查找过程示意"]) assert.ok(zh.paras.includes(p), p);
  // In the journal paper the table stands at the top of page 2, in the middle of a paragraph of page 1.
  const ieee = articles["ieee-journal"];
  const cut = ieee.paras.find((p) => p.startsWith("The ”System Libraries”"));
  assert.ok(cut && cut.includes("a major essential component (kernel, window system, and so on)"), cut);
});

test("a contents page: one paragraph per entry, without dot leaders, never a heading", () => {
  const a = articles["report-contents"];
  const entries = truthOf("report-contents").paras.filter((p) => /^\d+(\.\d+)? .* \d+$/.test(p));
  assert.ok(entries.length >= 10);
  for (const e of entries) assert.equal(a.styles[a.paras.indexOf(e)], "", e);
});

test("a first page with a narrow article-information column beside the abstract, and bold subheadings run in with their paragraphs", () => {
  const a = articles["article-info-paper"];
  const truth = truthOf("article-info-paper");
  // The side column's groups stand alone; the abstract beside it is a paragraph of its own.
  for (const p of truth.side) assert.ok(body(a).includes(p), p);
  assert.ok(body(a).includes(truth.paras[3]), "the abstract alone");
  assert.deepEqual(styled(a, "h2").slice(0, 1), ["article info"]);
  // Each run-in head is a heading, and its paragraph starts with its own first words.
  const heads = styled(a, "h2");
  for (const h of truth.runIn) {
    assert.ok(heads.includes(h), h);
    const next = a.paras[a.paras.indexOf(h) + 1];
    assert.ok(!next.startsWith(h), next);
  }
});

test("a table whose middle cells wrap over lines: one paragraph per row", () => {
  const a = articles["wrapped-table"];
  for (const row of truthOf("wrapped-table").rows) assert.ok(body(a).includes(row), row);
  assert.ok(!a.paras.some((p) => /^(?:1\.\d|ation of the work|tice)$/.test(p)));
});
