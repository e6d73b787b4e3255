// Headings among a column's paragraph blocks: a block is a heading by its
// words and type, a subheading the line cues found (lines.js), a heading
// numbered tight against its words, or a heading set in bold over running
// text; never a table row, a contents entry or an item of a numbered list.
import { endsLikeSentence } from "../../shared/index.js";
import { itemNumber } from "../list-marks.js";
import { NUMBERED_HEADING_RE, HEADING_WORDS_RE, looksLikeHeading, SECTION_NUMBER_RE, TIGHT_NUMBER_RE, INTRODUCES_RE } from "./words.js";

/**
 * Whether a one-line block is a heading numbered tight against its words:
 * short, without sentence punctuation, and set apart from the text by larger
 * type or by space above it ("3个月后…" running on in the text is neither).
 */
export function isTightNumberedHeading(block, bodyHeight) {
  const t = block.text.trim();
  if (block.lines !== 1 || t.length > 30 || !TIGHT_NUMBER_RE.test(t) || /[。！？!?；;，,:：、]/.test(t)) return false;
  return block.height >= 1.1 * bodyHeight || !!block.spaceAbove;
}

/** A code of a drawing's labels: a pin, a part, a terminal ("IN1", "GND", "A2"). */
const CODE_WORD_RE = /^[A-Z0-9]{1,4}$/;

/**
 * Whether a text is a row of a drawing's labels (a circuit's pins, "IN1 GND
 * A2"): three codes or more, one of them letters and digits together. A
 * code alone beside such a row is one of its labels too.
 */
function readsAsLabels(text) {
  const words = text.split(" ");
  return words.length >= 3 && words.every((w) => CODE_WORD_RE.test(w)) && words.some((w) => /[A-Z]\d|\d[A-Z]/.test(w));
}

/**
 * Whether the block at `k` is a heading: a subheading the paragraph rules
 * found, or a block that reads like a heading by its words and type. A table
 * row, a contents entry, a drawing's labels and an item of a numbered list
 * are none, whatever their numbers or type; nor is a line in larger type set in from the text's edge
 * right after a line that introduces what follows ("… in three sizes:"): a
 * sample on display. `pageTop`: the text's edges `{ left, right }` where
 * the block opens its page's text (a title set over the page, `titlesPage`).
 */
export function isHeadingBlock(blocks, k, bodyHeight, pageTop = null) {
  const b = blocks[k];
  if (b.contentsEntry || b.float === "table") return false;
  if (readsAsLabels(b.text) || (CODE_WORD_RE.test(b.text) && [blocks[k - 1], blocks[k + 1]].some((o) => o && readsAsLabels(o.text)))) return false;
  if (b.subheading) return true;
  if (
    !looksLikeHeading(b.text, b, bodyHeight) &&
    !isTightNumberedHeading(b, bodyHeight) &&
    !headsInBold(blocks, k, bodyHeight) &&
    !(pageTop && titlesPage(b, bodyHeight, pageTop))
  )
    return false;
  if (isListItem(blocks, k, bodyHeight)) return false;
  const prev = blocks[k - 1];
  const plain = !NUMBERED_HEADING_RE.test(b.text) && !SECTION_NUMBER_RE.test(b.text) && !HEADING_WORDS_RE.test(b.text);
  return !(plain && b.indented && prev && !prev.float && INTRODUCES_RE.test(prev.text));
}

/**
 * Whether the block at `k`, set wholly in bold, is a heading: it reads like
 * one, its bold taken for larger type, and running text follows it on its
 * page (a paragraph of two lines or more, or a sentence, not in bold), not
 * set further right than that text starts. A table's bold head cells, a
 * contents page's bold entries and a running head left on a page have none
 * under them.
 */
function headsInBold(blocks, k, bodyHeight) {
  const b = blocks[k];
  const next = blocks[k + 1];
  if (!b.bold || !next || next.page !== b.page || next.bold || next.float || next.code || next.contentsEntry) return false;
  if ((next.lines < 2 && !endsLikeSentence(next)) || b.x0 - next.x0 > 0.8 * bodyHeight) return false;
  return looksLikeHeading(b.text, { lines: b.lines, height: Math.max(b.height, 1.15 * bodyHeight) }, bodyHeight);
}

/**
 * Whether a block opening its page's text is a title set over the page ("附件一
 * 港口潮汐记录表" over an appendix's form): one line that reads like a heading,
 * centred on the text's edges (`edges`), in bold or in type a little larger
 * than the body's, taken for a heading's larger type. A paragraph going on
 * from the page before is set at the text's edge, in its type; a running head
 * stands at an edge.
 */
function titlesPage(b, bodyHeight, edges) {
  if (b.lines !== 1 || b.float || (!b.bold && b.height < 1.05 * bodyHeight)) return false;
  const middle = (edges.left + edges.right) / 2;
  if (b.x0 - edges.left <= 2 * bodyHeight || Math.abs((b.x0 + b.xEnd) / 2 - middle) > bodyHeight) return false;
  return looksLikeHeading(b.text, { lines: 1, height: Math.max(b.height, 1.15 * bodyHeight) }, bodyHeight);
}

/** The end of an item that reads as a sentence (a head's "(Deleted)" does not). */
const ITEM_END_RE = /[.。!！?？;；]$/;

/**
 * Whether the block at `k` is an item of a numbered list in the body's type:
 * the block before or after it is numbered the same way, one less or one
 * more ("1. Wipe the glass." / "2. Read the scale."), and the item ends as a
 * sentence does or the list's lead-in before its first item ends in a colon
 * ("To read a gauge:"). Numbered headings have running text between them,
 * and the heads of an empty section and the next ("2. (Deleted)" / "3.
 * Access to images") neither end so nor follow a lead-in.
 */
function isListItem(blocks, k, bodyHeight) {
  const b = blocks[k];
  const own = itemNumber(b.text);
  if (!own || b.height >= 1.15 * bodyHeight) return false;
  const follows = (i, step) => {
    const other = blocks[i];
    const n = other && other.page === b.page ? itemNumber(other.text) : null;
    return !!n && n[1] === own[1] && n[0] === own[0] + step && Math.abs(other.height - b.height) <= 0.1 * bodyHeight;
  };
  if (!follows(k - 1, -1) && !follows(k + 1, 1)) return false;
  if (ITEM_END_RE.test(b.text)) return true;
  let first = k;
  while (first > 0 && follows(first - 1, first - 1 - k)) first--;
  const leadIn = blocks[first - 1];
  return !!leadIn && INTRODUCES_RE.test(leadIn.text);
}
