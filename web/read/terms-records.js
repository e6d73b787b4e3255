// The term list in the store: one JSON array under "term-bank-v1" for all
// readings. Keeping and removing are steps of the store's queue for that key,
// each reading the list inside its step, so two in quick succession never
// overwrite each other. A list that cannot be read (as opposed to one that is
// missing or holds no array) stops the step: nothing is written, and the
// glossary on disk stays as it was.
import { L } from "../foundation/lang.js";
import { storage, updateRecord, READ_FAILED } from "../storage/store.js";
import { TERM_BANK_KEY, parseTermBank, withTermKept, withoutTerm } from "./terms-model.js";

const messageOf = (err) => (err && typeof err.message === "string" ? err.message : String(err ?? ""));

/** The reason a term-list step failed, worded for the person. */
export function termBankErrorText(err) {
  if (err && err.code === READ_FAILED) {
    const why = err.cause ? messageOf(err.cause) : messageOf(err);
    return L("The term list couldn’t be read: ", "术语本读不出来：") + why;
  }
  return L("The term list couldn’t be saved: ", "术语本没存上：") + messageOf(err);
}

/** The stored list (missing, not JSON or no array: empty); rejects with READ_FAILED when it cannot be read. */
export async function loadTermBank() {
  const rec = await storage.get(TERM_BANK_KEY, true);
  return parseTermBank(rec ? rec.value : null);
}

/** Writes the whole list. */
export function saveTermBank(list) {
  return storage.set(TERM_BANK_KEY, JSON.stringify(Array.isArray(list) ? list : []), true);
}

/** Keeps a term (see `withTermKept`) in one queued step; resolves to { list, entry }. */
export async function keepTerm(fields, at, newId) {
  let result = null;
  await updateRecord(TERM_BANK_KEY, (text) => {
    result = withTermKept(parseTermBank(text), fields, at, newId);
    return result.entry ? JSON.stringify(result.list) : undefined;
  });
  return result;
}

/** Removes the term `id` in one queued step; resolves to the list left. */
export async function removeTermFromBank(id) {
  let left = [];
  await updateRecord(TERM_BANK_KEY, (text) => {
    const list = parseTermBank(text);
    left = withoutTerm(list, id);
    return left.length === list.length ? undefined : JSON.stringify(left);
  });
  return left;
}
