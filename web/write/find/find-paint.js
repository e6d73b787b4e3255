// The find hits painted as the named highlight "pm-find": the highlight
// holds the hits of the section boxes within a screen of the view, not every
// hit of the document. Chromium rebuilds its paint of every range a highlight
// holds after any change to the page, off screen or not, so with a thousand
// hits standing a keystroke cost nearly twice one without; the hits of a
// box join the highlight as the box comes within a screen of the view (an
// IntersectionObserver says when), so what is on screen is painted as
// before. A box the observer has not reported on yet is painted.
import { canPaintHighlights, clearHighlight } from "../../foundation/highlights.js";

/** How far above and below the window a box's hits are painted: one window height. */
const NEAR = "100% 0px";

/**
 * The paint of one highlight `name`: `update(next, fresh)` with every box's
 * hits (a Map of box to its painted ranges, in document order; an unchanged
 * box keeps the very array it had, which is skipped), `fresh` when the query
 * changed; `clear()` takes the highlight off and forgets the boxes.
 */
export function createFindPaint(name) {
  let marks = new Map();
  // boxes the observer last saw more than a screen away: their hits are not in the highlight
  const far = new Set();
  let observer = null;

  const highlight = () => {
    let h = CSS.highlights.get(name);
    if (!h) {
      h = new Highlight();
      CSS.highlights.set(name, h);
    }
    return h;
  };

  function seen(entries) {
    let h = null;
    for (const entry of entries) {
      const box = entry.target;
      if (!marks.has(box)) continue;
      const wasFar = far.has(box);
      if (entry.isIntersecting === !wasFar) continue;
      h = h || highlight();
      if (entry.isIntersecting) {
        far.delete(box);
        for (const m of marks.get(box)) h.add(m);
      } else {
        far.add(box);
        for (const m of marks.get(box)) h.delete(m);
      }
    }
  }

  function clear() {
    if (observer) observer.disconnect();
    observer = null;
    marks = new Map();
    far.clear();
    clearHighlight(name);
  }

  function update(next, fresh) {
    if (!canPaintHighlights()) return;
    if (fresh) clear();
    if (!observer && typeof IntersectionObserver === "function") observer = new IntersectionObserver(seen, { rootMargin: NEAR });
    const h = highlight();
    // a hit the edit left where it was keeps its place in the highlight:
    // taking a range out of a highlight costs WebKit a repaint of its own
    for (const [box, old] of marks) {
      const now = next.get(box);
      if (now === old) continue;
      if (!now) {
        if (observer) observer.unobserve(box);
        if (far.delete(box)) continue;
      } else if (far.has(box)) continue;
      const keep = new Set(now || []);
      for (const m of old) if (!keep.has(m)) h.delete(m);
    }
    for (const [box, now] of next) {
      const old = marks.get(box);
      if (now === old) continue;
      if (!old && observer) observer.observe(box);
      if (far.has(box)) continue;
      const had = new Set(old || []);
      for (const m of now) if (!had.has(m)) h.add(m);
    }
    marks = next;
  }

  return { update, clear };
}
