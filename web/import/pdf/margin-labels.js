// Labels set in a page's margin beside a line of its text: a year beside an
// entry of a register, a key's name beside what it does. A typesetter draws
// them after the page's text, so a text layer puts them after the words of
// the line they stand beside; a person reads them first. The lines stage
// asks, as it builds a page's lines from its runs, which runs are such labels.

/** A letter of a script written from right to left, whose runs go leftwards of their own accord. */
const RTL_LETTER_RE = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;

/**
 * Whether a run on the line's own baseline stands wholly left of the line's
 * start, set apart from it by half a type height or more: a label in the
 * margin (a year beside an entry, a key), drawn after the line's words. Runs
 * of a script written from right to left go leftwards as they are read.
 */
export function besideLineStart(line, str, x, y, w, h) {
  if (Math.abs(line.y - y) > Math.max(1.5, 0.45 * h) || x + w > line.x0 - 0.5 * h || !str.trim()) return false;
  return !RTL_LETTER_RE.test(str) && !RTL_LETTER_RE.test(line.text);
}

/** Leaders before a contents entry's page number: dots, spaced or not, or ellipses. */
const LEADERS_BEFORE_RE = /(?:[.·…\uFF0E\u30FB]\s*){3,}$/;

/** A label is short: a word or three ("Ctrl-N", "1962", "Esc x"). */
const LABEL_RE = /^\S+(?: \S+){0,2}$/;

/**
 * The page's lines (as the lines stage builds them, each with its last run
 * remembered: `tail` its text, `tailX` where it starts, `tailFrom` where the
 * line's words before it end) whose last run is a label in the right margin:
 * short, set apart from the line's words, which run to the text's right edge
 * (where three of the page's other lines or more end), and starting right
 * of that edge, in a column of such labels (two or more starting within a
 * type height of each other). A table's last cells and a second column's
 * words stand after words that end short of the edge, or at no edge of their
 * own; a contents entry's page number stands after its leaders.
 */
export function rightMarginLabels(lines) {
  // Most lines end in no run set apart so: those pages are done at once.
  const apart = lines.filter((l) => l.tail && l.tailX - l.tailFrom >= 0.5 * l.height && LABEL_RE.test(l.tail.trim()));
  if (apart.length < 2) return new Set();
  const ends = [];
  for (const l of lines) if (!apart.includes(l)) ends.push(l.xEnd);
  // The text's edge: the end most of the other lines share (within 3 units).
  let edge = NaN;
  let most = 2;
  for (const e of ends) {
    let n = 0;
    for (const f of ends) if (Math.abs(e - f) <= 3) n++;
    if (n > most) {
      most = n;
      edge = e;
    }
  }
  if (Number.isNaN(edge)) return new Set();
  const labels = apart.filter(
    (l) => Math.abs(l.tailFrom - edge) <= 0.5 * l.height && l.tailX > edge + 0.5 * l.height && !RTL_LETTER_RE.test(l.text) && !LEADERS_BEFORE_RE.test(l.text.slice(0, -l.tail.length)),
  );
  return new Set(labels.filter((l) => labels.some((m) => m !== l && Math.abs(m.tailX - l.tailX) <= l.height)));
}

/**
 * The line's text with its right margin label (`rightMarginLabels`) taken
 * off its end and set among the labels read before its words (`margin`);
 * its end is where its words end.
 */
export function takeRightMarginLabel(line) {
  const label = line.tail.trim();
  const text = line.text.trimEnd();
  if (!text.endsWith(label)) return;
  line.text = text.slice(0, -label.length);
  line.margin = line.margin ? `${line.margin} ${label}` : label;
  line.xEnd = line.tailFrom;
  if (line.cells) {
    const last = line.cells[line.cells.length - 1];
    if (last[0] >= line.tailX - 0.5) line.cells.pop();
    else last[1] = line.tailFrom;
    if (line.cells.length < 2) line.cells = null;
  }
}
