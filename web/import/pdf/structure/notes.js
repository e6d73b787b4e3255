// The footnotes of the whole document, zone by zone in page order: each note
// told apart by its mark, its indent or a gap, and a note that runs on over a
// page or column break kept one.
//
//   in:  the footnote zones [{ lines: PdfLine[], left }] in reading order,
//        stats { bodyHeight, lineStep, words }
//   out: string[], each note's text (its mark still in front)
import { medianOf, SENTENCE_END_RE } from "../../shared/index.js";
import { joinLine } from "../addresses.js";
import { hasNoteMark, leadingNumber, CIRCLED_MARK_RE, LETTER_MARK_RE } from "../note-marks.js";

/** The footnote zones → the notes' texts. */
export function notesOf(zones, stats) {
  const { bodyHeight, lineStep: bodyStep } = stats;
  const noteHeight = medianOf(zones.flatMap((z) => z.lines.map((l) => l.height)));
  // The usual step from one line of a note to the next.
  const noteStep = medianOf(zones.flatMap((z) => z.lines.slice(1).map((l, k) => z.lines[k].y - l.y).filter((d) => d > 0))) || bodyStep;
  const notes = [];
  // A note numbered next after the note before opens a note wherever it starts (texinfo sets marks at the text's edge).
  for (const zone of zones) {
    zone.lines.forEach((l, k) => {
      const indented = l.x0 >= zone.left + 0.6 * bodyHeight;
      // A gap inside the zone after a note's last sentence sets what follows apart (a box, such as a copyright notice).
      const apart =
        k > 0 &&
        zone.lines[k - 1].y - l.y >= Math.max(1.8 * noteStep, bodyStep) &&
        SENTENCE_END_RE.test(notes[notes.length - 1] || "");
      const numberedNext = notes.length > 0 && leadingNumber(l.text) === leadingNumber(notes[notes.length - 1]) + 1;
      const opens =
        CIRCLED_MARK_RE.test(l.text) ||
        (hasNoteMark(l.text) && (indented || k === 0 || l.raisedMark || numberedNext)) ||
        (LETTER_MARK_RE.test(l.text) && (indented || l.height > 1.08 * noteHeight)) ||
        (k === 0 && (indented || !notes.length)) ||
        apart;
      if (opens || !notes.length) notes.push(l.text);
      else notes[notes.length - 1] = joinLine(notes[notes.length - 1], l.text, stats.words);
    });
  }
  return notes;
}
