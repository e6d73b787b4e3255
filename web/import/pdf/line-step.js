// The line step of running text: the drop from a line of prose in the body's
// type to the next, where the upper line runs on to its column's right edge
// (inside a paragraph, so no space between paragraphs inflates it). Lines of
// code and lines in other type are left out: a listing is set tighter, a
// heading or a note in another size. The document's step (the zones stage)
// and each column's own (the blocks stage) are measured so.
import { percentileOf, medianOf, endsLikeSentence } from "../shared/index.js";

/**
 * The drops between a column's running lines (of `lines`, top down, one
 * column), pushed onto `drops`. `codeLines`: whether a line in a code font is
 * code (the body is set in another font). `goesOn`, when given, takes those
 * of them whose upper line ends no sentence: surely inside a paragraph.
 */
export function runOnDrops(lines, bodyHeight, codeLines, drops = [], goesOn = null) {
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
    if (!(d > 0 && d < 4 * bodyHeight)) continue;
    drops.push(d);
    if (goesOn && !endsLikeSentence(a)) goesOn.push(d);
  }
  return drops;
}

/** Fewer running lines than this say too little of a step. */
export const FEW_DROPS = 3;

/**
 * The line step a column's lines are read at, given the drops between its
 * running lines (`runOn`, of `runOnDrops`, and `goesOn`, those whose upper
 * line ends no sentence) and between any two of its lines (`drops`, 0 < d <
 * 4 body heights): the running lines' own step where there are enough of
 * them; else the tighter of its lines' usual drop and the document's
 * (`docStep`), so that neither inflated decides. But where the page's lines
 * (three drops or more) stand at one step wider than the document's and two
 * lines or more that run to the edge mid-sentence go on at that step (a form
 * set with wide line spacing: a paragraph or two of two lines over the table
 * to fill in), that step is the page's own.
 */
export function columnLineStep({ runOn, goesOn, drops }, docStep, bodyHeight) {
  if (runOn.length >= FEW_DROPS) return medianOf(runOn);
  const usual = drops.length ? medianOf(drops) : 0;
  const candidates = [];
  if (usual) candidates.push(usual);
  if (docStep) candidates.push(docStep);
  const step = candidates.length ? Math.min(...candidates) : 1.4 * bodyHeight;
  const loose = drops.length >= FEW_DROPS && usual > 1.45 * step;
  if (loose && goesOn.length >= 2 && goesOn.every((d) => Math.abs(d - usual) <= 0.1 * usual)) return usual;
  return step;
}
