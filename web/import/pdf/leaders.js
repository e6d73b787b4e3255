// The leaders of a contents line: the dots or ellipses that fill the gap
// between an entry and its page number. The lines stage drops them and marks
// the line a contents entry.

/** A leader's dot: a stop (ASCII or full-width) or a middle dot (Latin, Japanese, half-width). */
const LEADER_DOTS = new Set([".", "\uFF0E", "\u00B7", "\u30FB", "\uFF65"]);
/** A leader's ellipsis (three dots on the baseline or at mid-height, or two). */
const LEADER_ELLIPSES = new Set(["\u2026", "\u22EF", "\u2025"]);
const DIGIT_RE = /\d/;
const ROMAN_RE = /[ivxlc]/;
const SPACE_RE = /\s/;

/**
 * The leaders of a contents line ("2.1 Copies . . . . . 3", "一、潮汐表的阅读
 * ……………… 1", "三、夜间出港··········3", "Tide tables_______11") made
 * one space: five dots or more, spaced or not, or three ellipses or more
 * (two are the ellipsis of Chinese prose), before the page number or the
 * line's end, or five underscores or more before the page number (arabic,
 * or a front matter's roman, "ix"). Such a line is marked `contentsEntry`: a
 * block of its own and never a heading.
 */
export function dropDotLeaders(text) {
  // Read back from the line's end over its page number: most lines end in no
  // leader at all and are done at once, without a search from every position.
  let end = text.length;
  while (end > 0 && SPACE_RE.test(text[end - 1])) end--;
  let digits = 0;
  while (digits < 4 && end > 0 && DIGIT_RE.test(text[end - 1])) {
    end--;
    digits++;
  }
  // A front matter's page numbers are roman ("Preface . . . . . ix"): after a space, leaders before it.
  if (!digits) {
    let k = end;
    while (end - k < 7 && k > 0 && ROMAN_RE.test(text[k - 1])) k--;
    if (k < end && k > 0 && SPACE_RE.test(text[k - 1])) {
      digits = end - k;
      end = k;
    }
  }
  let start = end;
  let dots = 0;
  let ellipses = 0;
  let rules = 0;
  for (; start > 0; start--) {
    const ch = text[start - 1];
    if (LEADER_DOTS.has(ch)) dots++;
    else if (LEADER_ELLIPSES.has(ch)) ellipses++;
    else if (!SPACE_RE.test(ch)) break;
  }
  // Underscores lead to a page number only: a run of them alone is a blank to fill in.
  for (; digits && start > 0 && text[start - 1] === "_"; start--) rules++;
  if (dots < 5 && ellipses < 3 && rules < 5) return text;
  return text.slice(0, start) + " " + text.slice(end);
}
