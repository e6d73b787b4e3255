// Think mode's stored records: each session under its key, its chat log and
// its notes under the key plus ":chat" and ":notes", and the index of past
// sessions. Lists are changed only through the store's ordered update of their
// key, so two changes in a row both land, and a list that is stored but could
// not be read (the store failed, or the text is not a JSON list) is never
// written over: the update rejects and writes nothing.
import { storage, updateJsonRecord, unreadableRecordMessage } from "../storage/store.js";
import { THINK_SESSION_INDEX_KEY, thinkSessionKeyFor } from "./model.js";

export const CHAT_PART = ":chat";
export const NOTES_PART = ":notes";

export const chatKeyFor = (id) => thinkSessionKeyFor(id, CHAT_PART);
export const notesKeyFor = (id) => thinkSessionKeyFor(id, NOTES_PART);

/**
 * A stored list: `{ list, readable }`. A missing key is an empty, readable
 * list; a failed read or a value that is not a JSON list gives an empty list
 * that is not readable (and that no update will write over).
 */
export async function readList(key) {
  let rec;
  try {
    rec = await storage.get(key, true);
  } catch {
    return { list: [], readable: false };
  }
  if (!rec || rec.value === null || rec.value === undefined) return { list: [], readable: true };
  try {
    const value = JSON.parse(rec.value);
    return Array.isArray(value) ? { list: value, readable: true } : { list: [], readable: false };
  } catch {
    return { list: [], readable: false };
  }
}

/** A session's record, or null when it is missing, unreadable or the read failed. */
export async function readSession(id) {
  try {
    const rec = await storage.get(thinkSessionKeyFor(id), true);
    if (!rec || typeof rec.value !== "string") return null;
    const value = JSON.parse(rec.value);
    return value && typeof value === "object" && !Array.isArray(value) && value.id === id ? value : null;
  } catch {
    return null;
  }
}

/** Writes a session's record whole (the open session, held in memory). */
export function writeSession(session) {
  return storage.set(thinkSessionKeyFor(session.id), JSON.stringify(session), true);
}

/**
 * Changes a stored list in its key's queue: `change(list)` gets the stored
 * list (empty when the key is missing) and returns the new one. Rejects, and
 * writes nothing, when the stored value cannot be read as a list.
 */
export function changeList(key, change) {
  return updateJsonRecord(key, (stored) => {
    if (stored !== null && !Array.isArray(stored)) throw new Error(unreadableRecordMessage(key));
    return change(stored || []);
  });
}

/** Appends one item to a stored list (see `changeList`). */
export function appendToList(key, item) {
  return changeList(key, (list) => [...list, item]);
}

/** Changes the index of past sessions (see `changeList`). */
export function changeIndex(change) {
  return changeList(THINK_SESSION_INDEX_KEY, change);
}

/** The index of past sessions (see `readList`). */
export function readIndex() {
  return readList(THINK_SESSION_INDEX_KEY);
}

/** Removes a session's record, chat log and notes; each failure is ignored. */
export function deleteSessionRecords(id) {
  const keys = [thinkSessionKeyFor(id), chatKeyFor(id), notesKeyFor(id)];
  return Promise.all(keys.map((k) => Promise.resolve().then(() => storage.delete(k, true)).catch(() => null)));
}
