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
  const sameType = (a, b) => Math.abs(a - b) <= 0.05 * b;
  // Where the furniture stands: each height slot's furniture lines (their pages and heights), in order of height.
  const places = new Map();
  pages.forEach((lines, p) => {
    for (const l of lines) {
      // (a height that is no number is in no type)
      if (!furniture.has(l) || !LETTER_RE.test(l.text) || Number.isNaN(l.height)) continue;
      const slot = slotOf(l.y);
      if (!places.has(slot)) places.set(slot, []);
      places.get(slot).push({ p, height: l.height });
    }
  });
  for (const list of places.values()) list.sort((a, b) => a.height - b.height);
  /** Whether furniture stands within a slot of `l`'s, in its type, on a page other than the pair's. */
  const atPlace = (l, pair) => {
    const slot = slotOf(l.y);
    if (!Number.isFinite(slot)) return false;
    const low = l.height - 0.06 * Math.abs(l.height);
    for (let s = slot - 1; s <= slot + 1; s++) {
      const list = places.get(s) || [];
      // The first of the slot's lines no lower than `low`, found by halves; from there, those in `l`'s type.
      let lo = 0;
      let hi = list.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (list[mid].height < low) lo = mid + 1;
        else hi = mid;
      }
      for (let k = lo; k < list.length && list[k].height <= l.height + 0.06 * Math.abs(l.height); k++) {
        const pl = list[k];
        if (pl.p !== pair[0].p && pl.p !== pair[1].p && sameType(pl.height, l.height)) return true;
      }
    }
    return false;
  };
  // The lines that may name a section (bold, or in larger type than the body's), by their words, the
  // tallest first: gathered once, when first asked.
  let named = null;
  const names = (l, other) => {
    if (!named) {
      named = new Map();
      for (const lines of pages) {
        for (const o of lines) {
          if (!(o.bold || o.height >= 1.1 * bodyHeight) || Number.isNaN(o.height)) continue;
          const words = wordsOf(o.text);
          if (!named.has(words)) named.set(words, []);
          named.get(words).push(o);
        }
      }
      for (const list of named.values()) list.sort((a, b) => b.height - a.height);
    }
    for (const o of named.get(wordsOf(l.text)) || []) {
      if (!(o.height > l.height)) return false;
      if (o !== l && o !== other) return true;
    }
    return false;
  };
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
  for (const list of seen.values()) {
    if (list.length !== 2 || !sameType(list[0].l.height, list[1].l.height)) continue;
    const { l } = list[0];
    if (atPlace(l, list) || (bodyHeight && names(l, list[1].l))) for (const o of list) heads.add(o.l);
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
