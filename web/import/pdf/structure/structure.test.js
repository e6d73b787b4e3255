import { test } from "node:test";
import assert from "node:assert/strict";
import { pdfLinesToArticle } from "../index.js";
import { page, body } from "../../../../tests/support/import/made-lines.js";

test("a line of code at the foot of a page is never joined to the text that opens the next", () => {
  const p1 = page([...body(6, "one"), ["78 \\def\\ip@only@six#1#2#3#4#5#6#7\\@nil{#1#2#3#4#5#6}", { x0: 90 }]]).map((l, i, all) => (i === all.length - 1 ? { ...l, mono: true } : l));
  const p2 = page(["Now test for the others; directly test for Linux and for the Mac.", ...body(6, "two")]);
  const a = pdfLinesToArticle([p1, p2]);
  assert.ok(a.paras.includes("Now test for the others; directly test for Linux and for the Mac. " + body(6, "two").join(" ")) || a.paras.some((p) => p.startsWith("Now test for the others")), a.paras.join("\n"));
  assert.ok(!a.paras.some((p) => p.includes("#6} Now test")), a.paras.join("\n"));
});

test("a heading on three pages is a running header; on two it stays a heading", () => {
  const withHead = (n) =>
    Array.from({ length: n + 1 }, (_, i) =>
      page([...(i < n ? [["Judgment of the Court", { h: 14 }]] : []), ...body(5, `p${i}`).map((t) => [t, { drop: 14 }])]),
    );
  const count = (a) => a.paras.filter((p, i) => p === "Judgment of the Court" && a.styles[i] === "h2").length;
  assert.equal(count(pdfLinesToArticle(withHead(3))), 0);
  // On two pages it stays a heading (the first also becomes the title).
  const two = pdfLinesToArticle(withHead(2));
  assert.deepEqual(two.styles.filter((s, i) => two.paras[i] === "Judgment of the Court"), ["h1", "h2"]);
});

test("the title is the largest early paragraph that reads like a title, never a masthead of numbers", () => {
  const a = pdfLinesToArticle([
    page([
      ["Vol. 12, No. 3 (2021), pp. 101-130", { h: 16 }],
      ["The Written Record and the Appeal", { h: 18, drop: 30 }],
      ["A Study of Appeals", { h: 15, drop: 30 }],
      ...body(12, "x").map((t, i) => [t, { drop: i ? 14 : 30 }]),
    ]),
  ]);
  assert.equal(a.styles[a.paras.indexOf("The Written Record and the Appeal")], "h1");
  assert.equal(a.styles.filter((s) => s === "h1").length, 1);
  assert.equal(a.title, ""); // the title field comes from outside the text only
  // In body type, the first paragraph becomes the title when it reads like one.
  const plain = pdfLinesToArticle([page(["A Short Note on Costs", ...body(4, "y").map((t, i) => [t, { drop: i ? 14 : 30 }])])]);
  assert.deepEqual(plain.styles, ["h1", ""]);
  // A first paragraph that ends like a sentence, in any script, is none.
  for (const sentence of [
    "The registers are kept in the county archive.",
    "बंदरगाह के रजिस्टर ज़िले के अभिलेखागार में रखे जाते हैं।",
    "Նավահանգստի մատյանները պահվում են արխիվում։",
    "تُحفظ سجلات الميناء في أرشيف المقاطعة؛",
    "بندرگاہ کے رجسٹر ضلع کے آرکائیو میں رکھے جاتے ہیں۔",
    "የወደቡ መዝገቦች በአውራጃው መዝገብ ቤት ይቀመጣሉ።",
  ]) {
    const a = pdfLinesToArticle([page([sentence, ...body(4, "y").map((t, i) => [t, { drop: i ? 14 : 30 }])])]);
    assert.ok(!a.styles.includes("h1"), sentence);
  }
  // A contents list is no title: its heading in large type, nor its first entry ending in a page number.
  const entries = ["About 2", "Getting started 3", "Reading a file 5", "Notes and sources 9"].map((t) => [t, { drop: 24 }]);
  for (const rows of [[["Contents", { h: 18 }], ...entries], entries]) {
    const a = pdfLinesToArticle([page([...rows, ...body(6, "z").map((t, i) => [t, { drop: i ? 14 : 30 }])])]);
    assert.ok(!a.styles.includes("h1"), a.paras[a.styles.indexOf("h1")]);
  }
});

test("a lettered item opening a page is a paragraph of its own, even after a colon or in lower case", () => {
  const p1 = page([...body(6, "one"), "You may convey such code, provided that you do both of the following:"]);
  for (const item of ["a) Give prominent notice with each copy of the work.", "(b) Accompany it with a copy of this License.", "c. Keep every notice intact."]) {
    const a = pdfLinesToArticle([p1, page([item, ...body(6, "two")])]);
    assert.ok(a.paras.some((p) => p.startsWith(item)), `${item}\n${a.paras.join("\n")}`);
  }
  // A lower-case word still carries the sentence on.
  const a = pdfLinesToArticle([p1, page(["and so the sentence ends here.", ...body(6, "two")])]);
  assert.ok(a.paras.some((p) => p.includes("the following: and so the sentence ends here.")), a.paras.join("\n"));
});
