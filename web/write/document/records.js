// Write mode's stored records: the documents, the document index, the id of
// the document open last, the chat logs and the AI memory. Every call passes
// the flag asking for the shared copy. A read that failed is never taken for
// an empty record: the readers here reject, and the callers decide.
//
// The index is the one list that several copies of the page change: it is
// only ever written through the store's ordered update, each write re-reading
// the stored list and laying this copy's own changes over it (`mergeIndex`).
import { L } from "../../foundation/lang.js";
import { storage } from "../../storage/store.js";
import { jsonPiecesInSlices, parseInSlices } from "../../storage/json-slices.js";
import { LaterText, TextPieces } from "../../foundation/text-pieces.js";
import { changeKeptRecord, readKeptRecord, isRecordUnsaved } from "../../storage/kept-records.js";
import {
  DOC_INDEX_KEY,
  CURRENT_DOC_ID_KEY,
  AI_MEMORY_KEY,
  docKeyFor,
  chatKeyFor,
  indexEntriesOf,
  mergeIndex,
} from "./model.js";

/** The stored text of a key, or null when nothing is stored. Rejects when the read failed. */
export async function readText(key) {
  const rec = await storage.get(key, true);
  return rec && typeof rec.value === "string" ? rec.value : null;
}

/** How the document index is kept: a JSON list, named for the person. */
const docIndexKind = () => ({ accept: Array.isArray, label: L("the list of documents", "文档列表") });

/** The document index, newest first (absent, or damaged and copied aside: empty). Rejects on a failed read. */
export async function readIndex() {
  return indexEntriesOf(await readKeptRecord(DOC_INDEX_KEY, docIndexKind()));
}

/** The id of the document open last, or null (a failed read counts as none). */
export async function readCurrentDocId() {
  try {
    const text = await readText(CURRENT_DOC_ID_KEY);
    return text ? text.trim() || null : null;
  } catch {
    return null;
  }
}

/** Remembers the open document (bare text); failures are ignored. */
export function writeCurrentDocId(docId) {
  storage.set(CURRENT_DOC_ID_KEY, String(docId), true).catch(() => {});
}

export function clearCurrentDocId() {
  storage.delete(CURRENT_DOC_ID_KEY, true).catch(() => {});
}

const isStoredDocument = (v) => !!v && typeof v === "object" && !!v.doc && Array.isArray(v.doc.sections);

/**
 * { doc, version } stored for a document, or null when its key holds nothing
 * (or held a damaged document, now copied aside). Rejects on a failed read.
 */
export async function readDocument(docId) {
  // the stamp before the read: a write landing between them makes it differ from the file read
  const stamp = await storage.stamp(docKeyFor(docId));
  const rec = await readKeptRecord(docKeyFor(docId), { accept: isStoredDocument, label: L("a document", "一篇文档") });
  if (rec === null) return null;
  const version = Number.isFinite(rec.version) ? rec.version : 0;
  if (stamp !== null) knownDocuments.set(docId, { text: null, version, stamp });
  return { doc: rec.doc, version };
}

/**
 * Writes the whole document with its version; resolves when stored. Every
 * keystroke saves: the JSON of a long document is made in slices, when its
 * write starts, and not at all for a save that a newer one replaced while it
 * waited behind the write before it (the document is a record no one
 * changes, so it is the same then as now).
 */
export function writeDocument(doc, version) {
  const docId = doc.docId;
  return storage.set(
    docKeyFor(docId),
    new LaterText(async () => {
      const text = await jsonPiecesInSlices({ doc: withTextPieces(doc), version });
      // which file it lands as is known only once the poll reads it back
      knownDocuments.set(docId, { text, version, stamp: null });
      return text;
    }),
    true,
  );
}

// The pieces a section's text was joined from, by the section (a long box's
// groups, `noteSectionPieces`): its JSON is made from them one by one. Read
// whole, a text joined from pieces is first copied into one string of
// megabytes, in one go; a section object is never changed, so the pieces
// stand for its text as long as it holds the very string they were noted
// with (the same string: asking that costs nothing).
const sectionPieces = new WeakMap();

/** Notes that `section.text` is the pieces `pieces` joined in order. */
export function noteSectionPieces(section, pieces) {
  if (section && Array.isArray(pieces)) sectionPieces.set(section, { text: section.text, pieces });
}

/** `doc` with each section whose pieces are known holding them as `TextPieces` (the same JSON). */
function withTextPieces(doc) {
  const sections = Array.isArray(doc && doc.sections) ? doc.sections : null;
  if (!sections || !sections.some((s) => sectionPieces.has(s))) return doc;
  return {
    ...doc,
    sections: sections.map((s) => {
      const known = sectionPieces.get(s);
      return known && typeof s.text === "string" && known.text === s.text ? { ...s, text: new TextPieces(known.pieces) } : s;
    }),
  };
}

// Each document as this page last wrote or read it: its stored text (null
// where only its version was kept), its version, and the store's stamp of the
// file it was read from (null when not known: right after this page's own
// write, whose file is known only once read back). The poll asks the stamp
// every few seconds: the same stamp is the same file, nothing is read; else
// the stored text is read, and parsed only when it differs from the text
// known (a written one that failed to land differs).
const knownDocuments = new Map();

/** Whether two texts (strings or `TextPieces`) hold the same code units. */
export function sameText(a, b) {
  const pa = TextPieces.of(a);
  const pb = TextPieces.of(b);
  if (pa.length !== pb.length) return false;
  let i = 0;
  let j = 0;
  let x = 0;
  let y = 0;
  while (i < pa.pieces.length && j < pb.pieces.length) {
    const p = pa.pieces[i];
    const q = pb.pieces[j];
    const n = Math.min(p.length - x, q.length - y);
    if ((x === 0 && n === p.length ? p : p.slice(x, x + n)) !== (y === 0 && n === q.length ? q : q.slice(y, y + n))) return false;
    x += n;
    y += n;
    if (x === p.length) (i++, (x = 0));
    if (y === q.length) (j++, (y = 0));
  }
  return true;
}

/**
 * The poll's read of a document: { version } when it is stored as this page
 * last wrote or read it (the file's stamp unchanged: nothing is read; or its
 * text the same: nothing is parsed), { doc, version } when it changed (parsed
 * in slices), null when its key holds nothing (or held a damaged document,
 * now copied aside). A stamp that cannot be had is no sign of "unchanged":
 * the document is read. Rejects on a failed read.
 */
export async function pollDocument(docId) {
  const key = docKeyFor(docId);
  const known = knownDocuments.get(docId);
  // asked before the read, so a write that lands between them shows at the next poll
  const stamp = await storage.stamp(key);
  if (stamp !== null && known && known.stamp === stamp) return { version: known.version };
  const rec = await storage.get(key, true, { pieces: true });
  if (!rec || rec.value === null || rec.value === undefined) return null;
  if (known && known.text !== null && sameText(known.text, rec.value)) {
    if (knownDocuments.get(docId) === known) knownDocuments.set(docId, { ...known, stamp });
    return { version: known.version };
  }
  let value;
  try {
    value = await parseInSlices(rec.value);
  } catch {
    value = undefined;
  }
  // a damaged record is the kept records' to set aside
  if (!isStoredDocument(value)) return readDocument(docId);
  const version = Number.isFinite(value.version) ? value.version : 0;
  // (unless this page wrote it meanwhile: its own text is the one to know)
  if (knownDocuments.get(docId) === known) knownDocuments.set(docId, { text: rec.value, version, stamp });
  return { doc: value.doc, version };
}

/** Deletes a document and its chat log (failures ignored). */
export function deleteDocumentRecords(docId) {
  storage.delete(docKeyFor(docId), true).catch(() => {});
  storage.delete(chatKeyFor(docId), true).catch(() => {});
}

// ---- chat logs ---------------------------------------------------------------------------

// Per chat key: writes not yet settled, and a count of writes ever issued, so
// a read can tell whether a write began while it was on its way.
const chatWrites = new Map();
const chatState = (key) => {
  let s = chatWrites.get(key);
  if (!s) chatWrites.set(key, (s = { pending: 0, seq: 0 }));
  return s;
};

/** A mark taken before reading a chat log; `chatMarkHolds(mark)` says whether the read may be used. */
export function chatReadMark(docId) {
  const key = chatKeyFor(docId);
  const s = chatState(key);
  return { key, seq: s.seq, pendingAtStart: s.pending };
}

/** True when no write of the log was pending when the read began or was issued since. */
export function chatMarkHolds(mark) {
  const s = chatState(mark.key);
  return mark.pendingAtStart === 0 && s.pending === 0 && s.seq === mark.seq;
}

/** How a document's chat log is kept: a JSON list, named for the person. */
const chatLogKind = () => ({ accept: Array.isArray, label: L("a document's chat", "一篇文档的聊天记录") });

/** The stored chat log of a document (null id: the "legacy" log), or null when none (or damaged, and copied aside). Rejects on failure. */
export async function readChatLog(docId) {
  const list = await readKeptRecord(chatKeyFor(docId), chatLogKind());
  return Array.isArray(list) ? list : null;
}

/**
 * Changes a document's stored chat log in the store's ordered update:
 * `change(list)` gets the stored messages (none stored, or damaged and copied
 * aside: []) and returns the new list (undefined: no write). Resolves to the
 * list after the step; a change of a log that could not be read waits until
 * it can be (it is never written over), and resolves to what the waiting
 * changes make of an empty log.
 */
export function updateChatLog(docId, change) {
  const key = chatKeyFor(docId);
  const s = chatState(key);
  s.pending++;
  s.seq++;
  return changeKeptRecord(key, (value) => change(value || []), chatLogKind()).finally(() => {
    s.pending--;
  });
}

/** Whether a write of the document's chat log is still on its way. */
export function chatWritePending(docId) {
  return chatState(chatKeyFor(docId)).pending > 0;
}

/** The AI memory list, or null when none is stored. Rejects on failure. */
export async function readMemory() {
  const text = await readText(AI_MEMORY_KEY);
  if (text === null) return null;
  const list = JSON.parse(text);
  return Array.isArray(list) ? list : null;
}

// ---- the index -------------------------------------------------------------------------------

/**
 * The writer of one copy's index changes. `touch(entry)` puts a saved
 * document first, `remove(docId)` drops a deleted one. Changes asked for while
 * a write waits its turn join it; each write re-reads the stored list and
 * writes its merge with the changes not yet written (a change whose write
 * failed is tried again with the next; over a list that cannot be read, the
 * changes wait until it can be). `onIndex(list)` gets the list written;
 * `onFail(err)` a write that did not happen (yet).
 */
export function makeIndexWriter({ onIndex = () => {}, onFail = () => {} } = {}) {
  const pending = new Map(); // docId → the newest entry saved and not yet written
  const deleted = new Set();
  // This writer's own tag: its waiting change gives way only to its own next
  // one, never to another writer's (Write mode entered again makes a new
  // writer, whose changes know nothing of this one's).
  const tag = Symbol("document list");
  let first = null;
  let queued = false;

  const flush = () => {
    if (queued) return;
    queued = true;
    // what the latest run of the change laid over the stored list
    let taken = null;
    changeKeptRecord(
      DOC_INDEX_KEY,
      (value) => {
        queued = false;
        taken = { own: new Map(pending), first };
        return mergeIndex(indexEntriesOf(value), { first: taken.first, own: [...taken.own.values()], deleted });
      },
      {
        ...docIndexKind(),
        tag,
        onLanded: (before, after) => {
          if (taken) {
            for (const [id, entry] of taken.own) if (pending.get(id) === entry) pending.delete(id);
            if (first === taken.first) first = null;
          }
          onIndex(indexEntriesOf(after));
        },
      },
    ).then(
      () => {
        if (isRecordUnsaved(DOC_INDEX_KEY)) onFail(new Error(L("The document list could not be read.", "文档列表读不出来。")));
      },
      (err) => {
        queued = false;
        onFail(err);
      },
    );
  };

  return {
    touch(entry) {
      deleted.delete(entry.docId);
      pending.set(entry.docId, entry);
      first = entry;
      flush();
    },
    remove(docId) {
      pending.delete(docId);
      deleted.add(docId);
      if (first && first.docId === docId) first = null;
      flush();
    },
  };
}
