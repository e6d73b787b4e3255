// The texts behind the document list's search. While the list shows a search
// text, each saved document's searchable text is read from the store, one
// document at a time, and kept in a cache (per docId: the index entry's
// `updatedAt` when it was read, and the text) that lives while Write mode is
// mounted, so each saved version is read once. A document whose record cannot
// be read is cached with no text: it stays findable by its title only, is
// never taken for an empty document, and is tried again on the next pass.
import { useEffect, useState } from "../../foundation/react.js";
import { stripHtmlToText } from "../document/model.js";
import { searchableText } from "./find-model.js";

/**
 * One pass over `entries` (the document index, in order). `read(docId)`
 * resolves to the stored { doc } (null when nothing is stored) or rejects;
 * `superseded()` says whether a newer pass has taken over, in which case the
 * pass stops after the read on its way and changes nothing more. Resolves to
 * { changed, stopped }: how many cache entries it set, and whether it stopped.
 */
export async function loadDocTexts({ entries, cache, read, superseded, textOf = (doc) => searchableText(doc, stripHtmlToText) }) {
  let changed = 0;
  for (const entry of entries) {
    if (superseded()) return { changed, stopped: true };
    const had = cache.get(entry.docId);
    if (had && had.updatedAt === entry.updatedAt && typeof had.text === "string") continue;
    let text = null;
    try {
      const rec = await read(entry.docId);
      if (rec && rec.doc && typeof rec.doc === "object") text = textOf(rec.doc);
    } catch {
      text = null;
    }
    if (superseded()) return { changed, stopped: true };
    if (had && had.updatedAt === entry.updatedAt && had.text === text) continue;
    cache.set(entry.docId, { updatedAt: entry.updatedAt, text: typeof text === "string" ? text : null });
    changed++;
  }
  return { changed, stopped: false };
}

/** How many of `entries` have a cached record that could not be read. */
export function unreadableCount(entries, cache) {
  return entries.filter((x) => {
    const hit = cache.get(x.docId);
    return hit && hit.updatedAt === x.updatedAt && hit.text === null;
  }).length;
}

/**
 * Runs the loading passes for the list: a new pass whenever the trimmed
 * search text or the index changes (the one before is superseded, as it is
 * when the list closes); returns the texts-ready counter, raised after a pass
 * that was not superseded changed the cache, so the list is drawn again.
 */
export function useDocTexts({ cache, index, query, read }) {
  const [textsReady, setTextsReady] = useState(0);
  const q = String(query ?? "").trim();
  useEffect(() => {
    if (!q) return undefined;
    let over = false;
    loadDocTexts({ entries: index, cache, read, superseded: () => over }).then(({ changed, stopped }) => {
      if (!stopped && !over && changed > 0) setTextsReady((n) => n + 1);
    });
    return () => {
      over = true;
    };
  }, [q, index, cache]);
  return textsReady;
}
