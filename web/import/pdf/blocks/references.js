// A bibliography's entries: its lines, set with a hanging indent or flush,
// one block per entry.
//
//   in:  PdfLine[] of a references list, the body's type height, the document's
//        words (of `documentWords`, for a word broken by a hyphen; may be missing)
//   out: [{ text, height, lines, x0, heading: false }]
import { medianOf, percentileOf } from "../../shared/index.js";
import { joinLine } from "../addresses.js";

const YEAR_IN_BRACKETS_AT_START = /^\(\d{4}[a-z]?\)/;
const YEAR_IN_BRACKETS = /\(\d{4}[a-z]?\)/;
/** An entry's own number: "[12] …", "12. …". */
const ENTRY_NUMBER_RE = /^(?:\[(\d{1,4})\]|(\d{1,4})\.)\s/;

/** The number opening an entry's line, else NaN. */
function entryNumber(text) {
  const m = ENTRY_NUMBER_RE.exec(text);
  return m ? Number(m[1] || m[2]) : NaN;
}

/**
 * A references list's lines → its entries. With a hanging indent, a line at
 * the list's margin opens an entry; set flush, each line does, but where the
 * entries are numbered ("[1] …", "1. …"): then a line with its number opens
 * one. A year in brackets opening a line after an entry with one opens
 * another (the same author's next work). In a numbered list, a line opened
 * by the next entry's number opens it wherever it starts: labels set flush
 * right stand in from the margin by a digit ("[9]" ends where "[10]" does).
 */
export function referenceEntries(lines, bodyHeight, words) {
  if (!lines.length) return [];
  const margin = percentileOf(lines.map((l) => l.x0), 0.1);
  const hangs = lines.some((l) => l.x0 > margin + 0.6 * bodyHeight);
  const numbered = ENTRY_NUMBER_RE.test(lines[0].text);
  const entries = [];
  for (const l of lines) {
    const last = entries[entries.length - 1];
    const opens =
      !last ||
      (hangs ? l.x0 <= margin + 0.6 * bodyHeight : !numbered || ENTRY_NUMBER_RE.test(l.text)) ||
      (numbered && entryNumber(l.text) === entryNumber(last.text) + 1) ||
      (YEAR_IN_BRACKETS_AT_START.test(l.text) && YEAR_IN_BRACKETS.test(last.text));
    if (opens) entries.push({ text: l.text, lines: [l] });
    else {
      last.text = joinLine(last.text, l.text, words);
      last.lines.push(l);
    }
  }
  return entries.map((e) => ({
    text: e.text.trim(),
    height: medianOf(e.lines.map((l) => l.height)),
    lines: e.lines.length,
    x0: e.lines[0].x0,
    heading: false,
  }));
}
