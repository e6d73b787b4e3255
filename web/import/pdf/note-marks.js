// The marks a note opens with: a footnote's number or sign at the start of its
// line, as the page's foot sets them. The footnote zone is found by them (the
// zones stage) and the notes are told apart by them (the structure stage).

// A note's number is written in the digits of its text's script ("1", "١",
// "۱", "१"): each is a decimal digit (\p{Nd}), read by its value.

/** A footnote's own mark at the start of its line, followed by text (∗ is the asterisk of math fonts). */
export const NOTE_MARK_RE =
  /^(?:\p{Nd}{1,3}(?:\.\s*|\s+)|[*∗†‡§¶]{1,3}\s*|[\u2460-\u2473\u2474-\u2487\u2776-\u277f]\s*)(?=\S)/u;
/**
 * A note number set tight against the Chinese text of its note ("1本文所引…"),
 * as CJK typesetting does; one to three digits, so a year is not one.
 */
const CJK_NOTE_MARK_RE = /^\d{1,3}(?=[\u3400-\u9FFF])/;
/** A note number closed by a parenthesis, as Japanese and Chinese TeX sets them: "2) 送付の方法は…". */
const PAREN_NOTE_MARK_RE = /^\p{Nd}{1,3}\)\s*(?=\S)/u;
/**
 * Numbers only, one or more, set apart by white space ("0", "1950 1960 1970",
 * "-0.5 0 0.5", "20%"): a graph's tick labels, drawn, not read.
 */
export const NUMBERS_ONLY_RE = /^[-−+]?\p{Nd}[\p{Nd}.,٫٬]*[%٪]?(?:\s+[-−+]?\p{Nd}[\p{Nd}.,٫٬]*[%٪]?)*$/u;
/** A note's own mark at the start of a line of a footnote zone (a line of numbers only opens none). */
export const hasNoteMark = (text) =>
  (NOTE_MARK_RE.test(text) || CJK_NOTE_MARK_RE.test(text) || PAREN_NOTE_MARK_RE.test(text)) && !NUMBERS_ONLY_RE.test(text);
/** A circled, bracketed or dingbat number at the start, as Chinese journals number their notes. */
export const CIRCLED_MARK_RE = /^[\u2460-\u2473\u2474-\u2487\u2776-\u277f]/;
/** A circled note number that the text layer gives back as a plain letter. */
export const LETTER_MARK_RE = /^[a-t]\s+[A-Z\u3400-\u9FFF“"(]/;

/**
 * The raised marks a line's text was built without (`marks`, each the mark
 * and the line's text before it), placed in the finished `text`: each
 * `{ mark, at, after }`, `at` its place counted back from the text's end (a
 * mark keeps its place when words are put before the line), `after` the
 * character it stood after. A mark whose words the finished text does not
 * open with is not kept. Null when none is kept.
 */
export function passedMarks(marks, text) {
  const out = [];
  for (const { before, mark } of marks) {
    const words = before.replace(/\s+/g, " ").trim();
    if (!words || !text.startsWith(words)) continue;
    out.push({ mark, at: text.length - words.length, after: words[words.length - 1] });
  }
  return out.length ? out : null;
}

/** A mark's notes: the numbers or the sign it names ("2", "2,3", "1–3", "٢", "†"). */
export function markKeys(mark) {
  if (/^\p{Nd}/u.test(mark)) return mark.split(/[,،–-]/).map((n) => String(numberValue(n)));
  return [mark.replace(/∗/g, "*")];
}

/** The note a line of notes opens: its number, its sign, or null. */
export function noteKeyOf(text) {
  const m = /^(?:(\p{Nd}{1,3})(?=[.)\s\u3400-\u9FFF])|([*∗†‡§¶]{1,3}))/u.exec(text);
  if (!m) return null;
  return m[1] ? String(numberValue(m[1])) : m[2].replace(/∗/g, "*");
}

/** The number a line opens with (one to three digits of any script), or NaN. */
export function leadingNumber(text) {
  const m = /^\p{Nd}{1,3}(?!\p{Nd})/u.exec(text);
  return m ? numberValue(m[0]) : NaN;
}

const DIGIT_RE = /^\p{Nd}$/u;
const isDigit = (code) => DIGIT_RE.test(String.fromCodePoint(code));

/**
 * The value of a number written in the decimal digits of any script. Each
 * script's digits stand in a row from zero to nine (some scripts' rows next
 * to each other, as the mathematical digits do), so a digit's value is its
 * place in its row.
 */
export function numberValue(digits) {
  let value = 0;
  for (const ch of String(digits)) {
    const code = ch.codePointAt(0);
    if (code >= 48 && code <= 57) value = 10 * value + code - 48;
    else if (isDigit(code)) {
      let zero = code;
      while (isDigit(zero - 1)) zero--;
      value = 10 * value + ((code - zero) % 10);
    } else return NaN;
  }
  return value;
}
