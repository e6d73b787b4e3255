// Running heads on two pages only, which the furniture rules (furniture.js)
// do not count enough of: a short paper's head of odd pages, a small corner
// head over a two-page appendix. Told by where they stand and what they name.
import { squashSpaces, CLAUSE_END_RE } from "../../shared/index.js";
import { pageEdgeIndexes } from "./furniture.js";

/** A line that opens in lower case, in any script with case, or ends like a sentence: a sentence of the text. */
const readsAsSentence = (text) => /^\p{Ll}/u.test(text) || CLAUSE_END_RE.test(text);
/** The height slot a head is counted at: heads drawn within a unit or two of each other share one. */
const slotOf = (y) => Math.round(y / 2);
/** A letter of any script: a head's words hold some. */
const LETTER_RE = /\p{L}/u;

/** A text's words only, in lower case: "Appendix A. The survey form" and "APPENDIX A The Survey Form" alike. */
const wordsOf = (text) => squashSpaces(text.toLowerCase().replace(/[^\p{L}\p{N}]+/gu, " ")).trim();

/**
 * Running heads on two pages only: the
 * same words at the same height, in the same type, among the edge lines of
 * two pages, where the page furniture stands (another page's running head
 * at that height, in that type: the head of odd pages beside that of even
 * ones), or naming a section of the document (a line of its own elsewhere,
 * in larger or bold type: a small corner head over a short appendix). A
 * sentence is never one.
 */
function headsOnTwoPages(pages, furniture, bodyHeight) {
  const places = [];
  pages.forEach((lines, p) => {
    for (const l of lines) if (furniture.has(l) && LETTER_RE.test(l.text)) places.push({ p, slot: slotOf(l.y), height: l.height });
  });
  const seen = new Map();
  pages.forEach((lines, p) => {
    for (const i of pageEdgeIndexes(lines)) {
      const l = lines[i];
      if (furniture.has(l) || readsAsSentence(l.text)) continue;
      const words = wordsOf(l.text);
      if (words.length < 4 || !LETTER_RE.test(words)) continue;
      const key = `${words}@${slotOf(l.y)}`;
      if (!seen.has(key)) seen.set(key, []);
      const list = seen.get(key);
      if (!list.some((o) => o.p === p)) list.push({ p, l });
    }
  });
  const heads = new Set();
  const sameType = (a, b) => Math.abs(a - b) <= 0.05 * b;
  for (const list of seen.values()) {
    if (list.length !== 2 || !sameType(list[0].l.height, list[1].l.height)) continue;
    const { l } = list[0];
    const slot = slotOf(l.y);
    const atPlace = places.some((pl) => pl.p !== list[0].p && pl.p !== list[1].p && Math.abs(pl.slot - slot) <= 1 && sameType(pl.height, l.height));
    const names = () =>
      pages.some((lines) => lines.some((o) => o !== l && o !== list[1].l && (o.bold || o.height >= 1.1 * bodyHeight) && o.height > l.height && wordsOf(o.text) === wordsOf(l.text)));
    if (atPlace || (bodyHeight && names())) for (const o of list) heads.add(o.l);
  }
  return heads;
}

/**
 * The page furniture (`furniture`, a set of lines of `pages`, of
 * `findPageFurniture`) with the running heads on two pages only added, in
 * place; `bodyHeight`: the body's type height.
 */
export function withHeadsOnTwoPages(pages, furniture, bodyHeight) {
  for (const l of headsOnTwoPages(pages, furniture, bodyHeight)) furniture.add(l);
  return furniture;
}
