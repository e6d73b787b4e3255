// Slides shown a step at a time: a slide deck's frame goes on over several
// pages, each page showing what the last one did and a little more, under the
// frame's one title. Its title and the lines it opens with stand at the same
// place on pages in a row, as a running head does, and the furniture rules
// take them for one; they are the frame's own text, read once.
import { looksLikePageFurniture } from "./furniture.js";

/** The share of a page's lines that the next page shows again when it goes on with the same slide. */
const SHOWN_AGAIN = 0.8;

/** Whether page `b` shows most of what page `a` does (by the lines' texts): the same slide gone on. */
function showsAgain(a, b) {
  if (!a.length || !b.length) return false;
  const texts = new Set(b.map((l) => l.text));
  return a.filter((l) => texts.has(l.text)).length >= SHOWN_AGAIN * a.length;
}

/**
 * The furniture of every page (`furniture`, a set of lines of `pageLines`)
 * without the text of slides that go on over pages in a row: a line taken for
 * furniture only on pages of one such run is kept on the first of them (its
 * title, there a heading, and the lines it goes on with), and left out on the
 * others, which show it again. A line that recurs beyond the run (a deck's
 * headline with the talk's title), and page numbering ("2 / 5"), stay
 * furniture.
 */
export function withSlideText(pageLines, furniture) {
  if (!furniture.size) return furniture;
  const pages = pageLines || [];
  // Each page's run: the page that opens it, when the page goes on from the one before.
  const runStart = pages.map(() => 0);
  let any = false;
  for (let p = 1; p < pages.length; p++) {
    const goesOn = showsAgain(pages[p - 1], pages[p]);
    runStart[p] = goesOn ? runStart[p - 1] : p;
    if (goesOn) any = true;
  }
  if (!any) return furniture;
  // The pages each furniture text is taken on.
  const takenOn = new Map();
  pages.forEach((lines, p) => {
    for (const l of lines) {
      if (!furniture.has(l)) continue;
      if (!takenOn.has(l.text)) takenOn.set(l.text, new Set());
      takenOn.get(l.text).add(p);
    }
  });
  const out = new Set(furniture);
  pages.forEach((lines, p) => {
    for (const l of lines) {
      if (!furniture.has(l) || looksLikePageFurniture(l.text)) continue;
      // Kept where it is first shown, when every page it is taken on is of this page's run, and the run goes on.
      const on = [...takenOn.get(l.text)];
      if (Math.min(...on) === p && on.length > 1 && on.every((q) => runStart[q] === runStart[p])) out.delete(l);
    }
  });
  return out;
}
