// The AI's memory about the person as a stored record (`AI_MEMORY_KEY`, a JSON
// list of notes, oldest first): reading it for the Settings drawer, and every
// change, which goes through the store's one ordered update per key, so that a
// note Write mode adds while the drawer forgets another is never lost, and a
// memory that could not be read is never written over.
import { L } from "../foundation/lang.js";
import { updateRecord } from "../storage/store.js";
import { changeKeptRecord, readKeptRecord } from "../storage/kept-records.js";
import { AI_MEMORY_KEY, parseMemory } from "./memory.js";

/** How the memory is kept: a JSON list, named for the person. */
const memoryKind = () => ({ accept: Array.isArray, label: L("the AI's memory", "AI 的记忆") });

/** The stored notes, oldest first ([] when there is no memory yet, or it was damaged and copied aside); rejects when it could not be read. */
export async function readMemory() {
  const value = await readKeptRecord(AI_MEMORY_KEY, memoryKind());
  return parseMemory(JSON.stringify(value ?? []));
}

/**
 * Changes the stored notes in the key's queue: `change` gets the list as
 * stored now (oldest first) and returns the new list, or undefined for no
 * change. A memory found damaged is copied aside and changed as an empty one;
 * a change of a memory that could not be read waits until it can be read (it
 * is never written over), unless `wait` is false: then it rejects and the
 * memory is left as it is (the drawer, which shows the list it read, says so).
 * Resolves to the notes after the change.
 */
export async function changeMemory(change, { wait = true } = {}) {
  // The list as stored, odd entries included: a change never drops what it did not mean to.
  const after = await changeKeptRecord(AI_MEMORY_KEY, (stored) => change(stored ?? []), { ...memoryKind(), wait });
  return Array.isArray(after) ? parseMemory(JSON.stringify(after)) : [];
}

/**
 * Forgets every note: the memory becomes an empty list, whatever the stored
 * text was (a damaged one too: that is what the person asked for). Still, a
 * memory that could not be read at all rejects and is left as it is.
 */
export async function forgetAllMemory() {
  await updateRecord(AI_MEMORY_KEY, (text) => (text === "[]" ? undefined : "[]"));
  return [];
}

/** What the drawer says when the memory could not be changed: nothing was written. */
export function memoryNotChanged(err) {
  const why = err && err.message ? err.message : String(err || "");
  return L("Nothing was forgotten, and the stored memory was left as it was. ", "什么都没忘掉，存着的记忆保持原样。") + why;
}
