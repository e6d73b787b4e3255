// The first step of the lines stage: a page's text runs as the page shows
// them, turned upright when the page is read turned.
//
//   in:  items  the page's runs, as the PDF library gives them
//        view   the page's box [x0, y0, x1, y1] (may be missing)
//   out: the runs to build lines of, in the same order: the same objects
//        when nothing changes, else copies with `transform` (and `str`)
//        changed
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
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !it.transform) continue;
    turns[quarterTurns(it.transform)] += it.str.length;
  }
  let q = 0;
  for (let k = 1; k < 4; k++) if (turns[k] > turns[q]) q = k;
  if (q === 0) return items;
  const out = [];
  for (const it of items) {
    if (!it || typeof it.str !== "string" || !it.transform) continue;
    out.push({ ...it, transform: turned(it.transform, q, view) });
  }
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
