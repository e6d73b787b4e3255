// Whether a line, a block or a paragraph is a heading: the one place the PDF
// reader decides it, whatever stage asks. A heading is told by three kinds of
// cue, each kept here once so that a cue added for one shape of page serves
// every stage:
//
//   words  its numbering, the stock headings of a document's parts
//          (references, contents, an appendix), its length and ending,
//          never a sentence (words.js; the shared `looksLikeHeading`)
//   type   larger or bold type than the body's, letter-spacing, a run-in
//          lead in a font of its own
//   place  a line of its own where a paragraph can start, set off by space
//          or over the paragraph it heads; never in a table row, a contents
//          entry or a numbered list's items; not repeated page after page
//
// What each stage asks, and of what:
//
//   zones      a line of a page: the references list's heading
//              (`isReferencesHeadingLine`), a heading that ends the list
//              (`endsListAsHeading`), a line of the foot that reads as a
//              heading and so opens no note (`readsAsHeadingLine`,
//              `readsAsReferencesHeading`)
//   blocks     the lines of a column (`headingLines`, and the breaks
//              `headsParagraphBelow`, `opensNextSection`,
//              `opensNumberedPart`), then each block
//              among its column's blocks (`isHeadingBlock`)
//   structure  the paragraphs of the whole document: running heads
//              (`demoteRunningHeadings`), author lines under the title
//              (`demoteAuthorLines`); the title is no heading of the text
//              (its words are no heading's)
export {
  looksLikeHeading,
  NUMBERED_HEADING_RE,
  HEADING_WORDS_RE,
  REFERENCES_HEADING_RE,
  CONTENTS_HEADING_RE,
  APPENDIX_RE,
  SECTION_NUMBER_RE,
} from "./words.js";
export { headingLines, headsParagraphBelow, opensNextSection, opensNumberedPart } from "./lines.js";
export { isHeadingBlock, isTightNumberedHeading } from "./blocks.js";
export {
  isReferencesHeadingLine,
  endsListAsHeading,
  readsAsHeadingLine,
  readsAsReferencesHeading,
  setOffBySpace,
  demoteRunningHeadings,
  demoteAuthorLines,
} from "./parts.js";
