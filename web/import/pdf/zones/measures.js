// The document's own measures, taken over every page's lines before they are
// cut into zones: the body's type height and line step, whether the whole text
// is set in a code font, and the words it writes (to mend a word broken by a
// hyphen at a line's end).
//
//   in:  PdfLine[][] (one list per page)
//   out: { bodyHeight, lineStep, monoBody, words }
import { medianOf, documentWords } from "../../shared/index.js";

export function documentStats(pages) {
  const heads = [];
  for (const lines of pages) for (const l of lines.slice(0, Math.ceil(0.6 * lines.length))) heads.push(l.height);
  const bodyHeight = medianOf(heads) || 12;
  const drops = [];
  for (const lines of pages) {
    for (let i = 1; i < lines.length; i++) {
      const a = lines[i - 1];
      const b = lines[i];
      if (a.height < 0.88 * bodyHeight || b.height < 0.88 * bodyHeight) continue;
      const d = a.y - b.y;
      if (d > 0 && d < 3 * bodyHeight) drops.push(d);
    }
  }
  // A text set all in a monospaced font (a plain text printed) is no code listing.
  let all = 0;
  let mono = 0;
  for (const lines of pages) {
    all += lines.length;
    for (const l of lines) if (l.mono) mono++;
  }
  // The document's own words, to mend a word broken by a hyphen at a line's end.
  const words = documentWords(function* () {
    for (const lines of pages) for (const l of lines) yield l.text;
  });
  return { bodyHeight, lineStep: drops.length ? medianOf(drops) : 1.35 * bodyHeight, monoBody: mono > 0.5 * all, words };
}
