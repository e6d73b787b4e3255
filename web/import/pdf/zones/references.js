// Where a document's references list begins and where it ends. It begins at a
// line that is only the heading of a bibliography and stands as a heading: a
// line of its own, set off by space or by larger or bold type, in no table row (a
// table's header cell may read "References" too); without such a heading, at
// a run of lines each opened by the next number in brackets ("[4] …", "[5]
// …", "[6] …"), wherever it stands. It ends where its lines
// stop looking like entries: at a heading in larger type, at an appendix or
// another stock heading set off by space, or at a paragraph of prose.
import { medianOf, percentileOf } from "../../shared/index.js";
import { isReferencesHeadingLine, endsListAsHeading, REFERENCES_HEADING_RE } from "../headings/index.js";

export { REFERENCES_HEADING_RE };

/**
 * The index of the references heading among a column's `lines`, or -1.
 * `pageLines`: all the lines of its page; `stats`: the document's
 * `bodyHeight` and `lineStep`.
 */
export function referencesHeadingAt(lines, pageLines, { bodyHeight, lineStep }) {
  return lines.findIndex((l, i) => isReferencesHeadingLine(lines, i, pageLines, { bodyHeight, lineStep }));
}

/** An entry's number in brackets opening its line, then its words. */
const BRACKETED_NUMBER_RE = /^\[(\d{1,4})\]\s*\S/;
/** An entry runs over this many lines at most, besides its first. */
const ENTRY_LINES = 6;

/**
 * The index of the first of a run of lines each opened by the next number in
 * brackets, three numbers or more in a row, each entry's lines between
 * (`ENTRY_LINES` at most), the numbers set at one place (within a body height,
 * labels set flush right against wider ones standing in by a digit): a list
 * of entries without a heading. -1 when there is none.
 */
export function entryRunAt(lines, bodyHeight) {
  let start = -1;
  let last = 0;
  let count = 0;
  let since = 0;
  for (let i = 0; i < lines.length; i++) {
    const m = BRACKETED_NUMBER_RE.exec(lines[i].text);
    if (m && count && Number(m[1]) === last + 1 && Math.abs(lines[i].x0 - lines[start].x0) <= bodyHeight) {
      last++;
      since = 0;
      if (++count >= 3) return start;
    } else if (m) {
      start = i;
      last = Number(m[1]);
      count = 1;
      since = 0;
    } else if (count && ++since > ENTRY_LINES) count = 0;
  }
  return -1;
}

/**
 * Where a column's references list begins (of its `lines`; `pageLines`: all
 * the lines of its page): `{ at, head }`, `head` true where the line at `at`
 * is the list's heading, false where the list opens there without one; null
 * when it does not begin in the column. A heading comes first: a run of
 * numbered lines before it is a list of the text.
 */
export function referencesStartAt(lines, pageLines, stats) {
  const at = referencesHeadingAt(lines, pageLines, stats);
  if (at >= 0) return { at, head: true };
  const run = entryRunAt(lines, stats.bodyHeight);
  return run >= 0 ? { at: run, head: false } : null;
}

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
 * standing alone, or a paragraph of prose (`opensProse`). A list opened by
 * its first entry, with no heading over it (`opened`), holds that entry
 * whatever its type: it ends at a later line or not at all.
 */
export function referencesEndAt(lines, stats, opened = false) {
  if (!lines.length) return -1;
  const entryHeight = medianOf(lines.map((l) => l.height));
  const rightEdge = percentileOf(lines.map((l) => l.xEnd), 0.9);
  const first = opened ? 1 : 0;
  const ends = (l, i) => !BRACKETED_NUMBER_RE.test(l.text) && endsListAsHeading(lines, i, entryHeight, stats);
  return lines.findIndex((l, i) => i >= first && (ends(l, i) || (i > 0 && opensProse(lines, i, rightEdge, stats))));
}
