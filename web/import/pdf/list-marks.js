// The marks a list item opens with: a number with a stop or a bracket, a
// letter, a number in brackets, a circled number. The paragraph rules (the
// blocks stage) keep an item a paragraph by them, and the heading cues
// (headings/) tell an item of a numbered list from a numbered heading.

/**
 * A list item's number and its form: "2." → [2, "."], "(b)" → [2, "()"],
 * "（3）" → [3, "（）"], "②" → [2, "①"]; null for a text that opens with none.
 */
export function itemNumber(text) {
  const circled = circledNumber(text);
  if (circled) return circled;
  const m = /^(?:(\d{1,2})([.)])\s|([a-z])([.)])\s|([(（])(\d{1,2}|[a-z])([)）]))/.exec(text);
  if (!m) return null;
  if (m[1]) return [Number(m[1]), m[2]];
  if (m[3]) return [m[3].charCodeAt(0) - 96, `a${m[4]}`];
  const n = /\d/.test(m[6]) ? Number(m[6]) : m[6].charCodeAt(0) - 96;
  return [n, m[5] + m[7]];
}

/** The first of each run of circled, bracketed and dingbat numbers: ①, ⑴, ❶. */
const CIRCLED_FIRSTS = [0x2460, 0x2474, 0x2776];
const CIRCLED_COUNTS = [20, 20, 10];

/** A text opening with a circled, bracketed or dingbat number → [its value, the run's first], else null. */
function circledNumber(text) {
  const c = text.charCodeAt(0);
  for (let k = 0; k < CIRCLED_FIRSTS.length; k++) {
    const n = c - CIRCLED_FIRSTS[k];
    if (n >= 0 && n < CIRCLED_COUNTS[k]) return [n + 1, String.fromCharCode(CIRCLED_FIRSTS[k])];
  }
  return null;
}

/** A dash or a bullet opening a list item, then a space and its words: "— Placer …", "• Read …". */
const DASH_MARK_RE = /^([—–\-•●▪◦‣∙])\s+\S/;

/** The dash or bullet a text opens with as a list item's mark, else "". */
export function dashMark(text) {
  const m = DASH_MARK_RE.exec(text);
  return m ? m[1] : "";
}
