// Where a document's references list begins and where it ends. It begins at a
// line that is only the heading of a bibliography and stands as a heading: a
// line of its own, set off by space or by larger or bold type, in no table row (a
// table's header cell may read "References" too). It ends where its lines
// stop looking like entries: at a heading in larger type, at an appendix or
// another stock heading set off by space, or at a paragraph of prose.
import { looksLikeHeading, HEADING_WORDS_RE, medianOf, percentileOf } from "../../shared/index.js";

export const REFERENCES_HEADING_RE = /^(?:references|bibliography|works cited|literature cited|参考文献)$/i;

/**
 * Whether a line stands in a table row: it has cells of its own, or another
 * line of the page stands on its baseline within the reach of its column
 * (the next cell of the row, drawn after the cell's own lines). A line of the
 * column beside it on a two-column page is out of that reach.
 */
function inTableRow(line, column, pageLines) {
  if (line.cells) return true;
  let left = Infinity;
  let right = -Infinity;
  for (const l of column) {
    left = Math.min(left, l.x0);
    right = Math.max(right, l.xEnd);
  }
  const near = Math.max(1.5, 0.45 * line.height);
  return pageLines.some((l) => l !== line && Math.abs(l.y - line.y) <= near && l.x0 < right && l.xEnd > left);
}

/** Whether the line at `i` of a column is set off from the lines around it by space (1.3 line steps). */
function setOffBySpace(lines, i, lineStep) {
  const above = i > 0 ? lines[i - 1].y - lines[i].y : 0;
  const below = i < lines.length - 1 ? lines[i].y - lines[i + 1].y : 0;
  return above > 1.3 * lineStep || below > 1.3 * lineStep;
}

/**
 * The index of the references heading among a column's `lines`, or -1.
 * `pageLines`: all the lines of its page; `stats`: the document's
 * `bodyHeight` and `lineStep`.
 */
export function referencesHeadingAt(lines, pageLines, { bodyHeight, lineStep }) {
  return lines.findIndex(
    (l, i) =>
      REFERENCES_HEADING_RE.test(l.text.trim()) &&
      (l.height >= 1.1 * bodyHeight || l.bold || setOffBySpace(lines, i, lineStep)) &&
      !inTableRow(l, lines, pageLines),
  );
}

/** An appendix's heading: "Appendix", "Appendix B: The survey form", "附录", "附录A 调查表". */
const APPENDIX_RE = /^(?:appendix|appendices|附\s*录)(?![a-z])/i;

/** A year, as entries cite one; a number or a bracketed number opening an entry. */
const YEAR_RE = /\b(?:1[5-9]|20)\d\d[a-z]?\b/;
const ENTRY_MARK_RE = /^(?:\[\d{1,4}\]|\d{1,4}\.\s)/;

/**
 * Whether the lines from `i` on are a paragraph of prose: it opens set off
 * by space or set in (a first-line indent, where an entry's own lines hang or
 * run flush), then runs four lines or more at the line step in the body's
 * type, each but the last to the list's right edge, flush under each other,
 * with no year in them and no entry's number before them.
 */
function opensProse(lines, i, rightEdge, { bodyHeight, lineStep }) {
  const first = lines[i];
  const next = lines[i + 1];
  if (!next || !(first.x0 - next.x0 > 0.8 * bodyHeight || lines[i - 1].y - first.y > 1.3 * lineStep)) return false;
  const body = (l) => Math.abs(l.height - bodyHeight) <= 0.1 * bodyHeight;
  const para = [first];
  for (let k = i + 1; k < lines.length; k++) {
    const drop = lines[k - 1].y - lines[k].y;
    if (drop <= 0 || drop > 1.3 * lineStep || Math.abs(lines[k].x0 - next.x0) > 0.3 * bodyHeight) break;
    para.push(lines[k]);
  }
  if (para.length < 4 || !para.every(body)) return false;
  if (para.slice(0, -1).some((l) => rightEdge - l.xEnd > bodyHeight)) return false;
  const text = para.map((l) => l.text).join(" ");
  return !YEAR_RE.test(text) && !ENTRY_MARK_RE.test(first.text);
}

/**
 * The index of the first of a references list's `lines` (a column's, the
 * heading not among them) that ends the list, or -1: a heading in type larger
 * than the entries' and the body's, an appendix or another stock heading
 * standing alone, or a paragraph of prose (`opensProse`).
 */
export function referencesEndAt(lines, stats) {
  if (!lines.length) return -1;
  const { bodyHeight, lineStep } = stats;
  const entryHeight = medianOf(lines.map((l) => l.height));
  const rightEdge = percentileOf(lines.map((l) => l.xEnd), 0.9);
  return lines.findIndex((l, i) => {
    const text = l.text.trim();
    const block = { lines: 1, height: l.height };
    if (l.height >= 1.15 * bodyHeight && l.height > 1.1 * entryHeight && looksLikeHeading(text, block, bodyHeight)) return true;
    const stock = (APPENDIX_RE.test(text) || HEADING_WORDS_RE.test(text)) && looksLikeHeading(text) && !REFERENCES_HEADING_RE.test(text);
    if (stock && (i === 0 || setOffBySpace(lines, i, lineStep))) return true;
    return i > 0 && opensProse(lines, i, rightEdge, stats);
  });
}
