import { test } from "node:test";
import assert from "node:assert/strict";
import { docxPartsToArticle, docxToArticle, guessTextStyles } from "./docx.js";
import { formatListNumber, chineseNumber, romanNumber, letterNumber } from "./list-numbers.js";
import { fixtureBytes } from "../../../tests/support/import/fixtures.js";
import { makeZip } from "../../../tests/support/import/make-zip.js";


const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const doc = (body) => `<?xml version="1.0"?><w:document ${W}><w:body>${body}<w:sectPr/></w:body></w:document>`;
const run = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
/** A paragraph: its text, and optionally its style id and list instance/level. */
const para = (t, { style, num, lvl } = {}) => {
  const numPr = num != null ? `<w:numPr>${lvl != null ? `<w:ilvl w:val="${lvl}"/>` : ""}<w:numId w:val="${num}"/></w:numPr>` : "";
  const pPr = style || numPr ? `<w:pPr>${style ? `<w:pStyle w:val="${style}"/>` : ""}${numPr}</w:pPr>` : "";
  return `<w:p>${pPr}${t ? run(t) : ""}</w:p>`;
};
const styles = (defs) => `<w:styles ${W}>${defs}</w:styles>`;
const style = (id, name, { basedOn, outline, num } = {}) =>
  `<w:style w:type="paragraph" w:styleId="${id}"><w:name w:val="${name}"/>${basedOn ? `<w:basedOn w:val="${basedOn}"/>` : ""}` +
  `<w:pPr>${outline != null ? `<w:outlineLvl w:val="${outline}"/>` : ""}${num ? `<w:numPr><w:numId w:val="${num}"/></w:numPr>` : ""}</w:pPr></w:style>`;
const lvl = (ilvl, fmt, text, { start, suff } = {}) =>
  `<w:lvl w:ilvl="${ilvl}">${start != null ? `<w:start w:val="${start}"/>` : ""}<w:numFmt w:val="${fmt}"/>` +
  `${suff ? `<w:suff w:val="${suff}"/>` : ""}<w:lvlText w:val="${text}"/></w:lvl>`;
const numbering = (abstracts, nums) =>
  `<w:numbering ${W}>${abstracts.map(([id, lvls]) => `<w:abstractNum w:abstractNumId="${id}">${lvls.join("")}</w:abstractNum>`).join("")}` +
  nums
    .map(
      ([numId, abs, overrides = {}]) =>
        `<w:num w:numId="${numId}"><w:abstractNumId w:val="${abs}"/>` +
        Object.entries(overrides).map(([l, s]) => `<w:lvlOverride w:ilvl="${l}"><w:startOverride w:val="${s}"/></w:lvlOverride>`).join("") +
        "</w:num>",
    )
    .join("") +
  "</w:numbering>";
const read = (parts) => docxPartsToArticle(parts);

test("list labels: decimal levels, restart under a new upper item, empty items not counted", () => {
  const a = read({
    document: doc(
      [
        para("One", { num: 1, lvl: 0 }),
        para("One-a", { num: 1, lvl: 1 }),
        para("One-b", { num: 1, lvl: 1 }),
        para("", { num: 1, lvl: 0 }), // empty: does not advance
        para("Two", { num: 1, lvl: 0 }),
        para("Two-a", { num: 1, lvl: 1 }),
        para("Tight", { num: 2 }),
      ].join(""),
    ),
    numbering: numbering(
      [
        ["0", [lvl(0, "decimal", "%1."), lvl(1, "decimal", "%1.%2")]],
        ["1", [lvl(0, "upperLetter", "(%1)", { suff: "nothing" })]],
      ],
      [["1", "0"], ["2", "1"]],
    ),
  });
  assert.deepEqual(a.paras, ["1. One", "1.1 One-a", "1.2 One-b", "2. Two", "2.1 Two-a", "(A)Tight"]);
});

test("list instances over one abstract list share a count unless a start override restarts it", () => {
  const abstracts = [["0", [lvl(0, "decimal", "%1.")]]];
  const nums = [["1", "0"], ["2", "0"], ["3", "0", { 0: 1 }], ["4", "0", { 0: 0 }]];
  const paras = (ids) => read({ document: doc(ids.map((n, i) => para(`item ${i}`, { num: n })).join("")), numbering: numbering(abstracts, nums) }).paras;
  assert.deepEqual(paras([1, 1, 2, 2]), ["1. item 0", "2. item 1", "3. item 2", "4. item 3"]);
  assert.deepEqual(paras([1, 1, 3, 3, 3]), ["1. item 0", "2. item 1", "1. item 2", "2. item 3", "3. item 4"]);
  assert.deepEqual(paras([4]), ["0. item 0"]); // an override of 0 counts; a start of 0 does not
});

test("Chinese article numbers, heavenly stems, bullets by level, no label for format none", () => {
  const a = read({
    document: doc(
      [
        ...Array.from({ length: 11 }, (_, i) => para(`条文${i + 1}`, { num: 1 })),
        para("甲项", { num: 2 }),
        para("乙项", { num: 2 }),
        para("丙项", { num: 2 }),
        para("top", { num: 3, lvl: 0 }),
        para("second", { num: 3, lvl: 1 }),
        para("third", { num: 3, lvl: 2 }),
        para("fourth", { num: 3, lvl: 3 }),
        para("plain", { num: 4 }),
        para("not a list", { num: 0 }),
      ].join(""),
    ),
    numbering: numbering(
      [
        ["0", [lvl(0, "chineseCounting", "第%1条")]],
        ["1", [lvl(0, "ideographTraditional", "%1、", { suff: "nothing" })]],
        ["2", [0, 1, 2, 3].map((l) => lvl(l, "bullet", ""))],
        ["3", [lvl(0, "none", "%1.")]],
      ],
      [["1", "0"], ["2", "1"], ["3", "2"], ["4", "3"]],
    ),
  });
  assert.deepEqual(a.paras.slice(0, 11).map((p) => p.split(" ")[0]), [
    "第一条", "第二条", "第三条", "第四条", "第五条", "第六条", "第七条", "第八条", "第九条", "第十条", "第十一条",
  ]);
  assert.deepEqual(a.paras.slice(11), ["甲、甲项", "乙、乙项", "丙、丙项", "• top", "◦ second", "▪ third", "• fourth", "plain", "not a list"]);
});

test("number formats", () => {
  const cases = [
    [7, "decimalZero", "07"], [12, "decimalZero", "12"], [1994, "upperRoman", "MCMXCIV"], [4, "lowerRoman", "iv"],
    [4000, "upperRoman", "4000"], [1, "lowerLetter", "a"], [26, "lowerLetter", "z"], [27, "upperLetter", "AA"],
    [53, "lowerLetter", "ba"], [0, "lowerLetter", ""], [10, "chineseCounting", "十"], [11, "taiwaneseCounting", "十一"],
    [20, "japaneseCounting", "二十"], [101, "ideographDigital", "一百零一"], [110, "chineseCountingThousand", "一百一十"],
    [115, "chineseCounting", "一百一十五"], [1000, "chineseCounting", "1000"], [23, "chineseLegalSimplified", "贰拾叁"],
    [11, "ideographTraditional", "甲"], [3, "decimalEnclosedCircle", "③"], [20, "decimalEnclosedCircleChinese", "⑳"],
    [21, "decimalEnclosedCircle", "21"], [5, "decimalEnclosedParen", "(5)"], [42, "decimalFullWidth", "４２"],
    [9, "cardinalText", "9"],
  ];
  for (const [n, fmt, want] of cases) assert.equal(formatListNumber(n, fmt), want, `${n} ${fmt}`);
  assert.equal(chineseNumber(999), "九百九十九");
  assert.equal(romanNumber(0), "0");
  assert.equal(letterNumber(702), "zz");
});

test("headings come from the style chain, up to twelve styles deep", () => {
  const chain = (depth, name) => {
    let defs = style("S0", name);
    for (let i = 1; i <= depth; i++) defs += style(`S${i}`, `derived ${i}`, { basedOn: `S${i - 1}` });
    return defs;
  };
  const kind = (defs, id, extra = "") => read({ document: doc(para("First body paragraph.", {}) + para("Styled text", { style: id }) + extra), styles: styles(defs) }).styles[1];
  assert.equal(kind(chain(3, "heading 2"), "S3"), "h2");
  assert.equal(kind(chain(11, "heading 2"), "S11"), "h2"); // the twelfth style of the chain
  assert.equal(kind(chain(12, "heading 2"), "S12"), ""); // the thirteenth is not consulted
  assert.equal(kind(chain(2, "Title"), "S2"), "h1");
  assert.equal(kind(chain(0, "Subtitle"), "S0"), "h2");
  assert.equal(kind(chain(0, "标题 3"), "S0"), "h2");
  assert.equal(kind(chain(0, "Intense Quote"), "S0"), "quote");
  assert.equal(kind(style("S0", "My Heading", { outline: 1 }), "S0"), "h2");
  assert.equal(kind(style("S0", "Body", { outline: 9 }), "S0"), "");
  // A cycle in the chain ends.
  assert.equal(kind(style("A", "alpha", { basedOn: "B" }) + style("B", "beta", { basedOn: "A" }), "A"), "");
});

test("a lone heading at the start becomes the title; unstyled documents get guessed headings but list items stay body", () => {
  const styled = read({
    document: doc(para("Annual Report", { style: "H" }) + para("Some text.")),
    styles: styles(style("H", "heading 1")),
  });
  assert.deepEqual(styled, { paras: ["Annual Report", "Some text."], styles: ["h1", ""], title: "Annual Report" });

  const guessed = read({
    document: doc(para("Notes from the Visit") + para("We read the registers for two days in a row.") + para("Introduction") + para("Introduction", { num: 1 })),
    numbering: numbering([["0", [lvl(0, "decimal", "%1.")]]], [["1", "0"]]),
  });
  assert.deepEqual(guessed.styles, ["h1", "", "h2", ""]);
  assert.equal(guessed.paras[3], "1. Introduction");
});

test("notes are numbered in the order the text refers to them; missing ones keep their number", () => {
  const noteXml = (kind, notes) =>
    `<w:${kind}s ${W}>${notes.map(([id, t]) => `<w:${kind} w:id="${id}"><w:p><w:r><w:${kind}Ref/></w:r>${run(` ${t}`)}</w:p><w:p>${run("  and more.")}</w:p></w:${kind}>`).join("")}</w:${kind}s>`;
  const a = read({
    document: doc(
      `<w:p>${run("First")}<w:r><w:endnoteReference w:id="7"/></w:r>${run(" then")}<w:r><w:footnoteReference w:id="2"/></w:r>` +
        `${run(" and")}<w:r><w:footnoteReference w:id="99"/></w:r></w:p>`,
    ),
    footnotes: noteXml("footnote", [["2", "A footnote."]]),
    endnotes: noteXml("endnote", [["7", "An endnote."]]),
  });
  assert.deepEqual(a.paras, ["First[1] then[2] and[3]", "Notes", "[1] An endnote. and more.", "[2] A footnote. and more."]);
  assert.deepEqual(a.styles, ["", "h2", "note", "note"]);
});

test("tables, line breaks, tabs, fields and deleted text", () => {
  const cell = (t) => `<w:tc><w:p>${t ? run(t) : ""}</w:p></w:tc>`;
  const a = read({
    document: doc(
      `<w:tbl><w:tr>${cell("Court")}${cell("")}${cell("+22%")}</w:tr>` +
        `<w:tr><w:sdt><w:sdtContent>${cell("Inside a control")}</w:sdtContent></w:sdt>` +
        `<w:tc><w:tbl><w:tr>${cell("nested a")}${cell("b")}</w:tr><w:tr>${cell("c")}</w:tr></w:tbl></w:tc></w:tr></w:tbl>` +
        `<w:p><w:r><w:t>Two clerks joined.</w:t><w:br/><w:t>A third</w:t><w:tab/><w:t>joins.</w:t><w:br w:type="page"/><w:t> Later.</w:t></w:r></w:p>` +
        `<w:p><w:r><w:instrText>PAGE \\* MERGEFORMAT</w:instrText></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>` +
        `<w:ins><w:r><w:t>kept</w:t></w:r></w:ins><w:r><w:t>-</w:t><w:noBreakHyphen/><w:t>word</w:t></w:r></w:p>` +
        `<w:customXml><w:p>${run("custom")}</w:p></w:customXml><w:sdt><w:sdtContent><w:p>${run("control")}</w:p></w:sdtContent></w:sdt>`,
    ),
  });
  assert.deepEqual(a.paras, [
    "Court | +22%",
    "Inside a control | nested a | b c",
    "Two clerks joined.",
    "A third joins. Later.",
    "kept--word",
    "custom",
    "control",
  ]);
});

test("a broken Word file fails with a reason for the caller, who falls back", async () => {
  await assert.rejects(docxToArticle(makeZip([{ name: "word/styles.xml", data: "<x/>" }])), /document\.xml/);
  await assert.rejects(docxToArticle(makeZip([{ name: "word/document.xml", data: "<w:document><unclosed>" }])), /well-formed/);
  await assert.rejects(docxToArticle(new Uint8Array(10)), { message: "the file is damaged." });
});

test("a LibreOffice report: title, headings, lists, articles, table, quotation, foot- and endnotes", async () => {
  const a = await docxToArticle(fixtureBytes("report.docx"));
  assert.equal(a.title, "Quarterly Review of the Records Office");
  const rows = a.paras.map((p, i) => [a.styles[i], p]);
  assert.deepEqual(rows, [
    ["h1", "Quarterly Review of the Records Office"],
    ["h2", "Summary"],
    ["", "The office handled more requests this quarter than in any quarter before it.[1] Most of the growth came from two courts.[2]"],
    ["h2", "What changed"],
    ["h2", "Staffing"],
    ["", "Two clerks joined in April."],
    ["", "A third joins in July."],
    ["", "1. Requests rose by a fifth."],
    ["", "1.1. Civil requests rose most."],
    ["", "1.2. Criminal requests rose least."],
    ["", "2. Waiting times fell."],
    ["", "2.1. The median wait is now four days."],
    ["", "3. Costs stayed flat."],
    ["h2", "Rules adopted"],
    ["", "第一条 Requests are answered in the order received."],
    ["", "第二条 Urgent requests are marked in red."],
    ["", "第三条 Every refusal gives its reason."],
    ["", "• Open on Saturdays"],
    ["", "• New scanner"],
    ["", "◦ Faster for bound volumes"],
    ["quote", "“The record is only as good as the clerk who keeps it.”"],
    ["", "Court | Requests | Change"],
    ["", "Northern | +22%"],
    ["", "The next quarter will show whether the change lasts."],
    ["h2", "Notes"],
    ["note", "[1] Counted from the request log, not from the invoices."],
    ["note", "[2] The endnote gives the courts' names."],
  ]);
});

test("a LibreOffice document without styles gets its headings guessed", async () => {
  const a = await docxToArticle(fixtureBytes("plain.docx"));
  assert.deepEqual(a.styles, ["h1", "", "h2", "", "h2", ""]);
  assert.equal(a.title, "Notes from the Archive Visit");
});

test("guessed styles of plain paragraphs", () => {
  assert.deepEqual(guessTextStyles(["1. Scope", "Text of the scope section, long enough."]), ["h2", ""]);
  assert.deepEqual(guessTextStyles(["A Modest Proposal for Better Records", "It is a melancholy object to those who walk.", "More."]), ["h1", "", ""]);
  assert.deepEqual(guessTextStyles(["Short line, with a comma,", "A longer second paragraph follows here.", "Third."]), ["", "", ""]);
  assert.deepEqual(guessTextStyles(["Only two paragraphs here", "A longer second paragraph follows here."]), ["", ""]);
  assert.deepEqual(guessTextStyles([]), []);
});
