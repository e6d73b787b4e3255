// A document range over characters of an element's text, however many
// pieces (highlights, find hits, page marks) the text is drawn in.

/**
 * The range over the characters `start` to `end` (end exclusive) of `node`'s
 * text: it starts in the first text node whose end is at or past `start` and
 * ends in the first one from there whose end is at or past `end`; null when
 * the text is shorter.
 */
export function rangeForOffsets(node, start, end) {
  if (!node || start < 0 || end < start) return null;
  const doc = node.ownerDocument;
  const walker = doc.createTreeWalker(node, 4 /* NodeFilter.SHOW_TEXT */);
  let pos = 0;
  let range = null;
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const len = t.data.length;
    const tEnd = pos + len;
    if (!range && start <= tEnd) {
      range = doc.createRange();
      range.setStart(t, start - pos);
    }
    if (range && end <= tEnd) {
      range.setEnd(t, end - pos);
      return range;
    }
    pos = tEnd;
  }
  return null;
}
