// The first step of the lines stage: a page's text runs as the page shows
// them, turned upright when the page is read turned, and without the text of
// glyphs the text layer cannot name.
//
//   in:  items  the page's runs, as the PDF library gives them
//        view   the page's box [x0, y0, x1, y1] (may be missing)
//   out: the runs to build lines of, in the same order but for the runs of
//        a right-to-left line, those of a font the text layer cannot name
//        left out: the same objects when nothing changes, else copies with
//        `transform` or `str` changed
//
// A landscape page (a wide table, a slide) is often stored upright and shown
// turned (its /Rotate), its text drawn turned the other way so that it reads
// upright as shown: each run's matrix is then turned ([0, h, −h, 0, x, y] for
// a quarter turn), and along the stored y every line of the page stands at
// one place. The page is read in the direction most of its text runs: each
// run's position and matrix are turned by the quarter turns that set that
// direction upright. A page whose text runs upright, as nearly every page's
// does, and the few turned runs on it (a label up a margin), are passed as
// they are.
//
// A font whose glyphs the text layer cannot name (a sample of a script, the
// pieces of a line a graph is drawn with, a symbol font with a careless
// character map) gives its codes as they are: control characters, and the
// ASCII letters that share those codes, which the page does not show. A
// control character never reaches the text. In a font whose text on the page
// is largely made of them, a stretch (its runs one after another on one line)
// that is largely made of them, or holds no word, is not read at all, its
// letters being no more the page's than its control characters; the same
// font's other stretches, its headings and labels whose letters it does name,
// are read as any text.
//
// A line written from right to left (as the library marks a run, `dir`) is
// read from its right end (right-to-left.js).

import { inReadingOrder } from "./right-to-left.js";

/** A control character that is not white space (white space is made one space later). */
const CONTROL_RE = /[\u0000-\u0008\u000E-\u001F\u007F-\u009F]/;
const CONTROLS_RE = /[\u0000-\u0008\u000E-\u001F\u007F-\u009F]/g;

/**
 * A font's text on the page, and a stretch of it, that holds at least this
 * share of control characters (of its characters other than white space)
 * names nothing the page shows. Below it (a code or two a body font's
 * character map missed, among a page of its text), only the control
 * characters go.
 */
const UNMAPPED_SHARE = 0.125;
/**
 * Two letters in a row: a stretch of such a font that holds none (a lone
 * letter among the pieces of a drawn line) is no word of the page either.
 */
const WORD_RE = /\p{L}\p{L}/u;
/** A gap between two runs of one line this many type heights wide parts their stretches (a label and its row of samples). */
const STRETCH_GAP = 2;

/**
 * The quarter turns (0 to 3, counter-clockwise) of a run's writing direction
 * on the stored page: 0 left to right, 1 upwards, 2 right to left, 3
 * downwards.
 */
function quarterTurns(t) {
  const a = Number(t[0]);
  const b = Number(t[1]);
  if (Math.abs(a) >= Math.abs(b)) return a < 0 ? 2 : 0;
  return b > 0 ? 1 : 3;
}

/** The page's runs as the page reads (see the opening comment). */
export function pageRuns(items, view) {
  if (!items || !items.length) return items || [];
  const turns = [0, 0, 0, 0];
  let controls = null;
  let mirrored = false;
  let rtl = false;
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !it.transform) continue;
    if (CONTROL_RE.test(it.str)) (controls ||= new Set()).add(it.fontName);
    if (it.dir === "rtl") rtl = true;
    // A mirrored run says nothing of the way the page is turned.
    if (isMirrored(it.transform)) mirrored = true;
    else turns[quarterTurns(it.transform)] += it.str.length;
  }
  let q = 0;
  for (let k = 1; k < 4; k++) if (turns[k] > turns[q]) q = k;
  if (q === 0 && !controls && !mirrored && !rtl) return items;
  const unmapped = controls ? unmappedRuns(items, unmappedFonts(items, controls)) : null;
  const out = [];
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !it.transform) continue;
    if (unmapped && unmapped.has(it)) continue;
    const str = controls && controls.has(it.fontName) ? it.str.replace(CONTROLS_RE, "") : it.str;
    if (q === 0 && mirrored && isMirrored(it.transform)) out.push(unmirrored(it, str));
    else if (q === 0 && str === it.str) out.push(it);
    else out.push({ ...it, str, transform: q === 0 ? it.transform : turned(it.transform, q, view) });
  }
  return rtl ? inReadingOrder(out) : out;
}

/** A run drawn mirrored (its matrix turns the glyphs over, as a logo's reversed letter is drawn), on an upright page. */
const isMirrored = (t) => t[0] * t[3] - t[1] * t[2] < 0 && Math.abs(t[0]) >= Math.abs(t[1]);

/**
 * A mirrored run read as it stands on the page: its first glyph reaches back
 * to the left of the run's position, by about a character's share of its
 * width, and the pen goes on to the right after it, where the library puts a
 * space for the turning back ("E TEX" for the reversed E of "XETEX"): the
 * run is read upright from its first glyph's left edge, without that space.
 */
function unmirrored(it, str) {
  const [a, b, c, d, x, y] = it.transform;
  const w = Number(it.width) || 0;
  const share = w / Math.max(1, str.length);
  // The turned glyph is most often a capital, wider than a character's share of a long run.
  const first = Math.min(w, Math.max(share, 0.6 * Math.abs(d)));
  const text = str.replace(/^(\S) (?=\p{L})/u, "$1");
  // Without that space the run ends a character's share short of its width.
  return { ...it, str: text, width: text === str ? w : w - share, transform: [-a, b, c, d, x - first, y] };
}

/** The fonts (of those in `controls`) whose text on the page is largely control characters. */
function unmappedFonts(items, controls) {
  const chars = new Map();
  const bad = new Map();
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !controls.has(it.fontName)) continue;
    const shown = it.str.replace(/\s+/g, "");
    chars.set(it.fontName, (chars.get(it.fontName) || 0) + shown.length);
    bad.set(it.fontName, (bad.get(it.fontName) || 0) + (shown.match(CONTROLS_RE) || []).length);
  }
  const out = new Set();
  for (const [font, n] of chars) if (bad.get(font) >= UNMAPPED_SHARE * n) out.add(font);
  return out;
}

/**
 * The runs (of the fonts `fonts`) in stretches largely made of control
 * characters, or holding no word: a stretch is a font's runs one after another on one baseline
 * (the pieces of a drawn line step up or down), none set apart from the last by a gap of
 * `STRETCH_GAP` type heights.
 */
function unmappedRuns(items, fonts) {
  const out = new Set();
  let stretch = [];
  let chars = 0;
  let bad = 0;
  let text = "";
  let last = null;
  const close = () => {
    if (stretch.length && (bad >= UNMAPPED_SHARE * chars || !WORD_RE.test(text))) for (const it of stretch) out.add(it);
    stretch = [];
    chars = 0;
    bad = 0;
    text = "";
  };
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !it.transform) continue;
    if (!fonts.has(it.fontName)) {
      close();
      last = null;
      continue;
    }
    // White space between runs (the library's own, filling a gap) parts nothing and is no text.
    if (!it.str.trim()) continue;
    const t = it.transform;
    const h = Math.abs(Number(t[3])) || Math.abs(Number(t[0])) || Math.abs(Number(it.height)) || 1;
    const x = Number(t[4]);
    const y = Number(t[5]);
    const goesOn =
      last && last.fontName === it.fontName && Math.abs(y - last.y) <= 0.1 * h && x - last.end < STRETCH_GAP * h && x >= last.x;
    if (!goesOn) close();
    const shown = it.str.replace(/\s+/g, "");
    stretch.push(it);
    chars += shown.length;
    bad += (shown.match(CONTROLS_RE) || []).length;
    text += it.str;
    last = { fontName: it.fontName, x, y, end: x + (Number(it.width) || 0) };
  }
  close();
  return out;
}

/**
 * A run's matrix `t` turned back by `q` quarter turns (clockwise), with its
 * position measured on the page as shown: x from the shown page's left edge,
 * y up from its foot (`view`, the stored page's box; without one the
 * positions keep their distances and may fall below zero).
 */
function turned(t, q, view) {
  const [x0, y0, x1, y1] = view && view.length === 4 ? view.map(Number) : [0, 0, 0, 0];
  const [a, b, c, d, e, f] = t.map(Number);
  // A clockwise quarter turn: (u, v) → (v, −u).
  if (q === 1) return [b, -a, d, -c, f - y0, x1 - e];
  if (q === 2) return [-a, -b, -c, -d, x1 - e, y1 - f];
  return [-b, a, -d, c, y1 - f, e - x0];
}
