// Think mode's stored records: each session under its key, its chat log and
// its notes under the key plus ":chat" and ":notes", and the index of past
// sessions. Lists are changed only through the store's ordered update of their
// key, so two changes in a row both land. They are kept records (see the
// store's kept-records helper): a list found damaged (not a JSON list) is
// copied aside and starts again empty; one that cannot be read is never
// written over, and what is made meanwhile waits in memory until it can be.
import { L } from "../foundation/lang.js";
import { storage } from "../storage/store.js";
import { changeKeptRecord, readKeptRecord } from "../storage/kept-records.js";
import { THINK_SESSION_INDEX_KEY, thinkSessionKeyFor } from "./model.js";

export const CHAT_PART = ":chat";
export const NOTES_PART = ":notes";

export const chatKeyFor = (id) => thinkSessionKeyFor(id, CHAT_PART);
export const notesKeyFor = (id) => thinkSessionKeyFor(id, NOTES_PART);

/** How a Think list is kept: a JSON list, named for the person. */
const listKind = (key) => ({
  accept: Array.isArray,
  label:
    key === THINK_SESSION_INDEX_KEY
      ? L("the list of thinking sessions", "思考记录的列表")
      : key.endsWith(NOTES_PART)
        ? L("a thinking session's notes", "一次思考的笔记")
        : L("a thinking session's conversation", "一次思考的对话记录"),
});

/** How a Think session's record is kept. */
const sessionKind = (id) => ({
  accept: (v) => !!v && typeof v === "object" && !Array.isArray(v) && v.id === id,
  label: L("a thinking session", "一次思考"),
});

/**
 * A stored list: `{ list, readable }`. A missing key, or one found damaged
 * (and copied aside), is an empty, readable list; a failed read gives an
 * empty list that is not readable.
 */
export async function readList(key) {
  try {
    const value = await readKeptRecord(key, listKind(key));
    return { list: Array.isArray(value) ? value : [], readable: true };
  } catch {
    return { list: [], readable: false };
  }
}

/** A session's record, or null when it is missing, was damaged (and copied aside) or the read failed. */
export async function readSession(id) {
  try {
    return await readKeptRecord(thinkSessionKeyFor(id), sessionKind(id));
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
 * list (empty when the key is missing or was damaged) and returns the new one.
 * When the list cannot be read now, the change waits until it can, and the
 * promise gives what the waiting changes make of an empty list.
 */
export function changeList(key, change, { onLanded } = {}) {
  return changeKeptRecord(key, (stored) => change(stored || []), { ...listKind(key), onLanded });
}

/**
 * The items of a stored list that a list held in memory never saw (it was
 * opened while the stored one could not be read), followed by that list.
 */
export function unseenThen(stored, held) {
  const ids = new Set((held || []).map((x) => x && x.id));
  return [...(stored || []).filter((x) => !(x && ids.has(x.id))), ...(held || [])];
}

/** Appends one item to a stored list (see `changeList`). */
export function appendToList(key, item) {
  return changeList(key, (list) => [...list, item]);
}

/** Changes the index of past sessions (see `changeList`). */
export function changeIndex(change, options) {
  return changeList(THINK_SESSION_INDEX_KEY, change, options);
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
