// The document's own measures, taken over every page's lines before they are
// cut into zones: the body's type height and line step, whether the whole text
// is set in a code font, the words it writes (to mend a word broken by a
// hyphen at a line's end), and the text's left and right edges.
//
//   in:  PdfLine[][] (one list per page)
//   out: { bodyHeight, lineStep, monoBody, words, edges: { left, right } | null }
import { medianOf, percentileOf, documentWords } from "../../shared/index.js";
import { runOnDrops, FEW_DROPS } from "../line-step.js";
import { splitColumns } from "./columns.js";

export function documentStats(pages) {
  // A text set all in a monospaced font (a plain text printed) is no code
  // listing: told by the room its lines take, a listing's lines being short.
  let all = 0;
  let mono = 0;
  for (const lines of pages) {
    for (const l of lines) {
      const room = Math.max(0, l.xEnd - l.x0) * l.height;
      all += room;
      if (l.mono) mono += room;
    }
  }
  const monoBody = mono > 0.5 * all;
  // The body's type and step are the prose's: lines of code are left out, where there is prose.
  const prose = (l) => monoBody || !l.mono;
  const heads = [];
  for (const lines of pages) for (const l of lines.slice(0, Math.ceil(0.6 * lines.length))) if (prose(l)) heads.push(l.height);
  const bodyHeight = medianOf(heads) || 12;
  // Its step: measured inside paragraphs of prose, else between any lines of prose of body size.
  const runOn = [];
  for (const lines of pages) for (const column of splitColumns(lines, bodyHeight)) runOnDrops(column, bodyHeight, !monoBody, runOn);
  let drops = runOn;
  if (runOn.length < FEW_DROPS) {
    drops = [];
    for (const lines of pages) {
      for (let i = 1; i < lines.length; i++) {
        const a = lines[i - 1];
        const b = lines[i];
        if (!prose(a) || !prose(b) || a.height < 0.88 * bodyHeight || b.height < 0.88 * bodyHeight) continue;
        const d = a.y - b.y;
        if (d > 0 && d < 3 * bodyHeight) drops.push(d);
      }
    }
  }
  // The text's edges: where its lines of body type start and end, their
  // indents and short last lines left out (a title centred on them stands alone).
  const starts = [];
  const ends = [];
  for (const lines of pages) {
    for (const l of lines) {
      if (!prose(l) || Math.abs(l.height - bodyHeight) > 0.12 * bodyHeight) continue;
      starts.push(l.x0);
      ends.push(l.xEnd);
    }
  }
  const edges = starts.length ? { left: percentileOf(starts, 0.1), right: percentileOf(ends, 0.9) } : null;
  // The document's own words, to mend a word broken by a hyphen at a line's end.
  const words = documentWords(function* () {
    for (const lines of pages) for (const l of lines) yield l.text;
  });
  return { bodyHeight, lineStep: drops.length ? medianOf(drops) : 1.35 * bodyHeight, monoBody, words, edges };
}
