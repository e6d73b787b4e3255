// The line step of running text: the drop from a line of prose in the body's
// type to the next, where the upper line runs on to its column's right edge
// (inside a paragraph, so no space between paragraphs inflates it). Lines of
// code and lines in other type are left out: a listing is set tighter, a
// heading or a note in another size. The document's step (the zones stage)
// and each column's own (the blocks stage) are measured so.
import { percentileOf } from "../shared/index.js";

/**
 * The drops between a column's running lines (of `lines`, top down, one
 * column), pushed onto `drops`. `codeLines`: whether a line in a code font is
 * code (the body is set in another font).
 */
export function runOnDrops(lines, bodyHeight, codeLines, drops = []) {
  const prose = (l) => !(codeLines && l.mono) && Math.abs(l.height - bodyHeight) <= 0.12 * bodyHeight;
  const ends = [];
  for (const l of lines) if (prose(l)) ends.push(l.xEnd);
  if (ends.length < 2) return drops;
  const rightEdge = percentileOf(ends, 0.9);
  for (let i = 1; i < lines.length; i++) {
    const a = lines[i - 1];
    const b = lines[i];
    if (!prose(a) || !prose(b) || rightEdge - a.xEnd > bodyHeight) continue;
    const d = a.y - b.y;
    if (d > 0 && d < 4 * bodyHeight) drops.push(d);
  }
  return drops;
}

/** Fewer running lines than this say too little of a step. */
export const FEW_DROPS = 3;
