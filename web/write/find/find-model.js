// Finding a query in the open document's section boxes. The boxes are only
// read: matches become Range objects (painted with the Custom Highlight API by
// the view), nothing is inserted into the text.

/**
 * `s` lower-cased one UTF-16 unit at a time, each unit only where that keeps
 * its length, so offsets in the folded text are offsets in the original
 * ("İ" lower-cases to two units and so stays as it is).
 */
export function foldForFind(s) {
  const str = String(s ?? "");
  let out = "";
  for (let i = 0; i < str.length; i++) {
    const ch = str[i];
    const low = ch.toLowerCase();
    out += low.length === 1 ? low : ch;
  }
  return out;
}

/**
 * The ranges of every match of `query` in `boxes` (section boxes in order).
 * A match may run across formatting within one box, never from one box into
 * the next; matches do not overlap. A match whose range cannot be built is
 * dropped.
 */
export function collectFindRanges(query, boxes) {
  const needle = foldForFind(query);
  const ranges = [];
  if (!needle) return ranges;
  for (const box of boxes || []) {
    if (!box) continue;
    const doc = box.ownerDocument;
    const walker = doc.createTreeWalker(box, 4 /* NodeFilter.SHOW_TEXT */);
    const nodes = [];
    let text = "";
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      nodes.push({ node: n, start: text.length, end: text.length + n.data.length });
      text += n.data;
    }
    const hay = foldForFind(text);
    let from = 0;
    for (;;) {
      const at = hay.indexOf(needle, from);
      if (at < 0) break;
      const end = at + needle.length;
      from = end;
      // the start lies in the node holding it (a node's end belongs to the next);
      // the end in the first node ending at or after it (a node's start belongs to the previous)
      const a = nodes.find((x) => x.start <= at && at < x.end);
      const b = nodes.find((x) => x.start < end && end <= x.end);
      if (!a || !b) continue;
      try {
        const r = doc.createRange();
        r.setStart(a.node, at - a.start);
        r.setEnd(b.node, end - b.start);
        ranges.push(r);
      } catch {
        // a range that cannot be built drops its match
      }
    }
  }
  return ranges;
}

/**
 * The text around the first match of `q` (trimmed) in `text`: 18 characters
 * before it to 36 after its end, white space runs as one space, "…" where the
 * text goes on; null when there is no match. Folds case as the find does.
 */
export function snippetAround(text, q) {
  const needle = foldForFind(String(q ?? "").trim());
  const str = String(text ?? "");
  if (!needle) return null;
  const at = foldForFind(str).indexOf(needle);
  if (at < 0) return null;
  const from = Math.max(0, at - 18);
  const to = Math.min(str.length, at + needle.length + 36);
  const body = str.slice(from, to).replace(/\s+/g, " ");
  return (from > 0 ? "…" : "") + body + (to < str.length ? "…" : "");
}

// ---- searching every document -------------------------------------------------------------

/**
 * What the document list's search looks through in a stored document: each
 * section's title (when it has one) on its own line, then its plain text; the
 * sections joined by line breaks.
 */
export function searchableText(doc, plainText) {
  const sections = doc && Array.isArray(doc.sections) ? doc.sections : [];
  return sections
    .map((s) => {
      const title = s && typeof s.title === "string" && s.title ? s.title + "\n" : "";
      return title + plainText(s && typeof s.text === "string" ? s.text : "");
    })
    .join("\n");
}

/**
 * The snippet of a document for the list's search text `q`: the text around
 * its first match in the cached text (`cache`: docId → { updatedAt, text }),
 * or null without a cached text (never read, or its record could not be read)
 * or without a match.
 */
export function docSnippet(cache, docId, q) {
  const hit = cache && cache.get(docId);
  if (!hit || typeof hit.text !== "string") return null;
  return snippetAround(hit.text, q);
}

/** Whether a list entry's title holds `q` (trimmed), case folded as the find does. */
export function titleHolds(title, q) {
  const needle = foldForFind(String(q ?? "").trim());
  return !!needle && foldForFind(String(title ?? "")).includes(needle);
}
