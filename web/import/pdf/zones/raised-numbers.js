// A number raised after a word is a note's mark only where a note of that
// number is found: on the page it stands on (in its footnote zone, or a line
// in small type opening with the number, where the zone was not told apart),
// or in the document's notes section (under a Notes heading, on a later page
// too). The lines stage leaves every such mark out of the text and remembers
// it (`noteMarks`); here a mark without its note is put back, raised as the
// page shows it, tight after the word it stood after: a formula's exponent
// ("(a + b)²," not "(a + b),"), an author's affiliation ("Castell¹"). Each
// note is marked once: its first mark, in reading order, takes it, and a
// second raised number of the same value stays in the text.
import { markKeys, noteKeyOf } from "../note-marks.js";

/** Type below this share of the body's: a note's, where its line opens with the note's number. */
const SMALL_TYPE = 0.88;

/** Digits as the raised figures a text can hold. */
const RAISED_DIGITS = "⁰¹²³⁴⁵⁶⁷⁸⁹";
const raised = (mark) => mark.replace(/\d/g, (d) => RAISED_DIGITS[d]);

/** A notes section's heading: the endnotes of a chapter or of the whole document follow it. */
const NOTES_HEADING_RE = /^(?:notes|endnotes|注\s*释|注)$/i;

/** The notes of the document's notes sections: the keys of lines opening with a mark after a Notes heading. */
function sectionNotes(pages) {
  const keys = new Set();
  let inSection = false;
  for (const columns of pages) {
    for (const c of columns) {
      for (const l of c.kind === "side" ? c.lines : c.body) {
        if (NOTES_HEADING_RE.test(l.text.trim())) inSection = true;
        else if (inSection) {
          const key = noteKeyOf(l.text);
          if (key) keys.add(key);
        }
      }
    }
  }
  return keys;
}

/**
 * The line with its marks that name no note of `notes` put back; a mark that
 * names notes takes them (`notes.take`), in reading order.
 */
function withMarksPlaced(l, notes) {
  const back = [];
  // In reading order: the mark furthest from the text's end first.
  for (const m of [...l.noteMarks].sort((a, b) => b.at - a.at)) {
    const keys = markKeys(m.mark);
    if (keys.every((k) => notes.has(k))) keys.forEach((k) => notes.take(k));
    else back.push(m);
  }
  let text = l.text;
  // In reading order: a mark put in changes no place counted back from the text's end after it.
  for (const m of back) {
    const at = text.length - m.at;
    if (at > 0 && text[at - 1] === m.after) text = text.slice(0, at) + raised(m.mark) + text.slice(at);
  }
  const out = { ...l, text };
  delete out.noteMarks;
  return out;
}

/**
 * The zoned pages (`Column[][]`, of `pageZones`) with every raised mark that
 * names no note put back in its line's text (`bodyHeight`: the body's type
 * height, which a note's is below). The same pages when no line has
 * such marks.
 */
export function placeRaisedNumbers(pages, bodyHeight) {
  const marked = (lines) => lines && lines.some((l) => l.noteMarks);
  const anyMarks = pages.some((columns) =>
    columns.some((c) => (c.kind === "side" ? marked(c.lines) : marked(c.body) || marked(c.references) || (c.sides || []).some((s) => marked(s.lines)) || (c.notes && marked(c.notes.lines)))),
  );
  if (!anyMarks) return pages;
  const section = sectionNotes(pages);
  return pages.map((columns) => {
    // The page's own notes, and those of the notes section, each to be taken by its first mark.
    const onPage = new Set();
    const add = (l, small) => {
      const key = small ? noteKeyOf(l.text) : null;
      if (key) onPage.add(key);
    };
    for (const c of columns) {
      const isSmall = (l) => l.height < SMALL_TYPE * bodyHeight;
      if (c.kind === "side") c.lines.forEach((l) => add(l, isSmall(l)));
      else {
        for (const l of (c.notes && c.notes.lines) || []) add(l, true);
        for (const l of [...c.body, ...c.references]) add(l, isSmall(l));
      }
    }
    const notes = { has: (k) => onPage.has(k) || section.has(k), take: (k) => onPage.delete(k) || section.delete(k) };
    const place = (lines) => lines.map((l) => (l.noteMarks ? withMarksPlaced(l, notes) : l));
    return columns.map((c) => {
      if (c.kind === "side") return { ...c, lines: place(c.lines) };
      return {
        ...c,
        body: place(c.body),
        references: place(c.references),
        sides: c.sides && c.sides.map((s) => ({ ...s, lines: place(s.lines) })),
        notes: c.notes && { ...c.notes, lines: place(c.notes.lines) },
      };
    });
  });
}
