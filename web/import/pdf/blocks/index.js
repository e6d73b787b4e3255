// The blocks stage: each column's zones → its paragraph blocks, each with its
// kind: a heading, a float (a table row, a caption, a figure's own words, a
// box in small type, a side column), code, a contents entry, a references
// entry, or running text.
//
//   in:  pages: Column[][] and stats (of the zones stage)
//   out: Block[][], one list per column in reading order (the first block of
//        each opens a page or a column). Block: the paragraph block
//        (paragraphs.js) with page (the page's index) and heading (true or
//        false), float "box" | "figure" | "side" where it is one; a references
//        entry { text, height, lines, x0, heading: false } and the references
//        heading { text, height, lines: 1, x0, heading: true } carry no page.
import { endsLikeSentence } from "../../shared/index.js";
import { paragraphBlocks } from "./paragraphs.js";
import { isHeadingBlock } from "../headings/index.js";
import { referenceEntries } from "./references.js";
import { NUMBERS_ONLY_RE } from "../note-marks.js";

export { paragraphBlocks };

/** Every page's columns (of `pageZones`) → the blocks of each column, in reading order. */
export function zoneBlocks(pages, stats) {
  const { bodyHeight } = stats;
  const out = [];
  pages.forEach((columns, page) => {
    const paraBlocks = (lines) => markedBlocks(paragraphBlocks(lines, stats), page, bodyHeight);
    // The text columns' blocks, a figure's words that open the page told across them first.
    const bodies = columns.map((column) => (column.kind === "side" ? null : paragraphBlocks(column.body, stats)));
    markFigureAtPageTop(bodies.filter(Boolean), bodyHeight);
    // The first block of the page's text may be a title set over it.
    let top = true;
    columns.forEach((column, c) => {
      if (column.kind === "side") {
        out.push(sideBlocks(paraBlocks(column.lines)));
        return;
      }
      const blocks = markedBlocks(bodies[c], page, bodyHeight, top ? stats.edges : null);
      if (blocks.length) top = false;
      const head = column.referencesHead;
      if (head) blocks.push({ text: head.text.trim(), height: head.height, lines: 1, x0: head.x0, heading: true });
      for (const entry of referenceEntries(column.references, bodyHeight, stats.words)) blocks.push(entry);
      out.push(withSides(blocks, column.sides, paraBlocks));
    });
  });
  return out;
}

/**
 * Fresh paragraph blocks of page `page` with their kinds; `pageTop`, the
 * text's edges where they open the page's text. They are marked where they stand: copying each, with its many optional keys, cost a tenth
 * of the assembly.
 */
function markedBlocks(blocks, page, bodyHeight, pageTop) {
  markFigureWords(blocks);
  // A graph's tick labels are drawn, not read: no paragraph.
  const read = blocks.filter((b) => !(b.float === "figure" && NUMBERS_ONLY_RE.test(b.text)));
  for (const b of read) {
    b.page = page;
    b.heading = false;
    // A block in small type inside the text (a framed notice, a side box) is set apart from it: a float.
    // Code in small type is a listing in the flow: the paragraph before it does not run on past it.
    if (!b.float && !b.subheading && !b.code && b.height < 0.88 * bodyHeight) b.float = "box";
  }
  read.forEach((b, k) => {
    b.heading = isHeadingBlock(read, k, bodyHeight, k === 0 ? pageTop : null);
  });
  return read;
}

/**
 * A figure's own words (labels drawn in it, "Test Figure") read as short
 * blocks just above its caption, where the figure stands at a column's top or
 * after another float: part of the float, so the paragraph the figure
 * interrupts still runs on past it. Below running text, only the numbers
 * right above the caption (a graph's tick labels) are surely the figure's.
 */
function markFigureWords(blocks) {
  for (let k = 1; k < blocks.length; k++) {
    if (blocks[k].float !== "caption") continue;
    let j = k - 1;
    while (j >= 0 && !blocks[j].float && blocks[j].lines <= 2 && blocks[j].text.length <= 40 && !endsLikeSentence(blocks[j])) j--;
    if (j === k - 1) continue;
    if (j >= 0 && !blocks[j].float) {
      j = k - 1;
      while (j >= 0 && !blocks[j].float && blocks[j].lines <= 2 && NUMBERS_ONLY_RE.test(blocks[j].text)) j--;
    }
    for (let i = j + 1; i < k; i++) blocks[i].float = "figure";
  }
}

/**
 * Whether a block may be a figure's own words: short, in no larger type
 * than the text's, neither bold nor a subheading, and ending no sentence.
 */
const figureWordsLike = (b, bodyHeight) =>
  !b.float && b.text.length <= 40 && b.lines <= 4 && !endsLikeSentence(b) && !b.bold && !b.subheading && b.height < 1.15 * bodyHeight;

/**
 * A figure that opens a page, its words drawn at several heights (labels
 * read as columns of their own, the caption below them in another): every
 * block of the page's columns before its first caption, when each is such
 * words, is the figure's, so the paragraph cut by the page break runs on
 * past the figure.
 */
function markFigureAtPageTop(columnLists, bodyHeight) {
  const blocks = columnLists.flat();
  const caption = blocks.findIndex((b) => b.float === "caption");
  if (caption <= 0 || !blocks.slice(0, caption).every((b) => figureWordsLike(b, bodyHeight))) return;
  for (let i = 0; i < caption; i++) blocks[i].float = "figure";
}

/** A side column's blocks: floats, never joined to the text. */
const sideBlocks = (blocks) => {
  for (const b of blocks) if (!b.float) b.float = "side";
  return blocks;
};

/**
 * A column's blocks with its side columns (`withSideColumns`) put in: each
 * after the block holding the line drawn before it, else at the end.
 */
function withSides(blocks, sides, paraBlocks) {
  if (!sides) return blocks;
  const out = [...blocks];
  for (const side of [...sides].reverse()) {
    let at = out.length;
    for (let k = 0; k < out.length; k++) {
      if (out[k].float === "side" || out[k].line === undefined) continue;
      if (out[k].line > side.after) {
        at = k;
        break;
      }
    }
    out.splice(at, 0, ...sideBlocks(paraBlocks(side.lines)));
  }
  return out;
}

