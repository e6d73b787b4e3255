// The AI's memory about the person as a stored record (`AI_MEMORY_KEY`, a JSON
// list of notes, oldest first): reading it for the Settings drawer, and every
// change, which goes through the store's one ordered update per key, so that a
// note Write mode adds while the drawer forgets another is never lost, and a
// memory that could not be read is never written over.
import { L } from "../foundation/lang.js";
import { storage, updateRecord, updateJsonRecord, readFailedError, unreadableRecordMessage } from "../storage/store.js";
import { AI_MEMORY_KEY, parseMemory } from "./settings-rules.js";

/** The stored notes, oldest first ([] when there is no memory yet); rejects when it could not be read. */
export async function readMemory() {
  const got = await storage.get(AI_MEMORY_KEY, true);
  return got ? parseMemory(got.value) : [];
}

/**
 * Changes the stored notes in the key's queue: `change` gets the list as
 * stored now (oldest first) and returns the new list, or undefined for no
 * change. A memory that could not be read, or that is stored but is no list,
 * rejects and is left as it is. Resolves to the notes after the change.
 */
export async function changeMemory(change) {
  const after = await updateJsonRecord(AI_MEMORY_KEY, (stored) => {
    if (stored !== null && !Array.isArray(stored)) {
      const damaged = readFailedError(AI_MEMORY_KEY, null);
      damaged.message = unreadableRecordMessage(AI_MEMORY_KEY);
      throw damaged;
    }
    // The list as stored, odd entries included: a change never drops what it did not mean to.
    return change(stored ?? []);
  });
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
