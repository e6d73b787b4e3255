// The layout of a typeset column beyond plain running text, line by line: the
// rows of a table, a numbered listing, the captions of figures and tables,
// headings set in the body's own type or a size larger, run-in and
// letter-spaced heads, contents entries, description items and list items.
// Small named tests that the paragraph rules (paragraphs.js) and the blocks'
// kinds (index.js) ask of a column's lines.
import { NUMBERED_HEADING_RE, HEADING_WORDS_RE, TWO_LETTERS_RE, looksLikeHeading, SENTENCE_END_RE, endsLikeSentence, CLAUSE_END_RE } from "../../shared/index.js";
import { tableRowIndexes } from "../cells.js";

export { tableRowIndexes };

/** A listing line's own number at its start, then the code: "2048 \\def\\AMCotextGoto{}". */
const LINE_NUMBER_RE = /^(\d{1,5})\s/;

/**
 * The lines of a column that are lines of a numbered listing: three lines or
 * more in a row, each opening with its number, one more than the line
 * before's, at the same place; and after them, a line that opens with the
 * next number at that place, with prose between (a documented source goes on
 * a line or two at a time between its comments). Each is a line of code,
 * kept as set.
 */
export function numberedListingIndexes(lines) {
  const listing = new Set();
  const numberOf = (l) => {
    const m = LINE_NUMBER_RE.exec(l.text);
    return m ? Number(m[1]) : NaN;
  };
  let from = 0;
  for (let i = 1; i <= lines.length; i++) {
    const follows =
      i < lines.length && numberOf(lines[i]) === numberOf(lines[i - 1]) + 1 && Math.abs(lines[i].x0 - lines[i - 1].x0) < 1;
    if (follows) continue;
    if (i - from >= 3) for (let k = from; k < i; k++) listing.add(k);
    from = i;
  }
  if (!listing.size) return listing;
  let last = null;
  for (let i = 0; i < lines.length; i++) {
    if (listing.has(i)) last = lines[i];
    else if (last && numberOf(lines[i]) === numberOf(last) + 1 && Math.abs(lines[i].x0 - last.x0) < 1) {
      listing.add(i);
      last = lines[i];
    }
  }
  return listing;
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
  // A run of short lines numbered alike is a list, not a heading and its
  // paragraph; a section's number over a list item's letter is a heading over its list.
  if (NUMBERED_HEADING_RE.test(next.text) && numbering(next.text) === numbering(text) && rightEdge - next.xEnd >= 2 * bodyHeight) return false;
  // Chinese text has no capitals: its sentence may open with a command's name in lower case ("lexgrog 是…").
  return SENTENCE_START_RE.test(next.text) || OPENS_CHINESE_RE.test(next.text);
}

/** A line whose first words are Chinese, or a Latin word or two before them. */
const OPENS_CHINESE_RE = /^[^\u3400-\u9FFF]{0,16}[\u3400-\u9FFF]/;

/**
 * How a line is numbered, as a kind: "1.2" and "3.4" are alike ("9.9"), as
 * are "A." and "B)", "1." and "2、"; "6.3.1" and "A." are not.
 */
function numbering(text) {
  const m = /^(?:\d{1,2}(?:\.\d{1,2})*|[IVXLC]{2,6}|[A-Za-z]|[一二三四五六七八九十]{1,3}|[（(][一二三四五六七八九十]{1,3}[）)]|第[一二三四五六七八九十百零〇\d]+)/.exec(text);
  return m ? m[0].replace(/\d{1,2}/g, "9").replace(/^[A-Za-z]$/, "a").replace(/[一二三四五六七八九十]+/g, "十") : "";
}

/**
 * Whether `prev` is a heading set a size larger than the body over `line`, the
 * first line of its paragraph ("1 INTRODUCTION" in 10.9 over a body of 9,
 * "Materials and Methods" over "Selection of the Subjects"): at least 1.15
 * times the body's type and more than 15 % taller than the line, reading like
 * a heading in that type, and stopping short of the column's edge as running
 * text does not (a line with one tall sign in it runs to the edge).
 */
export function headsParagraphBelow(prev, line, { rightEdge, bodyHeight }) {
  if (prev.height < 1.15 * bodyHeight || prev.height - line.height <= 0.15 * prev.height) return false;
  if (rightEdge - prev.xEnd < 2 * bodyHeight) return false;
  return looksLikeHeading(prev.text, { lines: 1, height: prev.height }, bodyHeight);
}

/** A section's number, with or without a stop after it, then a word: "2 Readings", "2.1. Monthly means". */
export const SECTION_NUMBER_RE = /^(\d{1,2}(?:\.\d{1,2}){0,3})\.?\s+\p{L}/u;

/**
 * Whether `line` opens the section numbered next after `prev`'s, a short
 * line that stops before the column's edge: "2 Readings" over "2.1 Monthly
 * means" (its first subsection), "2.1 …" over "2.2 …" (the next at its level), set
 * in one type larger than the body's with no space between. Two headings,
 * not one wrapped over two lines. (Short numbered lines in the body's type
 * are a list's items.)
 */
export function opensNextSection(prev, line, { rightEdge, bodyHeight }) {
  const a = SECTION_NUMBER_RE.exec(prev.text);
  const b = a && SECTION_NUMBER_RE.exec(line.text);
  if (!b || rightEdge - prev.xEnd < 2 * bodyHeight || Math.min(prev.height, line.height) < 1.1 * bodyHeight) return false;
  const parts = a[1].split(".");
  parts.push(String(Number(parts.pop()) + 1));
  // "1." over "2." is as likely a list's items.
  return b[1] === `${a[1]}.1` || (parts.length > 1 && b[1] === parts.join("."));
}

/**
 * Whether `prev` is the first line of a contents entry that wraps onto `line`
 * ("Appendix A Essential and useful other" / "programs under a Unix-alike
 * . . . 41"): no entry itself, in the entry's type, right above it, not set
 * further in, and not ending a sentence. The two are one entry.
 */
export function wrapsIntoContentsEntry(prev, line) {
  if (prev.contentsEntry || !line.contentsEntry || SENTENCE_END_RE.test(prev.text)) return false;
  const drop = prev.y - line.y;
  return Math.abs(prev.height - line.height) <= 0.1 * line.height && drop > 0 && drop < 1.6 * line.height && line.x0 >= prev.x0 - 1;
}

/**
 * A section number (arabic, with dots) set tight against the words of its
 * heading, as Chinese manuals number theirs ("2.4文件", "3选项") and others
 * copy it ("2.4Файлы", "1파일"): a word of Latin letters must open with a
 * capital and go on in small letters, so "3D", "2nd" and "5GHz" stay words.
 */
export const TIGHT_NUMBER_RE = /^\d{1,2}(?:\.\d{1,2}){0,3}(?=\p{Lu}\p{M}*\p{Ll}|(?![A-Za-z])\p{L})/u;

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

/**
 * A list item's number and its form: "2." → [2, "."], "(b)" → [2, "()"],
 * "（3）" → [3, "（）"], "②" → [2, "①"]; null for a text that opens with none.
 */
export function itemNumber(text) {
  const circled = circledNumber(text);
  if (circled) return circled;
  const m = /^(?:(\d{1,2})([.)])\s|([a-z])([.)])\s|([(（])(\d{1,2}|[a-z])([)）]))/.exec(text);
  if (!m) return null;
  if (m[1]) return [Number(m[1]), m[2]];
  if (m[3]) return [m[3].charCodeAt(0) - 96, `a${m[4]}`];
  const n = /\d/.test(m[6]) ? Number(m[6]) : m[6].charCodeAt(0) - 96;
  return [n, m[5] + m[7]];
}

/** The first of each run of circled, bracketed and dingbat numbers: ①, ⑴, ❶. */
const CIRCLED_FIRSTS = [0x2460, 0x2474, 0x2776];
const CIRCLED_COUNTS = [20, 20, 10];

/** A text opening with a circled, bracketed or dingbat number → [its value, the run's first], else null. */
function circledNumber(text) {
  const c = text.charCodeAt(0);
  for (let k = 0; k < CIRCLED_FIRSTS.length; k++) {
    const n = c - CIRCLED_FIRSTS[k];
    if (n >= 0 && n < CIRCLED_COUNTS[k]) return [n + 1, String.fromCharCode(CIRCLED_FIRSTS[k])];
  }
  return null;
}

/** A line opening with a number in brackets ("（1）", "(2)") or a circled one ("③"), then its words. */
const ITEM_MARK_RE = /^(?:[(（]\d{1,2}[)）]|[\u2460-\u2487\u2776-\u277F])\s*\S/;

/**
 * The lines of a column that open list items set one under another: each
 * opens with a number in brackets or a circled one, then its words, and a
 * line of the same column opens with the same mark numbered one less or one
 * more ("（1）…；" and "（2）…；", "①" and "②"). Where the line before ends
 * a sentence or introduces the list ("…以下几点："), each is a paragraph of
 * its own, even after a line that runs to the column's edge. The items of a
 * list run into its sentence ("包括：（1）…；（2）…") seldom both open a line.
 */
export function listItemIndexes(lines) {
  const marks = lines.map((l) => (ITEM_MARK_RE.test(l.text) ? itemNumber(l.text) : null));
  const items = new Set();
  const seen = new Set(marks.filter(Boolean).map(([n, form]) => `${form}${n}`));
  marks.forEach((m, i) => {
    if (m && (seen.has(`${m[1]}${m[0] - 1}`) || seen.has(`${m[1]}${m[0] + 1}`))) items.add(i);
  });
  return items;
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
 * How a column's lines meet its right edge (`rightEdge`, where most lines
 * end): `filled` when three lines or more run to it (within a type height),
 * so that it is an edge the text is set to; `justified` when most of those
 * end right on it (within 0.3 of a type height), as a justified paragraph's
 * lines all do but its last, and a ragged one's do not.
 */
export function rightEdgeOf(lines, rightEdge, bodyHeight) {
  let near = 0;
  let on = 0;
  for (const l of lines) {
    const d = Math.abs(rightEdge - l.xEnd);
    if (d <= bodyHeight) near++;
    if (d <= 0.3 * bodyHeight) on++;
  }
  return { filled: near >= 3, justified: on >= 3 && on >= 0.75 * near };
}

/**
 * Whether `prev` is the last line of a paragraph, `line` opening the next:
 * it ends a sentence and leaves room at the column's right edge for the
 * first word of `line` (one character of CJK text), which neither a justified
 * nor a ragged line inside a paragraph does, the word would have been set
 * there; in a justified column it stops short of the edge at all (by half a
 * type height). Word processors set paragraphs at the step of their lines,
 * without a first-line indent: this is what tells them apart. `where`: the
 * column's `rightEdge`, `edge` (`rightEdgeOf`) and `bodyHeight`.
 */
export function endsParagraphShort(prev, line, { rightEdge, edge, bodyHeight }) {
  if (!edge || !edge.filled || !endsLikeSentence(prev)) return false;
  const room = rightEdge - prev.xEnd;
  if (edge.justified && room > 0.5 * bodyHeight) return true;
  const text = line.text.trim();
  const h = line.height;
  const word = CJK_CHAR_RE.test(text[0]) ? h : (/^\S+/.exec(text) || [""])[0].length * ((line.xEnd - line.x0) / Math.max(1, text.length));
  return room > word + 0.3 * h;
}

/**
 * Whether the line at `i` is a subheading on a line of its own (set in bold,
 * which the text layer does not tell): space above it (or the paragraph
 * under it set in by a first-line indent, or the last line of a paragraph
 * above it, `endsParagraphShort`), a few words that stop
 * short of the column's edge without a sentence end, and the paragraph it
 * heads starting on the very next line ("Nitrite determination" / "Nitrite
 * was measured …").
 */
export function isSubheadingLine(lines, i, where) {
  const { rightEdge, bodyHeight, lineStep } = where;
  const l = lines[i];
  const prev = lines[i - 1];
  const next = lines[i + 1];
  if (!next || l.cells || l.contentsEntry) return false;
  const text = l.text.trim();
  // Space above (even a little: the other tests are strict), or, first in its
  // column or after a sentence's end, a first-line indent under it; no space below.
  const spaceAbove = !!prev && prev.y - l.y > 1.3 * lineStep;
  const indent = next.x0 - l.x0;
  const indentBelow = (!prev || endsLikeSentence(prev)) && indent > 0.8 * bodyHeight && indent < 4 * bodyHeight;
  const afterLastLine = !!prev && endsParagraphShort(prev, l, where);
  if (!(spaceAbove || indentBelow || afterLastLine) || l.y - next.y > 1.3 * lineStep || l.y - next.y <= 0) return false;
  if (rightEdge - l.xEnd < 4 * bodyHeight || Math.abs(l.height - next.height) > 0.15 * next.height) return false;
  if (text.split(/\s+/).length > 10 || CLAUSE_END_RE.test(text) || !/^[\p{Lu}\p{Lo}]/u.test(text)) return false;
  // The next line runs on as a paragraph does: to the edge, opening a sentence.
  return rightEdge - next.xEnd < 2 * bodyHeight && SENTENCE_START_RE.test(next.text) && TWO_LETTERS_RE.test(text);
}

/** The start of a sentence or of a list item: a capital, a CJK character, a quote or an opening bracket, "c)", "в)", "2.". */
const SENTENCE_START_RE = /^(?:[\p{Lu}\p{Lo}\p{Pi}\p{Pf}"'(（]|[\p{Ll}\d]{1,2}[.)]\s)/u;

/**
 * Whether a line's opening words in another font (`lead`, see
 * `pdfItemsToLines`) are a run-in subheading: a few words that read like a
 * heading, not a label that introduces the rest ("Keywords:"), followed by the
 * start of a sentence. A caption's opening ("Fig. 1.") and a table row are not.
 */
export function isRunInHeading(line) {
  const lead = line.lead;
  if (!lead || line.cells || CAPTION_RE.test(line.text)) return false;
  if (lead.split(" ").length > 10 || /[:;,：；，、]$/.test(lead) || !/^[\p{Lu}\p{Lo}\d]/u.test(lead)) return false;
  if (!TWO_LETTERS_RE.test(lead)) return false;
  const rest = line.text.slice(lead.length).trim();
  // Latin words set in their own font beside Chinese text are one script's font, not a head.
  if (CJK_CHAR_RE.test(lead[lead.length - 1]) !== CJK_CHAR_RE.test(rest[0])) return false;
  return RUN_IN_NEXT_RE.test(rest);
}

/** What follows a run-in head: a sentence opening with a capital or a CJK character, perhaps quoted. */
const RUN_IN_NEXT_RE = /^[\p{Pi}\p{Pf}"'(（]?[\p{Lu}\p{Lo}]/u;

/** A CJK character, kana among them ("Auto Multiple Choice はフリー…" is one script's font beside another's). */
const CJK_CHAR_RE = /[\u3040-\u30FF\u3400-\u9FFF\u3000-\u303F\uFF00-\uFF60]/;

/**
 * A display head set letter-spaced on a line of its own ("a r t i c l e  i n f o"):
 * letter spacing is for heads, never for running text.
 */
export function isDisplayHeadLine(line) {
  return !!line.letterSpaced && line.text.split(" ").length <= 4;
}

/**
 * The lines of a column that open or close a heading set in bold in the
 * body's type (one to three lines in a row, all `bold`, in one type, that
 * read like a heading, their bold taken for larger type): the heading's first
 * line, where it stands where a paragraph can start (first in its column or
 * after a sentence's end), and the line after its last, which stops short of
 * the column's edge as a heading's does and is followed by a line not in
 * bold, where the text under it is not set in as a whole (a description
 * under its term). Without space or indent about it, only its bold sets it
 * apart.
 */
export function boldHeadingBreaks(lines, { rightEdge, bodyHeight }) {
  const breaks = new Set();
  let first = 0;
  while (first < lines.length) {
    if (!lines[first].bold) {
      first++;
      continue;
    }
    let end = first + 1;
    while (end < lines.length && lines[end].bold) end++;
    const run = lines.slice(first, end);
    const before = lines[first - 1];
    const last = run[run.length - 1];
    // A term in bold over its description set in under it is a description list's.
    const setIn = (l) => !l || l.x0 - run[0].x0 > 0.8 * bodyHeight;
    const heading =
      end < lines.length &&
      !(setIn(lines[end]) && setIn(lines[end + 1])) &&
      run.length <= 3 &&
      run.every((l) => Math.abs(l.height - run[0].height) <= 0.1 * run[0].height) &&
      (!before || endsLikeSentence(before)) &&
      rightEdge - last.xEnd >= 2 * bodyHeight &&
      looksLikeHeading(run.map((l) => l.text).join(" "), { lines: run.length, height: Math.max(run[0].height, 1.15 * bodyHeight) }, bodyHeight);
    if (heading) breaks.add(first).add(end);
    first = end;
  }
  return breaks;
}
