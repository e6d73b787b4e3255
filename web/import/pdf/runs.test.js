import { test } from "node:test";
import assert from "node:assert/strict";
import { pageRuns } from "./runs.js";
import { pdfItemsToLines } from "./lines.js";

// A run of `str` in `font` at (x, y), size 10, written in the direction `dir` (its matrix's first two columns).
const DIRS = { right: [10, 0, 0, 10], up: [0, 10, -10, 0], left: [-10, 0, 0, -10], down: [0, -10, 10, 0] };
const run = (str, x, y, dir = "right", font = "body") => ({ str, transform: [...DIRS[dir], x, y], width: 6 * str.length, height: 10, fontName: font });
const VIEW = [0, 0, 400, 600];

test("a page's text written turned reads upright, line by line in its own order", () => {
  // Three lines, each drawn in the direction the page is turned; on the page as shown each stands below the last.
  const cases = [
    ["a quarter turn (text written upwards, lines going right)", "up", (k) => [100 + 14 * k, 50]],
    ["a half turn (text written leftwards, lines going up)", "left", (k) => [350, 100 + 14 * k]],
    ["three quarters (text written downwards, lines going left)", "down", (k) => [300 - 14 * k, 550]],
  ];
  const texts = ["Tide Tables for Small Harbours", "Each harbour keeps its own table.", "The table gives each high water."];
  for (const [what, dir, at] of cases) {
    const lines = pdfItemsToLines(texts.map((t, k) => run(t, ...at(k), dir)), null, VIEW);
    assert.deepEqual(lines.map((l) => l.text), texts, what);
    assert.ok(lines.every((l) => l.height === 10), what);
    assert.ok(lines[0].y > lines[1].y && lines[1].y > lines[2].y && lines.every((l) => l.y >= 0 && l.x0 >= 0), what);
    // Words of one line written as runs of their own stay one line.
    const words = pdfItemsToLines([run("Tide", ...at(0), dir), run("Tables", ...at(0), dir)].map((r, k) => {
      const t = [...r.transform];
      const along = k * 30;
      if (dir === "up") t[5] += along;
      else if (dir === "left") t[4] -= along;
      else t[5] -= along;
      return { ...r, transform: t };
    }), null, VIEW);
    assert.deepEqual(words.map((l) => l.text), ["Tide Tables"], what);
  }
});

test("an upright page, and a few turned runs on it, are read as they are", () => {
  const items = [run("A line of body text on the page.", 50, 500), run("arXiv:2101.00001", 20, 300, "up"), run("Another line of body text.", 50, 486)];
  assert.equal(pageRuns(items, VIEW), items);
  assert.deepEqual(pdfItemsToLines(items, null, VIEW).map((l) => l.text), ["A line of body text on the page.", "arXiv:2101.00001", "Another line of body text."]);
});

test("glyphs the text layer cannot name: no control character, and a font made of them is left out", () => {
  const cases = [
    ["a font whose text is largely control characters: all its runs go, its letters too",
      [run("Body text before.", 50, 500), run("\u0004AB\u0005CD", 50, 480, "right", "samples"), run("EFG", 90, 480, "right", "samples"), run("Body text after.", 50, 460)],
      ["Body text before.", "Body text after."]],
    ["a sample sheet: the samples' font also sets its heading and the rows' labels, which stay",
      [run("Capital letters", 50, 520, "right", "samples"), run("Row 1", 50, 500, "right", "samples"), run(" ", 80, 500, "right", "samples"),
        run("\u0001\u0002\u0003\u0004", 120, 500, "right", "samples"), run("\u0005A\u0006", 150, 500, "right", "samples"),
        run("Row 2", 50, 480, "right", "samples"), run("\u0007\u0010\u0011", 120, 480, "right", "samples")],
      ["Capital letters", "Row 1", "Row 2"]],
    ["the pieces of a drawn line", [run("\b", 50, 500, "right", "lines"), run("H", 60, 505, "right", "lines"), run("Caption of the graph.", 50, 480)],
      ["Caption of the graph."]],
    ["a stray code in a body font: only the code goes", [run("A bracket [\u000F i ] in a formula that runs on and on", 50, 500)],
      ["A bracket [ i ] in a formula that runs on and on"]],
    ["C1 controls too", [run("Text\u0085 with a next-line code and more words after it, many more", 50, 500)],
      ["Text with a next-line code and more words after it, many more"]],
    ["white space is not taken for junk", [run("Speci\fc words", 50, 500)], ["Speci c words"]],
  ];
  for (const [what, items, want] of cases) assert.deepEqual(pdfItemsToLines(items, null, VIEW).map((l) => l.text), want, what);
});

test("a right-to-left line is read from its right end, whatever order its runs come in; numbers and Latin words in it keep their own order", () => {
  // A run of `str` (its text in reading order, as the library gives it) from x to x + w at y, 12 high.
  const rtl = (str, x, w, y = 500, h = 12) => ({ str, transform: [h, 0, 0, h, x, y], width: w, height: h, dir: "rtl", fontName: "body" });
  const ltr = (str, x, w, y = 500, h = 12) => ({ ...rtl(str, x, w, y, h), dir: "ltr" });
  const text = (items) => pdfItemsToLines(items, null, VIEW).map((l) => l.text);
  const cases = [
    ["drawn from the left end, a raised note number parting the halves (as XeTeX draws it)",
      [rtl("مع سائر أوراق الميناء.", 100, 84), ltr(" ", 184, 3.5), rtl("١", 187.5, 4.7, 504.3, 8), rtl("تحفظ سجلات المد في أرشيف المقاطعة", 192.7, 146)],
      // (The note number, in Arabic-Indic digits, leaves the sentence as any note's number does.)
      ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء."]],
    ["drawn in an order of its own, the last word first, its spaces drawn narrow (as a word processor draws it)",
      [rtl("تحفظ سجلات المد في أرشيف المقاطعة", 346.7, 171.4), ltr("1", 342.4, 4.3, 506.6, 8), rtl("كل", 60.9, 16.6), ltr(" ", 77.5, 0.7), rtl("مع سائر أوراق الميناء، ويرسل السجل إلى المكتب في نهاية", 78.2, 259.8)],
      // (The raised note number leaves the sentence, as in any text.)
      ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء، ويرسل السجل إلى المكتب في نهاية كل"]],
    ["a year and a Latin word inside",
      [rtl("في الميناء القديم.", 100, 70), ltr("Kelvin", 173, 30), rtl("بمقياس من نوع", 206, 60), ltr("1950", 269, 20), rtl("بدأ التسجيل عام", 292, 66)],
      ["بدأ التسجيل عام 1950 بمقياس من نوع Kelvin في الميناء القديم."]],
    ["two Latin words inside, one run each, read left to right",
      [rtl("في الميناء.", 100, 50), ltr("Tide", 153, 20), ltr("Register", 176, 40), rtl("نسخة من", 219, 40)],
      ["نسخة من Tide Register في الميناء."]],
    ["a left-to-right line with a word of Arabic in it stays as it runs",
      [ltr("The register calls it", 100, 100), rtl("المد", 203, 20), ltr("in every entry of the year.", 226, 120)],
      ["The register calls it المد in every entry of the year."]],
  ];
  for (const [what, items, want] of cases) assert.deepEqual(text(items), want, what);
});
