// Paragraphs cut by a page or column break joined again, across the whole
// document's columns.
//
//   in:  Block[][] (of the blocks stage), the document's words
//   out: Block[] in reading order; a block that goes on in the next column
//        takes that block's text (and its endMark), and that block is gone
import { endsLikeSentence } from "../../shared/index.js";
import { joinLine, goesOnInAddress } from "../addresses.js";

const LIST_START_RE = /^[第一二三四五六七八九十\d]+[、.．]/;
/** A lettered list item's opening: "d) Convey…", "b. The work…", "(c) You must…", "а) Срок…". */
const LETTERED_ITEM_RE = /^(?:\p{Ll}[.)]|\(\p{Ll}\))\s/u;
/** A note set under a table or a figure: "注：", "注 1：", "附注：". */
const NOTE_LABEL_RE = /^(?:附?注|注释)\s*\d*\s*[:：]/;
/**
 * A block that starts in lower case, in any script with case (Latin, Greek,
 * Cyrillic, Armenian…), runs on from the one before, unless it opens a
 * lettered item.
 */
const startsInLowerCase = (text) => /^\p{Ll}/u.test(text) && !LETTERED_ITEM_RE.test(text);

/**
 * Text of a script without case (Chinese, Japanese, Korean, Arabic, Hebrew,
 * Devanagari…) at the end of a block: a letter with its marks, or an East
 * Asian mark (a comma, an opening quote). A block that does not end a
 * sentence so, and whose last line runs to the column's edge, goes on in the
 * next block that opens with such a letter, however short it is: no case
 * tells a new paragraph from the same one.
 */
const CASELESS_END_RE = /(?:\p{Lo}\p{M}*|[\u3000-\u303F\uFF00-\uFF60])\s*$/u;
const CASELESS_START_RE = /^\p{Lo}/u;

/**
 * A word broken by a hyphen at the end of a block ("XY-", "imple-"): the
 * block goes on in the next, however that opens ("100.", a capital).
 */
const BROKEN_WORD_END_RE = /[\p{L}\p{N}]-$/u;

/** The text of a block without the note mark raised after its last word. */
const withoutEndMark = (b) => (b.endMark && b.text.endsWith(b.endMark) ? b.text.slice(0, -b.endMark.length) : b.text);

/** Whether a text opens an item of a list or a note under a table: never a paragraph's second part. */
const opensItem = (text) => LIST_START_RE.test(text) || LETTERED_ITEM_RE.test(text) || NOTE_LABEL_RE.test(text);

/**
 * Whether `next`, opening a column, goes on with `last`, which does not end
 * a sentence: after a part longer than 40 characters (a shorter one is a
 * label or a line of its own, unless `next` starts in lower case), or, in a
 * script without case, after a part of any length whose last line is full
 * (a name, a date or a label ends short of the edge, or is centred or set
 * right).
 */
const goesOnAfterOpenEnd = (last, next) =>
  !opensItem(next.text) &&
  (last.text.length > 40 ||
    (!last.endsShort && CASELESS_END_RE.test(withoutEndMark(last)) && CASELESS_START_RE.test(next.text)));

const CJK_START_RE = /^[\u3400-\u9FFF]/;
const CJK_END_RE = /[\u3400-\u9FFF\u3000-\u303F\uFF00-\uFF60]$/;

/**
 * Whether the text is Chinese set with a first-line indent: most Chinese
 * paragraphs that do not open a column start set in. Then a column that
 * opens at its edge goes on with the paragraph before, even after a full stop.
 */
function indentsChineseParagraphs(columnBlocks) {
  let all = 0;
  let indented = 0;
  for (const list of columnBlocks) {
    list.forEach((b, k) => {
      if (k === 0 || b.heading || b.float || b.lines < 2 || !CJK_START_RE.test(b.text)) return;
      all++;
      if (b.indented) indented++;
    });
  }
  return all >= 3 && indented >= 0.6 * all;
}

/** A references entry (of the blocks stage: it carries no page): the text never runs on between one and a paragraph. */
const isEntry = (b) => b.page === undefined;

/**
 * Paragraphs cut by a page or column break joined again: the first body block
 * of a column continues the last body block before it when neither is a
 * heading and either the earlier one does not end like a sentence (a full
 * stop inside a web address broken there ends none) and the new one opens
 * no list item nor note and goes on with it (`goesOnAfterOpenEnd`), or the
 * new one starts in lower case (but not with a letter that numbers an
 * item), or the earlier one ends in a word broken by a hyphen, or, in
 * Chinese set with a first-line indent, the new one is not set in and opens
 * no numbered part ("三、格式要求："). A references entry goes on only in an
 * entry. Floats (table rows, captions, a figure's words) never take part:
 * those standing at the top or the foot of a column are passed over, so the
 * paragraph they interrupt is still joined, and they follow it. A line of
 * code is never joined.
 */
export function stitchColumns(columnBlocks, words) {
  const indents = indentsChineseParagraphs(columnBlocks);
  const blocks = [];
  let lastBody = null;
  for (const list of columnBlocks) {
    let opening = true;
    for (const b of list) {
      if (b.float) {
        blocks.push(b);
        continue;
      }
      const last = lastBody;
      const continues =
        opening &&
        last &&
        !last.heading &&
        !b.heading &&
        !last.code &&
        !b.code &&
        isEntry(last) === isEntry(b) &&
        (((!endsLikeSentence(last) || goesOnInAddress(last.text, b.text)) && goesOnAfterOpenEnd(last, b)) ||
          startsInLowerCase(b.text) ||
          BROKEN_WORD_END_RE.test(last.text) ||
          (indents && b.indented === false && CJK_START_RE.test(b.text) && CJK_END_RE.test(last.text) && !opensItem(b.text)));
      opening = false;
      if (continues) {
        last.text = joinLine(last.text, b.text, words);
        if (b.endMark) last.endMark = b.endMark;
        else delete last.endMark;
      } else {
        lastBody = b;
        blocks.push(lastBody);
      }
    }
  }
  return blocks;
}
