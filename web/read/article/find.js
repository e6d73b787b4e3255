// Find in the article: every occurrence of the query in every paragraph,
// shown or not. Case is folded one UTF-16 unit at a time so that a folded
// text keeps the length and offsets of the original ("İ" lower-cases to two
// units; it is left as it is), and hits mark the right characters. Pure.

/** `s` lower-cased without changing its length or any offset. */
export function foldCase(s) {
  const t = String(s ?? "");
  const lower = t.toLowerCase();
  if (lower.length === t.length) return lower;
  let out = "";
  for (let i = 0; i < t.length; i++) {
    const l = t[i].toLowerCase();
    out += l.length === 1 ? l : t[i];
  }
  return out;
}

const foldedCache = new WeakMap();

function foldedParas(paras) {
  let f = foldedCache.get(paras);
  if (!f) {
    f = paras.map(foldCase);
    foldedCache.set(paras, f);
  }
  return f;
}

/** The hits { para, start, end } of `query` (trimmed, case folded), by paragraph then position, never overlapping. */
export function findHits(paras, query) {
  const q = foldCase(String(query ?? "").trim());
  if (!q || !Array.isArray(paras)) return [];
  const folded = foldedParas(paras);
  const hits = [];
  folded.forEach((text, para) => {
    let at = text.indexOf(q);
    while (at !== -1) {
      hits.push({ para, start: at, end: at + q.length });
      at = text.indexOf(q, at + q.length);
    }
  });
  return hits;
}

/** The current hit's index: `index` kept within the hits. */
export function currentHitIndex(index, count) {
  return count ? Math.min(Math.max(0, index), count - 1) : -1;
}

/** The hit `delta` away from the current one, wrapping around. */
export function steppedHitIndex(index, delta, count) {
  if (!count) return 0;
  return (currentHitIndex(index, count) + delta + count) % count;
}
