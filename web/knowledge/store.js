// The knowledge base's records: the added files (one index, one record per
// file) and the in-memory documents every search works on, files and readings.
//
// The index is a kept record (see the store's kept-records helper): one found
// damaged is copied aside and starts again empty; one that could not be read
// is never written over, a read that failed is not kept, and an add or a
// removal made meanwhile waits in memory until it can be read. Every change
// of the index is one ordered read-change-write of the store, so an add and a
// removal that overlap both survive.
import { L } from "../foundation/lang.js";
import { uid } from "../foundation/lang.js";
import { storage } from "../storage/store.js";
import { changeKeptRecord, readKeptRecord } from "../storage/kept-records.js";
import { fileToPlainText, fileExt } from "../import/index.js";
import { backupRefusedText } from "./backup-guard.js";
import { fileImportWork } from "../import/work/index.js";
import { kbWork, KeptText } from "./kb-work.js";
import { NOTHING_KEPT } from "./work.js";
import { TextPieces } from "../foundation/text-pieces.js";
import { READ_SESSION_INDEX_KEY, readSessionKeyFor, deriveReadingTitle } from "../storage/readings.js";

export const KB_INDEX_KEY = "kb-index-v1";
export const kbItemKey = (id) => "kb-item-v1:" + id;
/** Characters kept from one file. */
export const KB_MAX_TEXT = 3000000;
/** Window event fired after every save of the index. */
export const KB_EVENT = "pm-kb-changed";

/** The list shown: the index as read, with every change of this run laid over it (null until a load succeeded or a change was made). */
export let kbIndexCache = null;
/** key → { stamp, doc }: "id" for a file, "read:" + id for a reading. */
export const kbDocCache = new Map();

// The index as last read from the store or written to it (null: not read in
// this run), and this run's changes not yet written there, in the order they
// were made: those waiting for an index that could not be read, and those
// whose write failed. Each change is a filter or an append by id, so laying
// it over a list that already holds it changes nothing.
let storedIndex = null;
let notStored = [];

const layOver = (list, changes) => changes.reduce((l, f) => f(l), list);
const shownIndex = () => layOver(storedIndex || [], notStored);

/** The reason given when the index could not be read. */
export const indexUnreadableText = () =>
  L("the knowledge-base list could not be read — nothing was changed", "知识库的清单读不出来 —— 什么都没改");

function unreadable() {
  const err = new Error(indexUnreadableText());
  err.code = "KbIndexUnreadable";
  return err;
}

const isEntry = (x) => !!x && typeof x === "object" && typeof x.id === "string";

/** How the index is kept: a JSON list, named for the person. */
const indexKind = () => ({ accept: Array.isArray, label: L("the knowledge-base list", "知识库的清单") });

/** The stored index, strictly: [] when missing (or damaged, and copied aside); rejects when it cannot be read. */
async function readIndexStrict() {
  let list;
  try {
    list = await readKeptRecord(KB_INDEX_KEY, indexKind());
  } catch {
    throw unreadable();
  }
  return (list || []).filter(isEntry);
}

/** The index for a change: the cache, else a strict read (which is then kept). */
async function indexForChange() {
  if (kbIndexCache) return kbIndexCache;
  const list = await readIndexStrict();
  // a read that wrote waiting changes first has set the index as written
  if (!storedIndex) storedIndex = list;
  kbIndexCache = shownIndex();
  return kbIndexCache;
}

/** The list of added files; rejects (with `indexUnreadableText`) when it cannot be read. */
export const kbLoadIndexChecked = () => indexForChange();

/** What a person reads when the list of added files cannot be read. */
export const indexUnreadableNotice = () => {
  const t = indexUnreadableText();
  return t.charAt(0).toUpperCase() + t.slice(1) + L(".", "。");
};

/** The list of added files; an index that cannot be read lists nothing (and is read again next time). */
export async function kbLoadIndex() {
  try {
    return await indexForChange();
  } catch {
    return [];
  }
}

// The list shown changed: told once, however many changes of one step landed with it.
let announcing = false;
function announce() {
  if (announcing) return;
  announcing = true;
  queueMicrotask(() => {
    announcing = false;
    if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") window.dispatchEvent(new Event(KB_EVENT));
  });
}

/**
 * One change of the index, made on the stored list as it stands inside the
 * store's ordered step for the key, together with every earlier change of
 * this run not written yet. Over an index that cannot be read the change
 * waits until it can; a write that fails keeps the change in memory, and the
 * next step carries it. The list shown is always the index as last read or
 * written with those changes laid over it. Resolves to the list shown.
 */
async function changeIndex(change) {
  notStored.push(change);
  let laid = [];
  let answered = false;
  const landed = (after) => {
    storedIndex = (after || []).filter(isEntry);
    notStored = notStored.filter((f) => !laid.includes(f));
    kbIndexCache = shownIndex();
    // a change that waited lands later: the list shown now holds the index as read
    if (answered) announce();
  };
  try {
    await changeKeptRecord(
      KB_INDEX_KEY,
      (cur) => {
        laid = [...notStored];
        return layOver((cur || []).filter(isEntry), laid);
      },
      { ...indexKind(), onLanded: (before, after) => landed(after) },
    );
  } finally {
    answered = true;
    kbIndexCache = shownIndex();
    announce();
  }
  return kbIndexCache;
}

// ---- documents --------------------------------------------------------------------------

const cached = (key, stamp) => {
  const c = kbDocCache.get(key);
  return c && c.stamp === stamp ? c.doc : null;
};

/** A file's document, or null when its record is missing or unreadable. `pause` slices the splitting. */
export async function kbFileDoc(entry, pause) {
  const hit = cached(entry.id, entry.addedAt);
  if (hit) return hit;
  let paras;
  try {
    // a long record is read as pieces and handed on so, never joined on the page
    const rec = await storage.get(kbItemKey(entry.id), true, { pieces: true });
    if (!rec) return null;
    // parsed and split off the page's thread where a worker runs
    paras = await kbWork("fileParas", [rec.value], pause);
  } catch {
    return null;
  }
  if (!paras) return null;
  const doc = { id: entry.id, kind: "file", title: entry.name, folder: entry.folder || "", ext: entry.ext || "", paras };
  kbDocCache.set(entry.id, { stamp: entry.addedAt, doc });
  return doc;
}

/** Read mode's list of readings, read afresh; missing or unreadable gives none. */
export async function kbReadingIndex() {
  try {
    const rec = await storage.get(READ_SESSION_INDEX_KEY, true);
    const list = rec ? JSON.parse(rec.value) : [];
    return Array.isArray(list) ? list.filter(isEntry) : [];
  } catch {
    return [];
  }
}

/** A reading's document, or null when its record is missing or unreadable. */
export async function kbReadingDoc(entry) {
  const key = "read:" + entry.id;
  const hit = cached(key, entry.updatedAt);
  if (hit) return hit;
  let session;
  try {
    const rec = await storage.get(readSessionKeyFor(entry.id), true);
    if (!rec) return null;
    session = JSON.parse(rec.value);
  } catch {
    return null;
  }
  if (!session || typeof session !== "object") return null;
  const doc = {
    id: entry.id,
    kind: "read",
    title: deriveReadingTitle(session),
    folder: "",
    paras: Array.isArray(session.paras) ? session.paras.map((p) => String(p ?? "")) : [],
    annotations: Array.isArray(session.annotations) ? session.annotations : [],
  };
  if (session.translation && typeof session.translation === "object") doc.translation = session.translation;
  kbDocCache.set(key, { stamp: entry.updatedAt, doc });
  return doc;
}

/** Every document: the files in index order, then the readings (newest save first). */
export async function kbAllDocs(pause) {
  const files = await kbLoadIndex();
  const readings = await kbReadingIndex();
  const docs = [];
  for (const entry of files) {
    const doc = await kbFileDoc(entry, pause);
    if (doc) docs.push(doc);
  }
  for (const entry of readings) {
    const doc = await kbReadingDoc(entry);
    if (doc) docs.push(doc);
    if (pause) await pause();
  }
  return docs;
}

// ---- adding and removing --------------------------------------------------------------------

const lessFinalStop = (message) => String(message ?? "").replace(/[.。]$/, "");
/** Why a file was not read, as the add's list of skipped files says it. */
const skipReason = (err) => (err && err.code === "backup" ? backupRefusedText() : lessFinalStop(err && err.message ? err.message : String(err)));

/**
 * Adds one browser file (name, size, contents) from `folder` ("" for a file
 * added by itself): { ok: true, cut } or { skipped: reason }. A store write
 * that fails rejects with its message. `pause` lets the page draw between
 * slices of the reading and splitting.
 */
export async function kbAddFile(file, folder, pause) {
  const where = folder || "";
  // An index that cannot be read now: the add waits for it (see changeIndex), checked against this run's list.
  const list = await indexForChange().catch(() => kbIndexCache || []);
  if (list.some((x) => x.name === file.name && x.bytes === file.size && (x.folder || "") === where)) {
    return { skipped: L("already in the knowledge base", "知识库里已经有了") };
  }
  // A plain text is read and held in the worker, which makes its record there:
  // the text itself never comes to the page, and the record comes in pieces,
  // handed on to the store in them. Joined on the page, a long one would hold
  // it for several frames.
  const work = { ...fileImportWork(pause), textFile: async (source) => new KeptText(await kbWork("keepTextFile", [source], pause)) };
  const read = (options) => fileToPlainText(file, { ...(pause ? { pause } : {}), ...options });
  let text;
  try {
    text = await read({ work });
  } catch (err) {
    return { skipped: skipReason(err) };
  }
  const held = text instanceof KeptText;
  if (!held) text = TextPieces.of(text);
  if (!text.length) return { skipped: L("no text in it", "里面没有文字") };
  const cut = text.length > KB_MAX_TEXT;
  if (cut && !held) text = text.slice(0, KB_MAX_TEXT);
  const entry = { id: uid() + uid(), name: file.name, folder: where, ext: fileExt(file.name), chars: Math.min(text.length, KB_MAX_TEXT), bytes: file.size, addedAt: Date.now() };
  if (pause) await pause();
  let record;
  if (held) {
    try {
      record = await kbWork("keptRecord", [entry.id, entry.name, KB_MAX_TEXT], pause, { pieces: true });
    } catch (err) {
      if (!err || err.code !== NOTHING_KEPT) throw err;
      // the worker that held the text stopped: read it again here
      try {
        text = TextPieces.of(await read({})).slice(0, KB_MAX_TEXT);
      } catch (again) {
        return { skipped: skipReason(again) };
      }
    }
  }
  if (record === undefined) record = await kbWork("record", [entry.id, entry.name, text], pause, { pieces: true });
  await storage.set(kbItemKey(entry.id), record, true);
  if (pause) await pause();
  try {
    await changeIndex((l) => (l.some((x) => x.id === entry.id) ? l : [...l, entry]));
  } catch (err) {
    if (err && err.code === "KbIndexUnreadable") {
      await storage.delete(kbItemKey(entry.id), true).catch(() => {});
      throw err;
    }
    // the index write failed: listed for this run, stored with the next save
  }
  return { ok: true, cut };
}

/**
 * Removes the files with these entry ids: the index first (so nothing listed
 * points at a record already gone), then their records and cached documents.
 */
export async function kbRemove(ids) {
  const gone = new Set(ids || []);
  if (!gone.size) return;
  try {
    await changeIndex((l) => l.filter((x) => !gone.has(x.id)));
  } catch (err) {
    if (err && err.code === "KbIndexUnreadable") throw err;
    // the index write failed: unlisted for this run, stored with the next save
  }
  for (const id of gone) {
    kbDocCache.delete(id);
    await storage.delete(kbItemKey(id), true).catch(() => {});
  }
}

/** Forgets everything kept in memory (tests; a restore reloads the page anyway). */
export function kbForgetCaches() {
  kbIndexCache = null;
  kbDocCache.clear();
  storedIndex = null;
  notStored = [];
}
