// The headings of a document's parts and of the document as a whole: the
// heading a references list begins under and the heading it ends at, a line
// of a page's foot that is a heading and no note, a heading that comes back
// on page after page (a running head), and author lines under the title.
import { readsAsNames } from "../../shared/index.js";
import { looksLikeHeading, HEADING_WORDS_RE, REFERENCES_HEADING_RE, APPENDIX_RE } from "./words.js";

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
export function setOffBySpace(lines, i, lineStep) {
  const above = i > 0 ? lines[i - 1].y - lines[i].y : 0;
  const below = i < lines.length - 1 ? lines[i].y - lines[i + 1].y : 0;
  return above > 1.3 * lineStep || below > 1.3 * lineStep;
}

/**
 * Whether the line at `i` of a column's `lines` is the heading a references
 * list begins under: only the heading of a bibliography, standing as a
 * heading (a line of its own, set off by space or by larger or bold type), in
 * no table row (a table's header cell may read "References" too).
 * `pageLines`: all the lines of its page; `stats`: the document's
 * `bodyHeight` and `lineStep`.
 */
export function isReferencesHeadingLine(lines, i, pageLines, { bodyHeight, lineStep }) {
  const l = lines[i];
  return (
    REFERENCES_HEADING_RE.test(l.text.trim()) &&
    (l.height >= 1.1 * bodyHeight || l.bold || setOffBySpace(lines, i, lineStep)) &&
    !inTableRow(l, lines, pageLines)
  );
}

/** Whether a line's text is the references heading's (small type under it is the bibliography, not notes). */
export const readsAsReferencesHeading = (text) => REFERENCES_HEADING_RE.test(text.trim());

/**
 * Whether the line at `i` of a references list's `lines` (the heading not
 * among them) is a heading that ends the list: in type larger than the
 * entries' (`entryHeight`) and the body's, or an appendix or another stock
 * heading standing alone (first, or set off by space).
 */
export function endsListAsHeading(lines, i, entryHeight, { bodyHeight, lineStep }) {
  const l = lines[i];
  const text = l.text.trim();
  const block = { lines: 1, height: l.height };
  if (l.height >= 1.15 * bodyHeight && l.height > 1.1 * entryHeight && looksLikeHeading(text, block, bodyHeight)) return true;
  const stock = (APPENDIX_RE.test(text) || HEADING_WORDS_RE.test(text)) && looksLikeHeading(text) && !REFERENCES_HEADING_RE.test(text);
  return stock && (i === 0 || setOffBySpace(lines, i, lineStep));
}

/** Whether a line at a page's foot reads as a heading by its words (no note opens so). */
export const readsAsHeadingLine = (text) => looksLikeHeading(text);

/**
 * The document's headings (paragraphs styled "h2") that come back on three
 * pages or more: running heads, made body text, in place.
 */
export function demoteRunningHeadings(paras) {
  const headingCounts = new Map();
  for (const p of paras) if (p.style === "h2") headingCounts.set(p.text, (headingCounts.get(p.text) || 0) + 1);
  for (const p of paras) if (p.style === "h2" && headingCounts.get(p.text) >= 3) p.style = "";
}

/** The author lines under the title (at `at` among `paras`), in whatever type, made body text, in place: they are no headings. */
export function demoteAuthorLines(paras, at) {
  const titlePara = paras[at];
  for (const p of paras.slice(at + 1, at + 4)) {
    if (p.page !== titlePara.page || p.style !== "h2" || !readsAsNames(p.text, { loose: true })) break;
    p.style = "";
  }
}
