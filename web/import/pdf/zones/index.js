// The zones stage: every page's lines → the page's zones. What is no part of
// the text goes (a database's cover sheet, running heads and feet, page
// numbers, a graph's tick labels), lines are mended (margin paragraph
// numbers, raised note marks, wrapped table cells, raised numbers that mark
// no note put back), and each page is cut into
// its columns, each column into the text, a narrow side column beside it,
// the footnotes at its foot, and, from the references heading to the list's
// end, the references list.
//
//   in:  PdfLine[][] (one list per page, in page order; of the lines stage)
//   out: { title, stats, pages: Column[][] }
//        title  the title the file names outside the text (a cover sheet, a
//               browser's print header), else ""
//        stats  { bodyHeight, lineStep, monoBody, words, edges } (measures.js)
//        Column { kind: "side", lines }  a side column drawn before any text
//             | { kind: "column", body, referencesHead, references, sides, notes }
//               body            PdfLine[]  the running text
//               referencesHead  PdfLine | null  the references heading
//               references      PdfLine[]  the references list after it
//               sides           [{ after, lines }] | undefined  side columns
//                               drawn after the body's line `after`
//               notes           { lines, left } | null  the footnote zone and
//                               the text's left edge on the page
//
// From a references heading (or a run of numbered entries without one) on,
// the columns are references, cut without side columns and without
// footnotes, until the list ends (references.js): there the column is cut in
// two, the list's part and a column of text again.
import { documentStats } from "./measures.js";
import { withoutCoverSheet } from "./cover.js";
import { printedTitleFrom, findPageFurniture, keepsTitleLine } from "./furniture.js";
import { withHeadsOnTwoPages } from "./two-page-heads.js";
import { moveMarginNumbers, joinRaisedNoteMarks, joinWrappedCells } from "./mends.js";
import { splitColumns, withSideColumns } from "./columns.js";
import { findFootnoteStart } from "./notes.js";
import { withoutTickLabels } from "./ticks.js";
import { referencesStartAt, referencesEndAt } from "./references.js";
import { placeRaisedNumbers } from "./raised-numbers.js";
import { withSlideText } from "./slides.js";

export { splitColumns };
export { REFERENCES_HEADING_RE } from "./references.js";
export { COVER_PAGE_RE } from "./cover.js";
export {
  EDGE_LINES,
  PRINT_STAMP_RE,
  furnitureKey,
  looksLikePageFurniture,
  findRepeatedEdgeLines,
  isPageFurniture,
  printedTitleFrom,
} from "./furniture.js";

/** A column of running text: its body, its side columns, its footnote zone. */
const textColumn = (body, sides, notes) => ({ kind: "column", body, referencesHead: null, references: [], sides, notes });

/** Every page's lines (one list of `PdfLine` per page) → `{ title, stats, pages }` of `Column`s. */
export function pageZones(pageLines) {
  const given = (pageLines || []).map((p) => (Array.isArray(p) ? p.filter((l) => l && l.text) : []));
  const cover = withoutCoverSheet(given);
  const title = cover.title || printedTitleFrom(cover.pages);
  const stats = documentStats(cover.pages);
  const { bodyHeight, lineStep: bodyStep } = stats;
  // A raised note mark is put back on its line before anything is told apart: alone, it reads as a page number.
  const pages = cover.pages.map((lines) => joinRaisedNoteMarks(lines, bodyHeight));
  const furniture = withSlideText(pages, withHeadsOnTwoPages(pages, findPageFurniture(pages, bodyStep, bodyHeight), bodyHeight));

  let inReferences = false;
  let previousNotes = null;
  const zoned = pages.map((raw, pageIndex) => {
    const lines = joinWrappedCells(
      withoutTickLabels(moveMarginNumbers(raw).filter((l, i) => keepsTitleLine(l, i, pageIndex, pages, bodyHeight) || !furniture.has(l))),
      stats.words,
    );
    // Each column has its own foot, with its own notes; a narrow side column is set apart from the text.
    const columns = inReferences ? splitColumns(lines, bodyHeight) : withSideColumns(lines, bodyHeight);
    return columns.flatMap((column) => {
      if (column.side) return [{ kind: "side", lines: column }];
      const zones = [];
      let rest = column;
      if (inReferences) {
        // The list goes on from an earlier column, up to where it ends; the rest is text again.
        const end = referencesEndAt(column, stats);
        if (end < 0) {
          previousNotes = null;
          return [{ ...textColumn([], undefined, null), references: column }];
        }
        inReferences = false;
        if (end > 0) zones.push({ ...textColumn([], undefined, null), references: column.slice(0, end) });
        rest = column.slice(end);
      }
      let body = rest;
      let notes = null;
      const zone = {};
      const start = findFootnoteStart(rest, bodyHeight, bodyStep, previousNotes, !stats.monoBody, zone);
      previousNotes = null;
      if (start >= 0) {
        notes = { lines: rest.slice(start), left: zone.left };
        body = rest.slice(0, start);
        previousNotes = notes.lines;
      }
      // A list may end on the page where it begins, and another begin after it (a booklet of papers).
      let text = body;
      let sides = column.sides;
      for (;;) {
        const list = referencesStartAt(text, lines, stats);
        if (!list) return [...zones, textColumn(text, sides, notes)];
        const { at } = list;
        // Each turn reads on past a line at least: the heading, or a list's first entry.
        const references = text.slice(list.head ? at + 1 : at);
        const end = referencesEndAt(references, stats, !list.head);
        inReferences = end < 0;
        const head = { ...textColumn(text.slice(0, at), sides, end < 0 ? notes : null), referencesHead: list.head ? text[at] : null };
        if (end < 0) return [...zones, { ...head, references }];
        // The list ends on the page where it begins: what follows it is text again, with the column's notes.
        zones.push({ ...head, references: references.slice(0, end) });
        text = references.slice(end);
        sides = undefined;
      }
    });
  });
  return { title, stats, pages: placeRaisedNumbers(zoned, bodyHeight) };
}
