// Paragraph blocks of a column: its lines grouped by spacing, indent and type
// size, each table row, caption, heading line, contents entry and line of code
// standing as a block of its own.
//
//   in:  PdfLine[] of one column (or of a page, with `columnsOf` to cut it),
//        stats { bodyHeight, lineStep, monoBody, words } (any may be missing)
//   out: ParaBlock[] { text, height, lines, x0, xEnd (of its last line), line
//        (index of its first line), indented } and, as they apply, spaceAbove, endMark, float
//        ("table" | "caption"), code, contentsEntry, subheading, columnStart,
//        endsShort
import { medianOf, percentileOf, endsLikeSentence } from "../../shared/index.js";
import { joinLine, goesOnInAddress, continuesAddress } from "../addresses.js";
import { runOnDrops, columnLineStep, FEW_DROPS } from "../line-step.js";
import {
  tableRowIndexes,
  descriptionItemIndexes,
  listItemIndexes,
  itemRunIndexes,
  numberedListingIndexes,
  wrapsIntoContentsEntry,
  contentsListIndexes,
} from "./layout.js";
import { opensCaption, typeScale, endsParagraphShort, leavesRoomFor, rightEdgeOf } from "../paragraph-ends.js";
import { headingLines, headsParagraphBelow, opensNextSection, opensNumberedPart } from "../headings/index.js";
import { readsRightToLeft, mirrored, placedAsRead } from "./right-to-left.js";

const DEFAULT_HEIGHT = 12;

/**
 * Lines (already free of furniture) → paragraph blocks (`ParaBlock`: text,
 * height, lines, x0). `docStats` carries the document's `bodyHeight` and
 * `lineStep`, and its `words` (of `documentWords`) for a word broken by a
 * hyphen at a line's end; any may be missing.
 *
 * `columnsOf(lines, bodyHeight)`, when given, cuts a page's lines into its
 * columns, each with its own left margin, so a first-line indent is seen in
 * either column of a two-column page; a block that opens a column after the
 * first carries `columnStart`. Without it the lines are one column. A table
 * row is a block of its own and a caption starts one, both marked `float`
 * ("table" or "caption"); a heading in body type and a line of a contents
 * page stand alone; a line of code (in a monospaced font, where the body is
 * not: `docStats.monoBody` false) is a block of its own, so a listing is kept
 * line by line.
 */
export function paragraphBlocks(lines, docStats = {}, columnsOf = (all) => [all]) {
  if (!lines || !lines.length) return [];
  const stats = docStats || {};
  const bodyHeight = stats.bodyHeight || medianOf(lines.map((l) => l.height)) || DEFAULT_HEIGHT;

  // The step of this page's own running lines, where it has enough of them
  // (a double-spaced page keeps its paragraphs whole), in the page's own type
  // where most of its lines are set in another than the body's (a form in
  // larger type); else the tighter of the page's and the document's, so that
  // neither inflated decides, unless the page is set loose throughout
  // (`columnLineStep`).
  // A column set from right to left is read mirrored, its blocks given back their places.
  const read = columnsOf(lines, bodyHeight);
  const columns = read.map((column) => (readsRightToLeft(column) ? mirrored(column) : column));
  const pageHeight = medianOf(lines.map((l) => l.height));
  const runningHeight = Math.abs(pageHeight - bodyHeight) > 0.12 * bodyHeight ? pageHeight : bodyHeight;
  const runOn = [];
  const goesOn = [];
  for (const column of columns) runOnDrops(column, runningHeight, !stats.monoBody, runOn, goesOn);
  const drops = [];
  if (runOn.length < FEW_DROPS) {
    for (let i = 1; i < lines.length; i++) {
      const d = lines[i - 1].y - lines[i].y;
      if (d > 0 && d < 4 * bodyHeight) drops.push(d);
    }
  }
  const lineStep = columnLineStep({ runOn, goesOn, drops }, stats.lineStep, bodyHeight);

  const blocks = [];
  let offset = 0;
  columns.forEach((column, c) => {
    const from = blocks.length;
    const own = columnBlocks(column, bodyHeight, lineStep, !stats.monoBody, stats.words);
    for (const b of column === read[c] ? own : placedAsRead(own, read[c])) {
      b.line += offset;
      blocks.push(b);
    }
    if (c > 0 && blocks.length > from) blocks[from].columnStart = true;
    offset += column.length;
  });
  return blocks;
}

/** A chapter's opening word alone on its line, and the number under it ("CHAPTER" / "ONE"): one heading. */
const CHAPTER_WORD_RE = /^(?:chapter|part|appendix|book)$/i;
const NUMBER_WORD_RE =
  /^(?:\d{1,3}|[IVXLC]{1,6}|[A-Z]|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty)$/i;

/** The opening of a paragraph: a capital, a CJK character, a digit, a quote or a bracket. */
const OPENS_SENTENCE_RE = /^[\p{Lu}\p{Lo}\d\p{Pi}"'(（]/u;

/**
 * The opening of a bibliography's entry by author and year ("Marlow, A.
 * (1994).", "Penrose, J., & Dunmore, K. (2001)."): after an entry that opens
 * so and a sentence's end, it opens the next, hanging indent or none.
 */
const ENTRY_START_RE = /^\p{Lu}[\p{L}'’-]+,\s(?:\p{Lu}\.\s?)+(?:,?\s(?:&|and)?\s?\p{Lu}[\p{L}'’-]+,\s(?:\p{Lu}\.\s?)+)*\s?\(\d{4}[a-z]?\)/u;

/** A text that opens with a web address. */
const OPENS_URL_RE = /^(?:https?:\/\/|www\.)/i;

/** A line that ends in a colon introduces what follows: an indented line after it opens a paragraph (a list item). */
const INTRODUCES_RE = /:\s*$/;

/**
 * A line of Chinese text set in by about two characters from its column's
 * edge, under a line that starts at the edge: the first line of a paragraph,
 * whatever the line before ends with. Under a line set in as far or further
 * (a quotation set in as a whole, the hanging lines of a list item), it goes
 * on with that line.
 */
function opensWithChineseIndent(prev, line, leftMargin) {
  const h = line.height || DEFAULT_HEIGHT;
  const indent = (line.x0 - leftMargin) / h;
  return indent >= 1.6 && indent <= 2.4 && prev.x0 - leftMargin < 0.5 * h && /^[\u3400-\u9FFF\u201C\u300C\uFF08]/.test(line.text);
}

/**
 * A column's left margin: where most of its lines start, code lines (set in
 * a code font, or numbered as a listing) and the lines of floats set in from
 * the text's edge (table rows, captions) left out while any other line is
 * there: a listing or a table set in from the text runs longer than the prose
 * around it on many a page, and its indent is no margin.
 */
function textMargin(lines, codeLines, listing, rows, lineStep, bodyHeight) {
  const prose = [];
  const floats = [];
  for (let i = 0; i < lines.length; i++) {
    const l = lines[i];
    if ((codeLines && l.mono) || listing.has(i)) continue;
    (rows.has(i) || opensCaption(lines, i, lineStep) ? floats : prose).push(l.x0);
  }
  const edge = Math.min(...prose);
  for (const x of floats) if (x - edge <= 0.8 * bodyHeight) prose.push(x);
  return medianOf(prose.length ? prose : lines.map((l) => l.x0));
}

/**
 * A column's lines with the entries of its contents list (`contentsListIndexes`)
 * marked as those with leaders are (copies: the page's lines stay as read),
 * and the list's lines (no table's rows, though their page numbers stand apart).
 */
function withContentsEntries(lines, rightEdge, bodyHeight) {
  const { within, ends } = contentsListIndexes(lines, rightEdge, bodyHeight);
  if (!ends.size) return { lines, within };
  return { lines: lines.map((l, i) => (ends.has(i) && !l.contentsEntry ? { ...l, contentsEntry: true } : l)), within };
}

/** One column's lines → its paragraph blocks. */
function columnBlocks(read, bodyHeight, lineStep, codeLines, words) {
  const rightEdge = percentileOf(read.map((l) => l.xEnd), 0.9);
  const { lines, within } = withContentsEntries(read, rightEdge, bodyHeight);
  const rows = tableRowIndexes(lines, rightEdge);
  for (const i of within) rows.delete(i);
  const listing = numberedListingIndexes(lines);
  const leftMargin = textMargin(lines, codeLines, listing, rows, lineStep, bodyHeight);
  const items = descriptionItemIndexes(lines, leftMargin, bodyHeight);
  const listItems = listItemIndexes(lines);
  const itemRuns = itemRunIndexes(lines);
  const where = { leftMargin, rightEdge, edge: rightEdgeOf(lines, rightEdge, bodyHeight), bodyHeight, lineStep };
  const { alone, subheads, runIn, headGoesOn, boldHeads } = headingLines(lines, rows, where);

  const blocks = [];
  let cur = [lines[0]];
  let start = 0;
  let text = lines[0].text;
  let kind = rows.has(0) ? "table" : opensCaption(lines, 0, lineStep) ? "caption" : "";
  let spaceAbove = false;
  // The block opened as an item of a list (`itemRuns`): a line of it that stops short of the edge, by more
  // than the next line's first word, ends it, unless the next line hangs under the item's words.
  let inItem = itemRuns.has(0);
  // A line in a code font is code, but a web address set in one inside a
  // paragraph (a piece of it going on from the line before, or one that
  // opens a line at the column's edge, not set in as a display) is the
  // paragraph's.
  const opensAddressLine = (line) => !!line.mono && OPENS_URL_RE.test(line.text) && !/\s/.test(line.text) && Math.abs(line.x0 - leftMargin) <= 0.5 * bodyHeight;
  let inAddress = opensAddressLine(lines[0]);
  let codeAt = codeLines && !!lines[0].mono && !inAddress;
  let startsCode = codeAt;
  const close = () => {
    const t = text.trim();
    if (!t) return;
    // `line`: the index of its first line, so a side column can be put after the block it interrupts.
    const block = { text: t, height: medianOf(cur.map((l) => l.height)), lines: cur.length, x0: cur[0].x0, xEnd: cur[cur.length - 1].xEnd, line: start };
    // Set in from the column's edge (a first-line indent) or not: a block that opens a column unindented runs on.
    block.indented = cur[0].x0 - leftMargin > 0.8 * bodyHeight;
    if (spaceAbove) block.spaceAbove = true;
    const last = cur[cur.length - 1];
    if (last.endMark) block.endMark = last.endMark;
    // Its last line stops short of the column's right edge, or stands far in from the left (centred, set
    // right): a line that ends there, where a paragraph cut at the column's foot runs to the edge.
    if (rightEdge - last.xEnd >= 2 * bodyHeight || last.x0 - leftMargin > 4 * bodyHeight) block.endsShort = true;
    if (kind) block.float = kind;
    if (startsCode || listing.has(start)) block.code = true;
    if (cur[cur.length - 1].contentsEntry && (cur.length === 1 || (cur.length <= 3 && wrapsIntoContentsEntry(cur[cur.length - 2], cur[cur.length - 1])))) block.contentsEntry = true;
    if (subheads.has(cur[0]) && cur.every((_, k) => k === 0 || headGoesOn.has(start + k))) block.subheading = true;
    if (cur.every((l) => l.bold)) block.bold = true;
    if (runIn.has(start)) {
      // The run-in subheading is a heading block of its own, before its paragraph.
      const lead = cur[0].lead;
      blocks.push({ text: lead, height: cur[0].height, lines: 1, x0: cur[0].x0, line: start, indented: block.indented, subheading: true });
      block.text = t.slice(lead.length).trim();
      block.x0 = cur[0].x0;
    }
    blocks.push(block);
  };
  for (let i = 1; i < lines.length; i++) {
    const prev = lines[i - 1];
    const line = lines[i];
    const prevCode = codeAt;
    inAddress = !!line.mono && !/\s/.test(line.text) && (opensAddressLine(line) || continuesAddress(text, line.text));
    codeAt = codeLines && !!line.mono && !inAddress;
    const drop = prev.y - line.y;
    const taller = Math.max(line.height, prev.height);
    const caption = !rows.has(i) && opensCaption(lines, i, lineStep);
    const spaced = drop > 1.45 * lineStep * typeScale(prev, line, bodyHeight);
    const chapterNumber = CHAPTER_WORD_RE.test(prev.text) && NUMBER_WORD_RE.test(line.text) && drop > 0 && drop < 4 * prev.height;
    // A contents entry wrapped onto a second line is one entry, table row as its page number makes it.
    const entryGoesOn = wrapsIntoContentsEntry(prev, line);
    const breaks =
      !chapterNumber &&
      !entryGoesOn &&
      (spaced ||
      items.has(i) ||
      (listItems.has(i) && (endsLikeSentence(prev) || INTRODUCES_RE.test(prev.text))) ||
      itemRuns.has(i) ||
      (inItem && rightEdge - prev.xEnd >= 2 * bodyHeight && leavesRoomFor(prev, line, rightEdge) && line.x0 - cur[0].x0 < 0.5 * bodyHeight) ||
      drop < -bodyHeight ||
      (line.x0 - leftMargin > 0.8 * bodyHeight && (endsLikeSentence(prev) || INTRODUCES_RE.test(prev.text)) && !goesOnInAddress(prev.text, line.text)) ||
      opensWithChineseIndent(prev, line, leftMargin) ||
      (ENTRY_START_RE.test(line.text) && ENTRY_START_RE.test(text) && endsLikeSentence(prev)) ||
      (endsParagraphShort(prev, line, where) && Math.abs(line.x0 - leftMargin) <= 0.5 * bodyHeight && OPENS_SENTENCE_RE.test(line.text)) ||
      (taller > 1.25 * bodyHeight && Math.abs(line.height - prev.height) > 0.15 * taller) ||
      headsParagraphBelow(prev, line, where) ||
      opensNextSection(prev, line, where) ||
      opensNumberedPart(prev, line, where) ||
      boldHeads.has(i) ||
      rows.has(i) ||
      rows.has(i - 1) ||
      caption ||
      ((alone.has(i) || alone.has(i - 1)) && !headGoesOn.has(i)) ||
      runIn.has(i) ||
      !!line.contentsEntry ||
      !!prev.contentsEntry ||
      listing.has(i) ||
      listing.has(i - 1) ||
      codeAt ||
      prevCode);
    if (breaks) {
      close();
      cur = [line];
      start = i;
      text = line.text;
      kind = rows.has(i) ? "table" : caption ? "caption" : "";
      spaceAbove = spaced;
      inItem = itemRuns.has(i);
      startsCode = codeAt;
    } else {
      cur.push(line);
      text = joinLine(text, line.text, words);
    }
  }
  close();
  return blocks;
}
