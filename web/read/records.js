// Read mode's records in the store: the reading index, each reading, its chat
// log and its position. Every read-change-write goes through the store's one
// ordered queue per key (`updateJsonRecord`); the open reading and its log are
// held in memory and written whole with `storage.set`, which the same queue
// keeps in order, so an older record, log or index never lands last.
//
// A read that fails (the store's `get` rejects) or a record that does not
// parse is never taken for an empty one: the reads here reject then, and the
// callers leave what is stored alone.
import { storage, updateJsonRecord, unreadableRecordMessage } from "../storage/store.js";
import { jsonInSlices } from "../storage/json-slices.js";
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

/** The stored reading index (missing: empty); rejects when it cannot be read. */
export async function loadReadingIndex() {
  const list = indexFromStored(await readJson(READ_SESSION_INDEX_KEY));
  if (!list) throw new Error(unreadableRecordMessage(READ_SESSION_INDEX_KEY));
  return list;
}

function indexStep(change) {
  return updateJsonRecord(READ_SESSION_INDEX_KEY, (stored) => {
    const list = indexFromStored(stored);
    if (!list) throw new Error(unreadableRecordMessage(READ_SESSION_INDEX_KEY));
    return change(list);
  });
}

/** Puts `entry` first in the stored index (one queued step on the stored list). */
export const storeIndexEntry = (entry) => indexStep((list) => indexWithEntry(list, entry));

/** Removes a reading's entry from the stored index. */
export const dropIndexEntry = (id) =>
  indexStep((list) => (list.some((x) => x.id === id) ? indexWithout(list, id) : undefined));

/** A stored reading, or null when it is missing; rejects when it cannot be read or is no reading. */
export async function loadReading(id) {
  const v = await readJson(readSessionKeyFor(id));
  if (v === null) return null;
  if (!isReadingRecord(v)) throw new Error(unreadableRecordMessage(readSessionKeyFor(id)));
  return v;
}

/** A reading's chat log; a missing or unreadable one is empty (it is read only to be shown). */
export async function loadChat(id) {
  try {
    const v = await readJson(readChatKey(id));
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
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
  const json = jsonInSlices(session);
  const written = readingWrites.then(() => json).then((text) => storage.set(readSessionKeyFor(session.id), text, true));
  readingWrites = written.catch(() => {});
  return written;
}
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
 * missing or deleted reading is left alone (resolves to null); a record that
 * cannot be read rejects and nothing is written.
 */
export function updateStoredReading(id, change) {
  const key = readSessionKeyFor(id);
  return updateJsonRecord(key, (stored) => {
    if (stored === null || wasDeleted(id)) return undefined;
    if (!isReadingRecord(stored)) throw new Error(unreadableRecordMessage(key));
    return change(stored);
  }).then((v) => (v && !wasDeleted(id) ? v : null));
}

/**
 * Appends messages to the stored log of a reading that is not open, in one
 * queued step of that log. Nothing is written for a reading deleted in this
 * run, nor for one whose record is gone, nor when `skip()` says so inside the
 * step (the reading was opened meanwhile); an unreadable log is not overwritten.
 */
export async function appendStoredMessages(id, messages, skip = () => false) {
  if (wasDeleted(id)) return null;
  let record;
  try {
    record = await loadReading(id);
  } catch {
    return null;
  }
  if (!record) return null;
  let wrote = false;
  await updateJsonRecord(readChatKey(id), (stored) => {
    if (wasDeleted(id) || skip()) return undefined;
    if (stored !== null && !Array.isArray(stored)) throw new Error(unreadableRecordMessage(readChatKey(id)));
    wrote = true;
    return [...(stored || []), ...messages];
  });
  return wrote ? messages : null;
}
