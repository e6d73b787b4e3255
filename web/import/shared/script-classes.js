// What counts as words in a text of any script: letters (ideographs, kana and
// Hangul among them) with the marks that combine with them, and digits. A
// text layer whose fonts carry no usable character mapping gives back
// punctuation, symbols, private-use glyphs, replacement characters and
// control characters instead; the importers tell the two apart with these.
import { CJK_RE } from "./text-join.js";

/** One letter of any script with the marks that combine with it (Devanagari vowel signs, Arabic and Hebrew points). */
const LETTER = String.raw`\p{L}\p{M}*`;

/** Two letters of any script in a row: a word, not digits and punctuation. */
export const TWO_LETTERS_RE = new RegExp(`(?:${LETTER}){2}`, "u");

/** Three letters of any script in a row, as a title holds. */
export const THREE_LETTERS_RE = new RegExp(`(?:${LETTER}){3}`, "u");

// A letter, digit or mark of any script, or a CJK character (whose
// full-width forms and signs have always counted as Chinese text).
const READABLE_RE = new RegExp(`[\\p{L}\\p{N}\\p{M}${CJK_RE.source.slice(1, -1)}]`, "u");
const SPACE_RE = /\s/;

/**
 * Of the characters other than white space, the share that are letters,
 * digits or combining marks of any script, or CJK characters; 0 when there
 * are none. It runs over a whole document's text: ASCII, most of most
 * texts, is told apart without a pattern.
 *
 * An accented Latin letter (of Latin-1 and the Latin extensions) counts only
 * in a word that holds an ASCII letter too, as every word of a Latin script
 * nearly always does ("été", "źdźbło"), or alone (French "à"): a font without a character map read by
 * its codes gives a text of them, and of Latin-1's signs, instead of its own
 * script's (Thai set in TIS-620's codes reads "·èÒàÃ×Í"), which is no more
 * readable than punctuation.
 */
export function readableTextRatio(text) {
  const s = String(text == null ? "" : text);
  let all = 0;
  let good = 0;
  // The word being read: its accented Latin letters count once it shows an ASCII letter, or when it has one alone.
  let latin = 0;
  let ascii = false;
  const wordEnds = () => {
    if (ascii || latin === 1) good += latin;
    latin = 0;
    ascii = false;
  };
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) {
      if (c === 32 || (c >= 9 && c <= 13)) {
        wordEnds();
        continue;
      }
      all++;
      if (c >= 48 && c <= 57) good++;
      else if ((c | 32) >= 97 && (c | 32) <= 122) {
        good++;
        ascii = true;
      }
      continue;
    }
    const point = s.codePointAt(i);
    if (point > 0xffff) i++;
    const ch = String.fromCodePoint(point);
    if (SPACE_RE.test(ch)) {
      wordEnds();
      continue;
    }
    all++;
    if (!READABLE_RE.test(ch)) continue;
    if (point <= 0x24f && LATIN_LETTER_RE.test(ch)) latin++;
    else good++;
  }
  wordEnds();
  return all ? good / all : 0;
}

/** A letter of Latin-1 or the Latin extensions A and B. */
const LATIN_LETTER_RE = /\p{L}/u;
