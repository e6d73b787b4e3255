// The PDF's page lines mended before the page is cut into zones: a paragraph
// number printed in the right margin, a note's mark raised onto a line of its
// own, a table cell wrapped over lines. Each gives the page's lines back,
// the same lines where nothing applies.
import { percentileOf, TWO_LETTERS_RE } from "../../shared/index.js";
import { joinLine } from "../addresses.js";

const BARE_NUMBER_RE = /^\d{1,4}$/;
const WORDS_IN_A_ROW = TWO_LETTERS_RE;

/** Paragraph numbers printed in the right margin, moved in front of the lines they stand beside. */
export function moveMarginNumbers(lines) {
  const n = lines.length;
  const isBare = (l) => BARE_NUMBER_RE.test(l.text.trim());
  // Most pages have no bare number at all: nothing to measure then.
  if (!lines.some(isBare)) return lines;
  const ends = lines.filter((l) => !isBare(l) && l.text.length > 20).map((l) => l.xEnd);
  if (!ends.length) return lines;
  const rightEdge = percentileOf(ends, 0.9);
  const inner = (i) => i >= 3 && i < n - 3;
  const pairs = [];
  for (let i = 0; i < n; i++) {
    const num = lines[i];
    if (!inner(i) || !isBare(num) || num.x0 < rightEdge) continue;
    const j = lines.findIndex((l, k) => k !== i && inner(k) && !isBare(l) && Math.abs(l.y - num.y) < 2.5);
    if (j >= 0 && WORDS_IN_A_ROW.test(lines[j].text)) pairs.push({ i, j, value: Number(num.text.trim()), y: num.y });
  }
  if (!pairs.length) return lines;
  pairs.sort((a, b) => b.y - a.y);
  for (let k = 1; k < pairs.length; k++) if (pairs[k].value <= pairs[k - 1].value) return lines;
  const prefix = new Map(pairs.map((p) => [p.j, p.value]));
  const drop = new Set(pairs.map((p) => p.i));
  const out = [];
  lines.forEach((l, k) => {
    if (drop.has(k)) return;
    out.push(prefix.has(k) ? { ...l, text: `[${prefix.get(k)}] ${l.text}` } : l);
  });
  return out;
}

/** A note's mark alone: one to three digits or signs. */
const BARE_MARK_RE = /^(?:\p{Nd}{1,3}|[*∗†‡§¶]{1,3})$/u;

/**
 * A note's mark that the typesetter raised above its note's first line, read
 * as a line of its own ("2" over "To be clear, /etc may…"), put back in front
 * of that line: a bare mark in small type, the next line starting just right
 * of it and standing less than half a body height below it. Such a line
 * (`raisedMark`) opens a note wherever it starts.
 */
export function joinRaisedNoteMarks(lines, bodyHeight) {
  if (!lines.some((l) => BARE_MARK_RE.test(l.text))) return lines;
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const mark = lines[i];
    const next = lines[i + 1];
    const raised =
      next &&
      BARE_MARK_RE.test(mark.text) &&
      mark.height < 0.88 * bodyHeight &&
      mark.y - next.y > 0 &&
      mark.y - next.y < 0.5 * bodyHeight &&
      next.x0 >= mark.xEnd - 1 &&
      next.x0 - mark.xEnd < bodyHeight;
    if (!raised) {
      out.push(mark);
      continue;
    }
    out.push({ ...next, x0: mark.x0, text: `${mark.text} ${next.text}`, raisedMark: true });
    i++;
  }
  return out;
}

/**
 * The lines just drawn (the last of `out`) that are the row's first cell,
 * wrapped over lines and drawn before the rest of the row: the first on the
 * row's baseline, the others right under it, each line in the row's type and
 * ending left of the row's start ("参考文献" / "编号", then "港口 记录年份"
 * on the first one's baseline). Those lines, else null.
 */
function wrappedFirstCell(out, row) {
  const h = row.height;
  for (let k = out.length - 1; k >= Math.max(0, out.length - 4); k--) {
    const l = out[k];
    if (l.cells || Math.abs(l.height - h) > 0.1 * h || l.xEnd > row.x0 - 0.3 * h) return null;
    if (k < out.length - 1) {
      const below = out[k + 1];
      if (l.y - below.y <= 0 || l.y - below.y > 1.6 * h || Math.abs(below.x0 - l.x0) > 2 * h) return null;
    }
    if (Math.abs(l.y - row.y) <= 1.5) return k < out.length - 1 ? out.slice(k) : null;
  }
  return null;
}

/**
 * Whether the lines from `i` on, set under a line's second cell, end (within
 * three lines, each right under the one before) in a line with leaders: a
 * contents entry wrapped under its number ("1.3 The old registers …" /
 * "the three harbours …" / "of the tides . . . 1"), no table's row.
 */
function endsInContentsEntry(lines, i, h) {
  for (let k = i; k < Math.min(lines.length, i + 3); k++) {
    if (lines[k].contentsEntry) return true;
    if (k + 1 < lines.length && lines[k].y - lines[k + 1].y > 1.6 * h) return false;
  }
  return false;
}

/**
 * A table row whose cells the typesetter drew one after another: a cell
 * wrapped over more lines ("each individual or legal entity that" / "creates
 * or contributes to the creation of the work") and the cells after it, drawn
 * back up at the row's baseline ("1.1"). Following a line of cells, the lines
 * set under one of its cells (not the first), in the same type, and those on
 * its own baseline to its right (lines of cells themselves, where several
 * cells follow the wrapped one), are joined to it in the order drawn, so the
 * row stays one line; the next line of cells below, or any other line, ends it.
 * A cell's lines are joined with the document's `words` (of `documentWords`).
 */
export function joinWrappedCells(lines, words) {
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    let row = lines[i];
    if (!row.cells || row.cells.length < 2) {
      out.push(row);
      continue;
    }
    const first = wrappedFirstCell(out, row);
    if (first) {
      const cell = out.splice(out.length - first.length);
      const x0 = Math.min(...cell.map((l) => l.x0));
      const x1 = Math.max(...cell.map((l) => l.xEnd));
      const text = cell.reduce((t, l) => joinLine(t, l.text, words), "");
      row = { ...row, x0, text: `${text} ${row.text}`, cells: [[x0, x1], ...row.cells] };
    }
    const h = row.height;
    const starts = row.cells.slice(1).map((c) => c[0]);
    let merged = null;
    let lowest = row.y;
    while (i + 1 < lines.length) {
      const next = lines[i + 1];
      if (Math.abs(next.height - h) > 0.1 * h) break;
      const onBaseline = Math.abs(next.y - row.y) <= 1.5 && next.x0 > (merged || row).xEnd - 0.3 * h;
      // Cells of the row drawn after a cell wrapped over lines stand on its baseline, a line of cells themselves.
      if (next.cells && !onBaseline) break;
      const underCell = next.y < row.y - 0.5 * h && lowest - next.y < 1.6 * h && starts.some((x) => Math.abs(next.x0 - x) < 0.3 * h);
      if (!onBaseline && !underCell) break;
      if (!onBaseline && !merged && endsInContentsEntry(lines, i + 1, h)) break;
      merged = merged || { ...row, cells: row.cells.map((c) => [...c]) };
      merged.text = joinLine(merged.text, next.text, words);
      if (onBaseline) {
        const cells = next.cells || [[next.x0, next.xEnd]];
        merged.cells.push(...cells.map((c) => [...c]));
        for (const c of cells) starts.push(c[0]);
        merged.xEnd = Math.max(merged.xEnd, next.xEnd);
      } else lowest = Math.min(lowest, next.y);
      i++;
    }
    out.push(merged || row);
  }
  return out;
}

