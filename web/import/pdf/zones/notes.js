// The footnote zone at a column's foot: where the notes start, by their small
// type, the gap above them and their marks (or a copyright notice's words), a
// column after one that held notes letting its first note line run on from them.
import { percentileOf, SENTENCE_END_RE } from "../../shared/index.js";
import { hasNoteMark } from "../note-marks.js";
import { readsAsHeadingLine, readsAsReferencesHeading } from "../headings/index.js";

/**
 * Whether `line` stands apart from the text above it as notes do: by a gap of
 * 1.15 body steps, or, in small type right under a body-size line, by a full
 * step (type a size smaller tells a note from running text as well as a gap).
 */
function setOffAsNote(above, line, bodyHeight, bodyStep) {
  const gap = above.y - line.y;
  if (gap >= 1.15 * bodyStep) return true;
  return gap >= bodyStep && line.height < 0.88 * bodyHeight && above.height >= 0.88 * bodyHeight;
}

/**
 * A copyright or licence notice, as a paper's first page sets it at its foot
 * ("© 2023 The Harbour Board.", "Copyright © …", "Permission to make digital
 * or hard copies …", "This work is licensed under …"): it belongs with the
 * notes, never in the text.
 */
const RIGHTS_NOTICE_RE = /©|^(?:copyright\b|permission to (?:make|copy|reproduce)\b|this (?:work|article|paper) is licensed\b)/i;

/**
 * Where the page's footnotes start: the index of the zone's first line, or -1.
 * `left` is set on `out` to the text's left edge on the page. `previousNotes`:
 * the lines of the footnote zone of the column before, or null. `codeLines`:
 * whether a line in a code font is code (the body is set in another font).
 */
export function findFootnoteStart(lines, bodyHeight, bodyStep, previousNotes, codeLines, out) {
  const n = lines.length;
  const small = (l) => l.height < 0.88 * bodyHeight;
  let cand = -1;
  for (let i = n - 1; i >= 0; i--) {
    const l = lines[i];
    const misreadInSmallType = i < n - 1 && i > 0 && small(lines[i - 1]) && l.y - lines[i + 1].y < 0.8 * bodyStep;
    if (small(l) || misreadInSmallType) cand = i;
    else break;
  }
  if (cand < 2) return -1;
  // Small type right under a references heading is the bibliography, set a size smaller.
  if (readsAsReferencesHeading(lines[cand - 1].text)) return -1;
  const above = lines.slice(0, cand).filter((l) => !small(l));
  if (above.length < 2) return -1;
  const left = percentileOf(above.map((l) => l.x0), 0.25);
  out.left = left;
  const indented = (l) => l.x0 >= left + 0.6 * bodyHeight;
  // The last note of the column before broke off mid-sentence: it goes on at this foot.
  const lastNote = previousNotes && previousNotes[previousNotes.length - 1];
  const brokenOff = !!lastNote && !SENTENCE_END_RE.test(lastNote.text);
  // Whether every small line above this one is code: a listing set small over the notes.
  let codeAbove = true;
  for (let i = cand; i < n; i++) {
    const l = lines[i];
    // A line of code in small type, set in at the page's foot, is a listing: notes are prose.
    if (codeLines && l.mono) continue;
    const prose = codeAbove;
    codeAbove = false;
    if (!setOffAsNote(lines[i - 1], l, bodyHeight, bodyStep)) continue;
    if (hasNoteMark(l.text) || RIGHTS_NOTICE_RE.test(l.text)) return i;
    if (indented(l) && l.text.length >= 25 && !readsAsHeadingLine(l.text)) return i;
    // A note running on from the column before: it broke off mid-sentence, this line goes on in lower case
    // (of any script with case), or marked notes follow a little below.
    if (
      prose &&
      previousNotes &&
      !readsAsHeadingLine(l.text) &&
      (brokenOff || /^\p{Ll}/u.test(l.text) || lines.slice(i + 1, i + 6).some((m) => indented(m) && hasNoteMark(m.text)))
    )
      return i;
  }
  return -1;
}

