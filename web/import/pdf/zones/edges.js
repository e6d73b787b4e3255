// The lines at a page's edges, where its furniture stands: which they are, the
// key a repeated one is counted by, the height slot a head is counted at, and
// whether a line reads as a sentence of the text rather than a head. Shared by
// the furniture rules (furniture.js) and the running heads (heads.js).
import { squashSpaces, CLAUSE_END_RE } from "../../shared/index.js";

/** Lines at the top and at the bottom of a page that may be furniture. */
export const EDGE_LINES = 3;

/** A line's text with its numbers made "#", so a page number does not change it. */
export function furnitureKey(text) {
  return squashSpaces(String(text || "").toLowerCase().replace(/\d+/g, "#")).trim();
}

export function edgeIndexes(total) {
  const idx = new Set();
  for (let i = 0; i < Math.min(EDGE_LINES, total); i++) idx.add(i);
  for (let i = Math.max(0, total - EDGE_LINES); i < total; i++) idx.add(i);
  return idx;
}

/**
 * The indexes of a page's lines that may be furniture: the first and the last
 * three in the content's order, and the top and the bottom line on the page
 * (a running head the typesetter drew after the text stands first on the page
 * but in the middle of its content).
 */
export function pageEdgeIndexes(lines) {
  const idx = edgeIndexes(lines.length);
  let top = -1;
  let bottom = -1;
  lines.forEach((l, i) => {
    if (top < 0 || l.y > lines[top].y) top = i;
    if (bottom < 0 || l.y < lines[bottom].y) bottom = i;
  });
  if (top >= 0) idx.add(top).add(bottom);
  return idx;
}

/** A line that opens in lower case, in any script with case. */
const LOWER_START_RE = /^\p{Ll}/u;
/** A letter of any script: a head's words hold some, a line of numbers and marks none. */
export const LETTER_RE = /\p{L}/u;

/** Whether a line reads as a sentence of the text, not as a head or a title: it opens in lower case or ends like a sentence. */
export const readsAsSentence = (text) => LOWER_START_RE.test(text) || CLAUSE_END_RE.test(text);

/** A running head's opening words: the first two words of its key. */
export function headPrefix(key) {
  return /^\S*(?: \S+)?/.exec(key)[0];
}

/** The height slot a head is counted at: heads drawn within a unit or two of each other share one. */
export const slotOf = (y) => Math.round(y / 2);

/** Whether a head found by `findRunningHeadPrefixes` stands at `y` (within a slot of where it was counted). */
export function headStandsAt(slots, y) {
  const s = slotOf(y);
  return slots.has(s) || slots.has(s - 1) || slots.has(s + 1);
}
