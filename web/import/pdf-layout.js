// The layout of a typeset page beyond plain running text: its columns, the
// rows of a table, the captions of figures and tables, and a numbered heading
// set in the body's own type. Small named steps that the line-to-block rules
// (pdf-lines.js) and the article assembly (pdf-article.js) share.
import { NUMBERED_HEADING_RE, HEADING_WORDS_RE, looksLikeHeading } from "./headings.js";
import { SENTENCE_END_RE, endsLikeSentence } from "./text-join.js";

/**
 * A page's lines (in the content stream's order) cut into columns: a line
 * standing more than one body height above the line before it starts a new
 * one, since within a column every line comes below the last. A one-column
 * page is one column.
 */
export function splitColumns(lines, bodyHeight) {
  const columns = [];
  let cur = [];
  lines.forEach((l, i) => {
    if (i > 0 && l.y - lines[i - 1].y > bodyHeight && cur.length) {
      columns.push(cur);
      cur = [];
    }
    cur.push(l);
  });
  if (cur.length) columns.push(cur);
  return columns;
}

/**
 * Whether two lines with cells are rows of one table: each cell after the
 * first that both have starts, ends (but for the last) or is centred where
 * its neighbour's is (within 0.3 of the type height); a row may lack its last
 * cells. Two lines of justified prose with a wide word gap each hardly ever
 * line up so.
 */
function cellsAlign(a, b) {
  if (!a.cells || !b.cells) return false;
  const tol = 0.3 * Math.max(a.height, b.height);
  const n = Math.min(a.cells.length, b.cells.length);
  return a.cells.slice(0, n).every(([s, e], k) => {
    if (k === 0) return true;
    const [s2, e2] = b.cells[k];
    // Justified lines all end at the column's edge: a last cell's end says nothing.
    const endsAlign = k < n - 1 && Math.abs(e - e2) < tol;
    return Math.abs(s - s2) < tol || endsAlign || Math.abs(s + e - s2 - e2) / 2 < tol;
  });
}

/** The lines of a column that are table rows: lines of cells that line up with the row above or below. */
export function tableRowIndexes(lines) {
  const rows = new Set();
  for (let i = 1; i < lines.length; i++) {
    if (cellsAlign(lines[i - 1], lines[i])) rows.add(i - 1).add(i);
  }
  return rows;
}

/**
 * The opening of a caption: "Fig. 1." "Figure 2:" "Table 3:" "TABLE IV" (alone
 * on its line, as IEEE sets it), "图 1" "表 2".
 */
export const CAPTION_RE =
  /^(?:(?:Fig\.|FIG\.|Figure|FIGURE|Table|TABLE)\s*(?:\d{1,3}|[IVXLC]{1,6})(?:[.:：]|\s*$)|[图表]\s*\d{1,3}(?:[.:：\s]|$))/;

/** Whether `line` ends a paragraph, as the line before a new block: a sentence end, a gap, a change of type. */
function endsParagraph(prev, line, lineStep) {
  if (!prev) return true;
  return (
    endsLikeSentence(prev) ||
    prev.y - line.y > 1.2 * lineStep ||
    Math.abs(prev.height - line.height) > 0.1 * Math.max(prev.height, line.height)
  );
}

/** Whether the line at `i` opens a caption: its opening words, where a paragraph can start. */
export function opensCaption(lines, i, lineStep) {
  return CAPTION_RE.test(lines[i].text) && endsParagraph(lines[i - 1], lines[i], lineStep);
}

/**
 * Whether the line at `i` is a heading set at body size, with the paragraph
 * after it starting on the next line: a short line that is numbered and reads
 * like a heading, or is a stock heading word, standing where a paragraph can
 * start, followed by a line that starts a sentence ("A. Copies and Changes" /
 * "You may copy …", "1.1 密码更改" / "如果有旧密码…", "Abstract" / "The
 * purpose …"). `rightEdge` is the column's.
 */
export function isBodySizeHeadingLine(lines, i, { rightEdge, bodyHeight, lineStep }) {
  const l = lines[i];
  const text = l.text.trim();
  const stockWord = HEADING_WORDS_RE.test(text);
  if (!stockWord && (!NUMBERED_HEADING_RE.test(text) || SENTENCE_END_RE.test(text) || !looksLikeHeading(text))) return false;
  if (rightEdge - l.xEnd < 2 * bodyHeight) return false; // it runs to the column's edge: running text
  if (!endsParagraph(lines[i - 1], l, lineStep)) return false;
  const next = lines[i + 1];
  if (!next) return true;
  // A run of short numbered lines is a list, not a heading and its paragraph.
  if (NUMBERED_HEADING_RE.test(next.text) && rightEdge - next.xEnd >= 2 * bodyHeight) return false;
  return SENTENCE_START_RE.test(next.text);
}

/**
 * A section number (arabic, with dots) set tight against Chinese words, as
 * Chinese manuals number their headings ("2.4文件", "3选项").
 */
export const TIGHT_CJK_NUMBER_RE = /^\d{1,2}(?:\.\d{1,2}){0,3}(?=[\u3400-\u9FFF])/;

/**
 * Whether a one-line block is a heading numbered tight against Chinese words:
 * short, without sentence punctuation, and set apart from the text by larger
 * type or by space above it ("3个月后…" running on in the text is neither).
 */
export function isTightNumberedHeading(block, bodyHeight) {
  const t = block.text.trim();
  if (block.lines !== 1 || t.length > 30 || !TIGHT_CJK_NUMBER_RE.test(t) || /[。！？!?；;，,:：、]/.test(t)) return false;
  return block.height >= 1.1 * bodyHeight || !!block.spaceAbove;
}

/**
 * A description-list item: a term (a path, an option such as "-v,
 * --verbose", a word) and a full-width colon, then its description.
 */
const ITEM_TERM_RE = /^[^\s：。！？；，][^：。！？；]{0,39}：\S/;

/**
 * The lines of a column that open description-list items: each starts at the
 * column's edge with a term and a full-width colon, and a line next to it (or
 * the item before, across one wrapped line) does the same. Each item is a
 * paragraph of its own.
 */
export function descriptionItemIndexes(lines, leftMargin, bodyHeight) {
  const opens = lines.map((l) => Math.abs(l.x0 - leftMargin) <= 0.5 * bodyHeight && ITEM_TERM_RE.test(l.text));
  const items = new Set();
  opens.forEach((o, i) => {
    if (o && (opens[i - 1] || opens[i + 1] || opens[i - 2] || opens[i + 2])) items.add(i);
  });
  return items;
}

/**
 * Whether the line at `i` is a subheading on a line of its own (set in bold,
 * which the text layer does not tell): space above it, a few words that stop
 * short of the column's edge without a sentence end, and the paragraph it
 * heads starting on the very next line ("Nitrite determination" / "Nitrite
 * was measured …").
 */
export function isSubheadingLine(lines, i, { rightEdge, bodyHeight, lineStep }) {
  const l = lines[i];
  const prev = lines[i - 1];
  const next = lines[i + 1];
  if (!prev || !next || l.cells || l.contentsEntry) return false;
  const text = l.text.trim();
  // Space above (even a little: the other tests are strict), none below.
  if (prev.y - l.y <= 1.3 * lineStep || l.y - next.y > 1.3 * lineStep || l.y - next.y <= 0) return false;
  if (rightEdge - l.xEnd < 4 * bodyHeight || Math.abs(l.height - next.height) > 0.15 * next.height) return false;
  if (text.split(/\s+/).length > 10 || /[.,;:!?。，；：！？]$/.test(text) || !/^[\p{Lu}\p{Lo}]/u.test(text)) return false;
  // The next line runs on as a paragraph does: to the edge, opening a sentence.
  return rightEdge - next.xEnd < 2 * bodyHeight && SENTENCE_START_RE.test(next.text) && /[A-Za-z]{2}|[\u3400-\u9FFF]{2}/.test(text);
}

/** The start of a sentence or of a list item: a capital, a CJK character, a quote or an opening bracket, "c)", "2.". */
const SENTENCE_START_RE = /^(?:[\p{Lu}\p{Lo}\p{Pi}\p{Pf}"'(（]|[a-z\d]{1,2}[.)]\s)/u;
