// Named text highlights (the CSS Custom Highlight API): find hits, sentence
// pairs. WebKit does not redraw the text of a highlight that leaves the
// registry, deleted or replaced by another, so its paint would stay on screen
// until something else redrew that text: a highlight is emptied of its ranges
// first, which WebKit does redraw. Nothing is painted where the engine has no
// named highlights.

/** Whether the engine paints named highlights. */
export const canPaintHighlights = () => typeof CSS !== "undefined" && !!CSS.highlights && typeof Highlight === "function";

/** Takes the highlight `name` off the page, its paint with it. */
export function clearHighlight(name) {
  if (!canPaintHighlights()) return;
  const painted = CSS.highlights.get(name);
  if (painted) painted.clear();
  CSS.highlights.delete(name);
}

/** Paints `ranges` as the highlight `name`, in place of what it painted before. */
export function setHighlight(name, ranges) {
  if (!canPaintHighlights()) return;
  clearHighlight(name);
  if (ranges.length) CSS.highlights.set(name, new Highlight(...ranges));
}
