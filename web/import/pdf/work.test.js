// The assembly's work grows with the document's length: made documents of
// one shape each, read at two lengths, read no more of their lines for each
// line at the greater one (a rule that went over the whole document again
// for each line, or each entry, would), and a rule that loops without end
// fails on the bound of reads instead of holding the reader.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pdfLinesToArticle } from "./index.js";
import { page, body } from "../../../tests/support/import/made-lines.js";
import { workCounted } from "../../../tests/support/import/work-count.js";

const small = (rows) => rows.map((text) => [text, { h: 9, drop: 11 }]);

const SAMPLES = ["Gentium", "Charis", "Andika", "Cardo", "Junicode", "Linden", "Alegreya", "Crimson", "Lora", "Merriweather", "Vollkorn",
  "Cormorant", "Spectral", "Tinos", "Arimo", "Cousine", "Caladea", "Carlito", "Amiri", "Scheherazade", "Lateef", "Harmattan", "Padauk"];

/** Each shape: one page of it, the page's number `p` (from 0) given. */
const SHAPES = [
  ["prose under a running head, a page number at its foot, a footnote", (p) =>
    page([["The Tide Registers", { h: 9 }], ...body(12, `p${p}`), "The paragraph ends on this page.", ["1 A note on the register of this page.", { h: 9, drop: 30, x0: 82 }],
      [String(p + 1), { drop: 30, x0: 300 }]])],
  ["numbered entries under no heading, each opened by a line in larger type than its address and its source under it", (p) =>
    page([...small(body(3, `p${p}`)), ...Array.from({ length: 8 }, (_, k) => 8 * p + k + 1).flatMap((n) => [
      [`[${n}] Marlow A. The tide register of Greyhaven [EB/OL]. (2019-03-${(n % 28) + 1})`, { drop: 24 }],
      [`https://example.org/registers/${n}`, { h: 9, drop: 16, x0: 380 }],
      [`Source: registers/${n}.pdf`, { h: 10, drop: 16, x0: 330 }],
    ])])],
  ["a listing full of numbers in brackets", (p) =>
    page([...body(3, `p${p}`), ...Array.from({ length: 30 }, (_, k) => [`[${k + 1}] reading[${k}] = gauge[${k + 1}] + offset[${p}];`, { h: 9, drop: 10, mono: true, x0: 90 }])])],
  ["a sample book whose pages come in pairs, each pair under a title of its own in the body's type", (p) =>
    page([[`${SAMPLES[(p >> 1) % SAMPLES.length]} ${SAMPLES[((p >> 1) * 7 + 3) % SAMPLES.length]} ${SAMPLES[(p >> 1) % 5]} Specimen`], ...body(10, `p${p}`)])],
  ["a references list under its heading running over every page", (p) =>
    page([...(p ? [] : [...body(6, "one"), ["References", { h: 14, drop: 28 }]]),
      ...Array.from({ length: 24 }, (_, k) => `[${24 * p + k + 1}] A. Marlow. The tide register of Greyhaven. Records ${k}, 1994.`)])],
];

test("the assembly reads each line a bounded number of times, however long the document", () => {
  for (const [what, shape] of SHAPES) {
    const perLine = (pages) => {
      const counted = workCounted(Array.from({ length: pages }, (_, p) => shape(p)));
      pdfLinesToArticle(counted.pages);
      return counted.reads() / counted.pages.reduce((n, lines) => n + lines.length, 0);
    };
    const [shorter, longer] = [perLine(8), perLine(64)];
    assert.ok(longer < 1.25 * shorter, `${what}: ${shorter.toFixed(0)} reads a line over 8 pages, ${longer.toFixed(0)} over 64`);
  }
});
