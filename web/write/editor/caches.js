// The two per-section caches the hint and the contents read on every render:
// a section's headings and its chapter-heading lines, each kept with the text
// it was computed from and computed again only when that text changed.
import { useRef, useCallback } from "../../foundation/react.js";
import { chapterHeadingsIn, pageHeadings } from "./chapters.js";

export function useSectionCaches() {
  const headings = useRef(new Map());
  const chapterLines = useRef(new Map());
  const through = (cache, fn) => (sec) => {
    const hit = cache.current.get(sec.id);
    if (hit && hit.text === sec.text) return hit.value;
    const value = fn(sec.text || "");
    cache.current.set(sec.id, { text: sec.text, value });
    return value;
  };
  const headingsOf = useCallback(through(headings, pageHeadings), []);
  const chapterLinesOf = useCallback(through(chapterLines, chapterHeadingsIn), []);
  return { headingsOf, chapterLinesOf };
}
