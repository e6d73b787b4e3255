// Letters drawn a little above or below the line inside a word, as the TeX
// family's logos draw theirs: "LaTeX" is an L, a small A raised and kerned
// back under the L's arm, then T, a lowered E and X; "XeTeX" turns its E and
// lowers it; "LaTeX2ε" lowers its ε. Such a letter stands within the word's
// width, touching the letters on either side without a space, and the word
// reads as one ("LATEX", as its glyphs are named). A raised letter set apart
// from the next word, or a raised number, is a note mark, an affiliation or
// an exponent, and is left to the join rule.

/** Off the line's baseline by more than this share of the type height: shifted. */
const SHIFT = 0.1;
/** Touching: a gap to the letters before of at most this share of the type height, */
const TOUCH = 0.1;
/** and drawn back over them by at most a type height (a logo's kern, or a turned letter's own width). */
const OVERLAP = 1.0;

const LETTER_END_RE = /\p{L}$/u;
const LETTER_OR_DIGIT_END_RE = /[\p{L}\p{N}]$/u;
const LETTER_START_RE = /^\p{L}/u;

const touches = (gap, height) => gap <= TOUCH * height && gap >= -OVERLAP * height;

/**
 * Whether a run `str` at baseline `y`, type height `h`, `gap` after the end
 * of `line`, is a letter shifted within the word the line ends in: off the
 * baseline, touching, opening with a letter. "same" when it is in the
 * line's own type, after a letter or a digit (a lowered E, the lowered ε of
 * "2ε": one word now); "small" when smaller, after a letter (a raised A: one
 * word only when the word goes on right after it, `goesOnAfterShifted`);
 * else "" (the words after a line's raised opening mark are no part of it).
 */
export function shiftedInWord(line, str, gap, y, h) {
  if (Math.abs(y - line.y) <= SHIFT * line.height || !touches(gap, line.height) || !LETTER_START_RE.test(str)) return "";
  if (Math.abs(h - line.height) <= 0.1 * line.height) return LETTER_OR_DIGIT_END_RE.test(line.text) ? "same" : "";
  return h < line.height && LETTER_END_RE.test(line.text) ? "small" : "";
}

/**
 * Whether the run after a shifted letter goes on with the word: back on the
 * line's baseline, touching it, and opening with a letter ("TEX" after the
 * raised A of "LA").
 */
export function goesOnAfterShifted(line, str, gap, y) {
  return Math.abs(y - line.y) <= SHIFT * line.height && touches(gap, line.height) && LETTER_START_RE.test(str);
}
