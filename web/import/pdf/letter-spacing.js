// Words set letter-spaced (tracked), as titles, logos and display heads
// are: "T I D E   G A U G E S" reads "TIDE GAUGES". The PDF library hands
// such a line over as single letters, one run each or a few to a run with a
// space between each two, and the gaps between the runs are measured here:
// the even gaps are the letter spacing, only the clearly wider ones are the
// spaces between words.
import { medianOf } from "../shared/index.js";

/**
 * A character of a full-width script (CJK ideographs and punctuation, kana,
 * Hangul, full-width forms): set in a font of equal widths, as every such
 * font is, never code, and never letter-spaced into Latin words.
 */
export const FULL_WIDTH_RE = /[\u1100-\u115F\u2E80-\uA4CF\uAC00-\uD7AF\uF900-\uFAFF\uFE30-\uFE4F\uFF00-\uFF60\uFFE0-\uFFE6]/;

/** A run of single letters with one space between each two ("G A U G E S", "O"). */
const SPACED_LETTERS_RE = /^\p{L}(?: \p{L})*$/u;

/** Whether a run's text is single letters each standing apart (or one letter). */
export function isSpacedLetters(str) {
  // (Its second character is looked at first: nearly every run is plain words.)
  if (str.length > 1 && str[1] !== " ") return false;
  return SPACED_LETTERS_RE.test(str) && !FULL_WIDTH_RE.test(str);
}

/** A gap this many times the letter spacing, or more, is a space between words. */
const WORD_GAP = 1.5;
/**
 * A letter's advance, in type heights, when guessing the spacing inside a run
 * whose letters the library has already set apart with spaces: a capital's
 * and a small letter's, about as wide as in the common text faces.
 */
const CAPITAL = 0.68;
const SMALL = 0.46;
/**
 * Where the library sets letters apart inside one run, their gap lies between
 * these shares of the type height (below, it puts in no space; above, it ends
 * the run).
 */
const IN_RUN_MIN = 0.102;
const IN_RUN_MAX = 0.6;

/** The gap between the letters of a run of `n` letters set apart by the library, guessed from its width. */
function gapInRun(piece, n, h) {
  let letters = 0;
  for (let i = 0; i < piece.str.length; i += 2) letters += /\p{Lu}/u.test(piece.str[i]) ? CAPITAL : SMALL;
  const gap = (piece.w - letters * h) / (n - 1);
  return Math.min(IN_RUN_MAX * h, Math.max(IN_RUN_MIN * h, gap));
}

/**
 * The opening runs of a line, each single letters standing apart
 * (`isSpacedLetters`; `pieces`: { str, x, w }, in order, type height `h`),
 * read as letter-spaced words: their letters closed up, a space only where a
 * gap is at least 1.5 times the even gap between letters. `nextGap`, when
 * the line goes on, is the gap to the run after them. Null when they are not
 * letter-spaced words: fewer than four letters ("x y z"), gaps not wider than
 * letters set tight, or as wide as a table's cells, letter gaps uneven, no
 * word of three letters, one word of small letters set by itself in runs
 * ("a b c d"), or letters no further from the words after them than from
 * each other ("a b c d are the gauges").
 */
export function lettersClosedUp(pieces, h, nextGap) {
  let letters = 0;
  const gaps = [];
  const guesses = [];
  for (let i = 0; i < pieces.length; i++) {
    const p = pieces[i];
    const n = (p.str.length + 1) / 2;
    letters += n;
    if (n > 1) guesses.push(gapInRun(p, n, h));
    if (i) gaps.push(p.x - (pieces[i - 1].x + pieces[i - 1].w));
  }
  if (letters < 4) return null;
  const even = medianOf([...gaps, ...guesses]);
  if (!(even >= 0.1 * h && even < h)) return null;
  if (nextGap !== undefined && nextGap < WORD_GAP * even) return null;
  // A gap drawn back over the letter before, or a word's width, is a space.
  const wide = gaps.map((d) => d < -0.1 * h || d >= WORD_GAP * even);
  const spaced = gaps.filter((d, i) => !wide[i] && d > 0.28 * h);
  if (spaced.length > 1 && Math.max(...spaced) > 1.35 * Math.min(...spaced)) return null;
  let text = pieces[0].str.replace(/ /g, "");
  for (let i = 1; i < pieces.length; i++) text += (wide[i - 1] ? " " : "") + pieces[i].str.replace(/ /g, "");
  const words = text.split(" ");
  if (!words.some((w) => w.length >= 3)) return null;
  if (words.length === 1 && pieces.length > 1 && !/^\p{Lu}/u.test(text)) return null;
  return text;
}
