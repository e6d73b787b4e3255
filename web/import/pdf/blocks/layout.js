// The layout of a typeset column beyond plain running text, line by line: the
// rows of a table, a numbered listing, contents entries, description items
// and list items. Small named tests that the paragraph rules (paragraphs.js)
// ask of a column's lines; its headings are the heading cues' (headings/).
import { SENTENCE_END_RE } from "../../shared/index.js";
import { CONTENTS_HEADING_RE } from "../headings/index.js";
import { tableRowIndexes } from "../cells.js";
import { itemNumber, dashMark } from "../list-marks.js";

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

/** A page number set apart at a line's end, a cell of its own: a contents entry's without leaders ("Mooring in a swell   9"). */
const endsInPageCell = (l) => !!l.cells && l.cells.length >= 2 && PAGE_NUMBER_END_RE.test(l.text);
const PAGE_NUMBER_END_RE = /\s\d{1,4}$/;

/**
 * Whether `prev` is the first line of a contents entry that wraps onto `line`
 * ("Appendix A Essential and useful other" / "programs under a Unix-alike
 * . . . 41", or without leaders, its page number set apart at the edge, "2
 * Shell commands for their" / "arguments   3"): no entry itself, in the
 * entry's type, right above it, not set further in, and not ending a
 * sentence (nor the list's heading, "Contents"). The two are one entry.
 */
export function wrapsIntoContentsEntry(prev, line) {
  if (prev.contentsEntry || endsInPageCell(prev) || SENTENCE_END_RE.test(prev.text) || CONTENTS_HEADING_RE.test(prev.text.trim())) return false;
  // Without leaders, the second line hangs under the entry's words (a table's next row starts where it does).
  if (!line.contentsEntry && !(endsInPageCell(line) && line.x0 - prev.x0 > 0.8 * line.height)) return false;
  const drop = prev.y - line.y;
  return Math.abs(prev.height - line.height) <= 0.1 * line.height && drop > 0 && drop < 1.6 * line.height && line.x0 >= prev.x0 - 1;
}

/** A page number ending a contents line, arabic or roman, after a space. */
const FOLIO_END_RE = /\s(?:\d{1,4}|[ivxlc]{1,7})$/i;

/**
 * The lines of a column's contents list: from its heading ("Contents"), or
 * from its first line with leaders where three lines or more have them, each
 * line that ends in a page number at the column's right edge (`rightEdge`)
 * or is marked by its leaders ends an entry, and up to two lines before it
 * that end no sentence are the entry's first lines ("…commands for their" /
 * "arguments 3"); the list ends at the first line that is neither, or is in
 * another type than its first entry. Entries set without leaders, or a part's entry in bold
 * without them, are entries so. → `{ within, ends }`: the indexes of the
 * list's lines, and of the lines that end an entry.
 */
export function contentsListIndexes(lines, rightEdge, bodyHeight) {
  const within = new Set();
  const ends = new Set();
  let start = lines.findIndex((l) => CONTENTS_HEADING_RE.test(l.text.trim()));
  if (start >= 0) start++;
  else {
    let leaders = 0;
    for (const l of lines) if (l.contentsEntry) leaders++;
    if (leaders < 3) return { within, ends };
    start = 0;
  }
  const endsEntry = (l) => !!l.contentsEntry || (FOLIO_END_RE.test(l.text) && Math.abs(rightEdge - l.xEnd) <= 0.5 * bodyHeight);
  while (start < lines.length && !endsEntry(lines[start])) start++;
  if (start >= lines.length) return { within, ends };
  const type = lines[start].height;
  let pending = [];
  for (let i = start; i < lines.length; i++) {
    const l = lines[i];
    if (Math.abs(l.height - type) > 0.15 * type && !l.contentsEntry) break;
    if (endsEntry(l)) {
      for (const k of pending) within.add(k);
      within.add(i);
      ends.add(i);
      pending = [];
    } else if (pending.length < 2 && !SENTENCE_END_RE.test(l.text)) pending.push(i);
    else break;
  }
  return { within, ends };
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

/** The lines an item's first line and the next item's may stand apart, its own lines between. */
const ITEM_REACH = 16;

/**
 * The lines of a column that open the items of a list set one under another,
 * whatever the line before them ends with: each opens with a list mark (a
 * number in brackets, a circled number, a dash or a bullet), and the next
 * mark opens a later line of the same column within a few lines ("(1) …" and
 * "(2) …", "— Placer … ;" and "— Connecter … ;"), or, for the last item, the
 * mark before it an earlier one. Marks running in a sentence ("包括：（1）…；
 * （2）…") do not open lines; a mark that opens one by chance has no next.
 */
export function itemRunIndexes(lines) {
  const marks = lines.map((l) => {
    const dash = dashMark(l.text);
    if (dash) return [null, dash];
    return ITEM_MARK_RE.test(l.text) ? itemNumber(l.text) : null;
  });
  const items = new Set();
  // A dash follows a dash; a number the number one less.
  const follows = (a, b) => a[1] === b[1] && (a[0] === null || b[0] === a[0] + 1);
  marks.forEach((m, i) => {
    if (!m) return;
    for (let k = i + 1; k < Math.min(lines.length, i + 1 + ITEM_REACH); k++) {
      if (!marks[k]) continue;
      if (follows(m, marks[k])) items.add(i).add(k);
      break;
    }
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
