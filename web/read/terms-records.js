// The term list in the store: one JSON array under "term-bank-v1" for all
// readings. Keeping and removing are steps of the store's queue for that key,
// each reading the list inside its step, so two in quick succession never
// overwrite each other. A list that cannot be read, or that is there but is
// damaged (no JSON array), stops the step: nothing is written, and the
// glossary on disk stays as it was for the person to rescue.
import { L } from "../foundation/lang.js";
import { storage, updateJsonRecord, readFailedError, unreadableRecordMessage, READ_FAILED } from "../storage/store.js";
import { TERM_BANK_KEY, termsIn, withTermKept, withoutTerm } from "./terms-model.js";

const messageOf = (err) => (err && typeof err.message === "string" ? err.message : String(err ?? ""));

/** The reason a term-list step failed, worded for the person. */
export function termBankErrorText(err) {
  if (err && err.code === READ_FAILED) {
    const why = err.cause ? messageOf(err.cause) : messageOf(err);
    return L("The term list couldn’t be read: ", "术语本读不出来：") + why;
  }
  return L("The term list couldn’t be saved: ", "术语本没存上：") + messageOf(err);
}

/** A stored list that is there but holds no JSON array: damaged, never taken for an empty one. */
function damagedTermBank() {
  const err = readFailedError(TERM_BANK_KEY, null);
  err.message = unreadableRecordMessage(TERM_BANK_KEY);
  return err;
}

/** The stored value as a list of terms (missing: empty); a damaged list throws. */
function termsOf(value) {
  if (value === null || value === undefined) return [];
  const terms = termsIn(value);
  if (!terms) throw damagedTermBank();
  return terms;
}

/** The stored list (missing: empty); rejects with READ_FAILED when it cannot be read or is damaged. */
export async function loadTermBank() {
  const rec = await storage.get(TERM_BANK_KEY, true);
  const text = rec ? rec.value : null;
  if (text === null || text === undefined) return [];
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw damagedTermBank();
  }
  return termsOf(value);
}

/** Keeps a term (see `withTermKept`) in one queued step; resolves to { list, entry }. */
export async function keepTerm(fields, at, newId) {
  let result = null;
  await updateJsonRecord(TERM_BANK_KEY, (value) => {
    result = withTermKept(termsOf(value), fields, at, newId);
    return result.entry ? result.list : undefined;
  });
  return result;
}

/** Removes the term `id` in one queued step; resolves to the list left. */
export async function removeTermFromBank(id) {
  let left = [];
  await updateJsonRecord(TERM_BANK_KEY, (value) => {
    const list = termsOf(value);
    left = withoutTerm(list, id);
    return left.length === list.length ? undefined : left;
  });
  return left;
}
