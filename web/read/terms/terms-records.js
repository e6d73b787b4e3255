// The term list in the store: one JSON array under "term-bank-v1" for all
// readings. Keeping and removing are steps of the store's queue for that key,
// each reading the list inside its step, so two in quick succession never
// overwrite each other. A list that is there but damaged (no JSON array) is
// copied aside and the list starts again empty; one that cannot be read is
// never written over, and what is kept meanwhile waits in memory until it can
// be (see the store's kept records).
import { L } from "../../foundation/lang.js";
import { READ_FAILED } from "../../storage/store.js";
import { changeKeptRecord, readKeptRecord } from "../../storage/kept-records.js";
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

/** How the term list is kept: what it must be, and its name for the person. */
const termBank = () => ({ accept: (v) => termsIn(v) !== null, label: L("the term list", "术语本") });

/** The stored value as a list of terms (missing or emptied: none). */
const termsOf = (value) => (value === null || value === undefined ? [] : termsIn(value) || []);

/** The stored list (missing: empty; damaged: copied aside, empty); rejects with READ_FAILED when it cannot be read. */
export async function loadTermBank() {
  return termsOf(await readKeptRecord(TERM_BANK_KEY, termBank()));
}

/** Keeps a term (see `withTermKept`) in one queued step; resolves to { list, entry }. */
export async function keepTerm(fields, at, newId) {
  let result = null;
  await changeKeptRecord(
    TERM_BANK_KEY,
    (value) => {
      result = withTermKept(termsOf(value), fields, at, newId);
      return result.entry ? result.list : undefined;
    },
    termBank(),
  );
  return result;
}

/** Removes the term `id` in one queued step; resolves to the list left. */
export async function removeTermFromBank(id) {
  let left = [];
  await changeKeptRecord(
    TERM_BANK_KEY,
    (value) => {
      const list = termsOf(value);
      left = withoutTerm(list, id);
      return left.length === list.length ? undefined : left;
    },
    termBank(),
  );
  return left;
}
