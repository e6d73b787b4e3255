// A column set from right to left (Arabic, Hebrew) read by the paragraph
// rules, which are written for lines that open at the column's left edge:
// its lines are mirrored within the column, so that a paragraph's first
// line, set in from the right edge, stands set in from the left, and a last
// line that stops short of the left edge stops short of the right. The
// blocks read so are given back the page's own places.
import { RTL_LETTERS_RE } from "../right-to-left.js";

/** A character of the right-to-left scripts' blocks (Hebrew to Arabic's extensions, their presentation forms). */
const RTL_CHAR_RE = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
/** A letter or digit of any script. */
const STRONGS_RE = /[\p{L}\p{N}]/gu;

/** Whether more of a column's letters and digits are of right-to-left scripts than not. */
export function readsRightToLeft(lines) {
  // Most columns hold no such letter: found without counting.
  if (!lines.some((l) => RTL_CHAR_RE.test(l.text))) return false;
  let rtl = 0;
  let all = 0;
  for (const l of lines) {
    rtl += (l.text.match(RTL_LETTERS_RE) || []).length;
    all += (l.text.match(STRONGS_RE) || []).length;
  }
  return rtl > all - rtl;
}

/** A column's lines mirrored within the column's extent: starts and ends, and the cells of a table row, swap sides. */
export function mirrored(lines) {
  let left = Infinity;
  let right = -Infinity;
  for (const l of lines) {
    if (l.x0 < left) left = l.x0;
    if (l.xEnd > right) right = l.xEnd;
  }
  const w = left + right;
  return lines.map((l) => {
    const m = { ...l, x0: w - l.xEnd, xEnd: w - l.x0 };
    if (l.cells) m.cells = l.cells.map(([a, b]) => [w - b, w - a]).reverse();
    return m;
  });
}

/** The blocks read from a mirrored column given back the places of the column's own lines (`lines`). */
export function placedAsRead(blocks, lines) {
  for (const b of blocks) {
    b.x0 = lines[b.line].x0;
    if (b.xEnd !== undefined) b.xEnd = lines[b.line + b.lines - 1].xEnd;
  }
  return blocks;
}
