// Read mode's records in the store: the reading index, each reading, its chat
// log and its position. Every read-change-write goes through the store's one
// ordered queue per key; the open reading and its log are held in memory and
// written whole with `storage.set`, which the same queue keeps in order, so an
// older record, log or index never lands last.
//
// The index, the readings and the logs are kept records (see the store's
// kept-records helper): one found damaged is copied aside and starts again
// empty; one that cannot be read is never written over, and what is made
// meanwhile (a new reading's entry, a message) waits in memory until it can be.
import { L } from "../../foundation/lang.js";
import { storage, unreadableRecordMessage } from "../../storage/store.js";
import { changeKeptRecord, readKeptRecord } from "../../storage/kept-records.js";
import { finishBeforeQuit } from "../../storage/pending-saves.js";
import { jsonPiecesInSlices } from "../../storage/json-slices.js";
import {
  READ_SESSION_INDEX_KEY,
  readSessionKeyFor,
  readChatKey,
  readPosKey,
  indexFromStored,
  indexWithEntry,
  indexWithout,
  isReadingRecord,
} from "./sessions-model.js";

/** How each kind of Read record is kept: what it must be, and its name for the person. */
export const readingIndexKind = () => ({ accept: Array.isArray, label: L("the library of readings", "共读书架") });
export const readingKind = () => ({ accept: isReadingRecord, label: L("a reading", "一篇共读") });
export const readingLogKind = () => ({ accept: Array.isArray, label: L("a reading's discussion", "一篇共读的讨论记录") });

/** The parsed record under `key`, or null when nothing is stored; rejects when it cannot be read or parsed. */
export async function readJson(key) {
  const rec = await storage.get(key, true);
  if (!rec || rec.value === null || rec.value === undefined) return null;
  try {
    return JSON.parse(rec.value);
  } catch {
    throw new Error(unreadableRecordMessage(key));
  }
}

/** The stored reading index (missing or damaged: empty); rejects when it cannot be read. */
export async function loadReadingIndex() {
  return indexFromStored(await readKeptRecord(READ_SESSION_INDEX_KEY, readingIndexKind())) || [];
}

function indexStep(change, onLanded) {
  return changeKeptRecord(READ_SESSION_INDEX_KEY, (stored) => change(indexFromStored(stored) || []), {
    ...readingIndexKind(),
    onLanded: onLanded && ((before, after) => onLanded(indexFromStored(after) || [])),
  });
}

/**
 * Puts `entry` first in the stored index (one queued step on the stored
 * list); `onLanded(list)` gets the stored index once the step is written.
 */
export const storeIndexEntry = (entry, onLanded) => indexStep((list) => indexWithEntry(list, entry), onLanded);

/** Removes a reading's entry from the stored index. */
export const dropIndexEntry = (id, onLanded) =>
  indexStep((list) => (list.some((x) => x.id === id) ? indexWithout(list, id) : undefined), onLanded);

/** A stored reading, or null when it is missing (or was damaged, and copied aside); rejects when it cannot be read. */
export async function loadReading(id) {
  return readKeptRecord(readSessionKeyFor(id), readingKind());
}

/** A reading's chat log as read to be shown: { ok, messages }; ok false when it could not be read. */
export async function loadChatChecked(id) {
  try {
    const v = await readKeptRecord(readChatKey(id), readingLogKind());
    return { ok: true, messages: Array.isArray(v) ? v : [] };
  } catch {
    return { ok: false, messages: [] };
  }
}

/** A reading's chat log; a missing or unreadable one is empty (it is read only to be shown). */
export async function loadChat(id) {
  return (await loadChatChecked(id)).messages;
}

/**
 * Keeps the log of an open reading whose stored log could not be read: the
 * messages `made()` gives (those said since it was opened) are laid after the
 * stored ones as soon as the log can be read; `onLanded(written, laid)` is then
 * told the log as written (with whatever else waited for it, such as a job's
 * message) and the messages this step laid after the stored ones. A later
 * call replaces a waiting one.
 */
export function keepOpenLogForLater(id, made, onLanded) {
  let laid = [];
  return changeKeptRecord(
    readChatKey(id),
    (stored) => {
      const list = made();
      laid = wasDeleted(id) || !list ? [] : list;
      if (!laid.length) return undefined;
      return [...(stored || []), ...laid];
    },
    { ...readingLogKind(), tag: "open-log", onLanded: (before, after) => onLanded(after || [], laid) },
  );
}

/** A reading's saved position, or null (missing or unreadable: nothing to restore). */
export async function loadPosition(id) {
  try {
    return await readJson(readPosKey(id));
  } catch {
    return null;
  }
}

// Writes of readings reach the store in the order they were asked for, however
// long each one's JSON took to make.
let readingWrites = Promise.resolve();

/**
 * Writes the open reading whole; failures are the caller's to ignore. Its
 * JSON is made in slices: a reading of a whole book would otherwise hold the
 * page for a stringify of megabytes.
 */
export function writeReading(session) {
  const json = jsonPiecesInSlices(session);
  const written = readingWrites.then(() => json).then((text) => storage.set(readSessionKeyFor(session.id), text, true));
  readingWrites = written.catch(() => {});
  // a reading whose text is still being made is written before the program ends
  if (!finishing) finishing = finishBeforeQuit(() => readingWrites);
  return written;
}
let finishing = null;
export const writeChat = (id, messages) => storage.set(readChatKey(id), JSON.stringify(messages), true);
export const writePosition = (id, pos) => storage.set(readPosKey(id), JSON.stringify(pos), true);

// Readings deleted in this run: a result that comes back for one of them is
// dropped inside its queued step, so none of its keys is written again.
const deletedReadings = new Set();

export const wasDeleted = (id) => deletedReadings.has(id);

/** Deletes a reading's record, log and position (each attempted, each failure ignored). */
export async function deleteReadingRecords(id) {
  deletedReadings.add(id);
  await Promise.all(
    [readSessionKeyFor(id), readChatKey(id), readPosKey(id)].map((k) => storage.delete(k, true).catch(() => null)),
  );
}

/**
 * Changes the stored copy of a reading that is not open, in one queued step:
 * `change(record)` returns the new record or undefined (nothing to write). A
 * missing or deleted reading is left alone (resolves to null); a change of a
 * record that cannot be read now waits until it can.
 */
export function updateStoredReading(id, change) {
  const key = readSessionKeyFor(id);
  return changeKeptRecord(
    key,
    (stored) => {
      if (stored === null || wasDeleted(id)) return undefined;
      return change(stored);
    },
    readingKind(),
  ).then((v) => (v && !wasDeleted(id) ? v : null));
}

/**
 * Appends messages to the stored log of a reading that is not open, in one
 * queued step of that log. Nothing is written for a reading deleted in this
 * run, nor for one whose record is gone, nor when `skip()` says so (the
 * reading is open now: its log is held in memory); a log that cannot be read
 * is never written over, and the messages wait until it can be.
 */
export async function appendStoredMessages(id, messages, skip = () => false) {
  if (wasDeleted(id)) return null;
  let record;
  try {
    record = await loadReading(id);
  } catch {
    return null;
  }
  if (!record || wasDeleted(id) || skip()) return null;
  // An opening that starts from here reads the log behind this step, so it finds them.
  await changeKeptRecord(
    readChatKey(id),
    (stored) => (wasDeleted(id) ? undefined : [...(stored || []), ...messages]),
    readingLogKind(),
  );
  return messages;
}
