// Lines written from right to left (Arabic, Hebrew) met in the order they are
// read. The PDF library gives each run's own text in reading order, but the
// runs of a line come in the order the producer drew them: from the left end
// of the line to the right (TeX), or in an order of its own (a word
// processor). Read so, a line whose halves are parted by a raised note
// number, or whose last word a word processor drew first, has its parts out
// of order. A line whose text is largely right to left is read from its
// right end: its runs are taken in the order of their places from right to
// left, a stretch of left-to-right runs inside it (numbers, Latin words)
// kept in its own order, as the page's reader reads it.
//
//   in:  the page's runs (upright), in the library's order
//   out: the same, the runs of each such line in reading order, their places
//        mirrored within the line, so that the lines stage, which builds a
//        line from left to right, meets them in that order with the gaps the
//        page shows between them; other runs as they are

/** A letter of a script written from right to left. */
const RTL_LETTER_RE = /(?=\p{L})[\p{sc=Hebrew}\p{sc=Arabic}\p{sc=Syriac}\p{sc=Thaana}\p{sc=Nko}\p{sc=Samaritan}\p{sc=Mandaic}]/u;
export const RTL_LETTERS_RE = /(?=\p{L})[\p{sc=Hebrew}\p{sc=Arabic}\p{sc=Syriac}\p{sc=Thaana}\p{sc=Nko}\p{sc=Samaritan}\p{sc=Mandaic}]/gu;
/** A letter or digit of any script: a run holding one and no right-to-left letter reads from left to right. */
const STRONG_RE = /[\p{L}\p{N}]/u;
const STRONGS_RE = /[\p{L}\p{N}]/gu;

const heightOf = (r) => Math.abs(Number(r.transform[3])) || Math.abs(Number(r.height)) || 12;

/**
 * Whether two runs, one after the other, stand on one line: on one baseline
 * (as the lines stage tells it), or the smaller raised or lowered within the
 * taller's type body (a note mark).
 */
function oneLine(a, b) {
  const ha = heightOf(a);
  const hb = heightOf(b);
  const dy = Number(b.transform[5]) - Number(a.transform[5]);
  if (Math.abs(dy) <= Math.max(1.5, 0.45 * Math.max(ha, hb))) return true;
  const [high, rise] = ha >= hb ? [ha, dy] : [hb, -dy];
  return Math.min(ha, hb) < high && rise <= 0.6 * high && -rise <= 0.35 * high;
}

/** The page's runs with each right-to-left line's runs in reading order (see the opening comment). */
export function inReadingOrder(runs) {
  const out = [];
  let start = 0;
  for (let i = 1; i <= runs.length; i++) {
    if (i < runs.length && oneLine(runs[i - 1], runs[i])) continue;
    const line = runs.slice(start, i);
    out.push(...(line.length > 1 && readsRightToLeft(line) ? rightToLeft(line) : line));
    start = i;
  }
  return out;
}

/** Whether more of a line's letters and digits are of right-to-left scripts than not. */
function readsRightToLeft(line) {
  let rtl = 0;
  let all = 0;
  for (const r of line) {
    rtl += (r.str.match(RTL_LETTERS_RE) || []).length;
    all += (r.str.match(STRONGS_RE) || []).length;
  }
  return rtl > all - rtl;
}

/**
 * A right-to-left line's runs in reading order, placed anew. In the order of
 * their places from left to right, each run reads right to left (it holds a
 * right-to-left letter), left to right (letters or digits only of other
 * scripts) or takes its neighbours' way (spaces, punctuation: left to right
 * only between two runs that read so). The line is read from the right: the
 * runs in reverse, each stretch of left-to-right runs in its own order; a
 * run's place is mirrored within the line's extent, a stretch's as a whole.
 */
function rightToLeft(line) {
  const placed = line.map((r) => ({ r, x: Number(r.transform[4]), w: Number(r.width) || 0 }));
  placed.sort((a, b) => a.x - b.x);
  const way = placed.map(({ r }) => (RTL_LETTER_RE.test(r.str) ? "r" : STRONG_RE.test(r.str) ? "l" : ""));
  for (let i = 0; i < way.length; i++) {
    if (way[i]) continue;
    let before = i - 1;
    while (before >= 0 && !STRONG_RE.test(placed[before].r.str)) before--;
    let after = i + 1;
    while (after < way.length && !STRONG_RE.test(placed[after].r.str)) after++;
    way[i] = before >= 0 && after < way.length && way[before] === "l" && way[after] === "l" ? "l" : "r";
  }
  const left = Math.min(...placed.map((p) => p.x));
  const right = Math.max(...placed.map((p) => p.x + p.w));
  const out = [];
  for (let i = placed.length - 1; i >= 0; ) {
    let j = i;
    if (way[i] === "l") while (j > 0 && way[j - 1] === "l") j--;
    // The stretch from j to i (one run, or left-to-right runs read in their own order).
    const from = placed[j].x;
    const to = Math.max(...placed.slice(j, i + 1).map((p) => p.x + p.w));
    const at = left + right - to;
    for (let k = j; k <= i; k++) {
      const { r, x } = placed[k];
      const t = [...r.transform];
      t[4] = way[k] === "l" ? at + (x - from) : left + right - (x + placed[k].w);
      out.push({ ...r, transform: t });
    }
    i = j - 1;
  }
  return withSpacesKept(out);
}

/**
 * The runs of a line in reading order, a run of spaces between two put
 * before the next as its own opening space: a word processor sets the words
 * of a justified right-to-left line with spaces drawn next to nothing wide,
 * which the lines stage, reading by gaps, would pass over.
 */
function withSpacesKept(runs) {
  const out = [];
  let space = false;
  for (const r of runs) {
    if (r.str && !r.str.trim()) space = out.length > 0;
    else if (space && r.str) {
      out.push({ ...r, str: " " + r.str });
      space = false;
    } else out.push(r);
  }
  return out;
}
