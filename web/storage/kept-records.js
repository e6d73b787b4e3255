// Records that stay usable when their stored copy goes bad, one helper for
// every kind of record the modes keep (lists, indexes, logs, books). A record
// can go bad in two ways, and the two are told apart:
//   - damaged: it was read, but is not what it must be (no JSON, or not the
//     shape its kind needs). Its text is kept as a copy beside it, under a name
//     that says so and when ("<key>.damaged-2026-12-17T0930"), the person is
//     told once where that copy is, and the record carries on empty, so that
//     keeping, saving and listing work again. The program never removes such
//     a copy, and backups leave it out (it is no live record). A damaged
//     record that cannot be removed is told once, with why, reads as empty,
//     and is not copied again in the run.
//   - unreadable: the read itself failed (permissions, an I/O error). Nothing
//     is written over it. Every change asked for meanwhile is kept in memory,
//     in order, and laid over the record as it is read when a read succeeds
//     again: at the record's next change, and on a retry every half minute.
//     Until then the record is listed as not saved yet (RECORDS_UNSAVED_EVENT),
//     which the root's strip names.
// Every step runs in the key's queue of the store (`updateRecord`), so a
// change kept for later and one asked for now land in the order they were made.
import { L } from "../foundation/lang.js";
import { updateRecord, storage, recordPlace, REMOVE_RECORD, FILE_NAME_CUT } from "./store.js";
import { SAVE_RETRY_MS } from "./save-trouble.js";

/**
 * Window event, detail { key, label, copy, place, stuck? }: a damaged record
 * was copied aside and emptied; `stuck` says why it could not be removed (it
 * then stays as it is and reads as empty).
 */
export const RECORD_DAMAGED_EVENT = "pm-record-damaged";
/** Window event, detail { records: [{ key, label }] }: the records whose changes wait to be written changed. */
export const RECORDS_UNSAVED_EVENT = "pm-records-unsaved";
/** How long a record that could not be read waits before it is tried again. */
export const KEPT_RETRY_MS = SAVE_RETRY_MS;

const DAMAGED_COPY_RE = /\.damaged-\d{4}-\d{2}-\d{2}T\d{4}(?:-\d+)?(?:\.json)?$/;

/** Whether a key or data-folder file name is a damaged record's copy (never live, never removed). */
export const isDamagedCopyName = (name) => DAMAGED_COPY_RE.test(String(name));

const two = (n) => String(n).padStart(2, "0");

// Copies of one record found damaged in one minute are numbered, up to this.
const MOST_COPIES = 50;
// How much of the record's key a copy's key keeps: room is left for the dated
// suffix and a number within the length at which the store cuts file names,
// so that a copy never shares a file with a record (its own included).
const COPY_KEY_ROOM = FILE_NAME_CUT - ".damaged-2026-12-17T0930".length - `-${MOST_COPIES}`.length;

/** The key of the copy of a record `key` found damaged at `at` (local time, to the minute). */
export function damagedCopyKey(key, at) {
  const d = new Date(at);
  return `${String(key).slice(0, COPY_KEY_ROOM)}.damaged-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}${two(d.getMinutes())}`;
}

const ended = (text, stop) => (text && !/[.。!！?？]$/.test(text) ? text + stop : text);

/**
 * What the person reads when a record was damaged: what, where its copy is,
 * and that it starts empty; with `stuck`, why the damaged record itself could
 * not be set aside.
 */
export function damagedRecordText({ label, place, stuck }) {
  const what = label.charAt(0).toUpperCase() + label.slice(1);
  if (stuck)
    return L(
      `${what} was damaged and could not be used. Its text is kept as a copy at ${place}, but the damaged record itself could not be set aside: ${ended(stuck, ".")} Penmoor carries on with an empty one and makes no further copy of it.`,
      `${label}损坏了，用不了。原来的内容另存了一份，在 ${place}；但损坏的记录本身没能挪开：${ended(stuck, "。")}Penmoor 先用一份空的接着用，不会再另存。`,
    );
  return L(
    `${what} was damaged and could not be used. Its text is kept as a copy at ${place}; Penmoor carries on with an empty one.`,
    `${label}损坏了，用不了。原来的内容另存了一份，在 ${place}；Penmoor 先用一份空的接着用。`,
  );
}

/** What the person reads while records could not be read: what is not saved yet, and that it is kept. */
export function unsavedRecordsText(records) {
  const names = records.map((r) => r.label).join(L(", ", "、"));
  return L(
    `Not saved yet: ${names} could not be read. What you made meanwhile is kept and is saved as soon as it can be read again; nothing was written over it.`,
    `还没存上：${names}读不出来。这期间你做的都还留着，等它能读了就会存进去；原来的内容没有被覆盖。`,
  );
}

const isWindow = () => typeof window !== "undefined" && typeof window.dispatchEvent === "function";

function tell(type, detail) {
  if (!isWindow()) return;
  try {
    window.dispatchEvent(
      typeof CustomEvent === "function" ? new CustomEvent(type, { detail }) : Object.assign(new Event(type), { detail }),
    );
  } catch {
    // nobody to tell
  }
}

/**
 * The helper over the store's ordered operations `queued` ({ updateRecord,
 * storage, placeOf }); the page has one (below), a test can make its own with
 * its own clock (`now`) and timers.
 */
export function makeKeptRecords(
  queued,
  { now = () => Date.now(), setTimer = (f, ms) => setTimeout(f, ms), clearTimer = (t) => clearTimeout(t) } = {},
) {
  // key → { pending: [{ change, tag, onLanded, settle }], accept, label, unsaved, timer }
  const records = new Map();
  const damagedTold = [];
  // key → the copy made of its damaged text in this run: the same text found
  // again (a damaged record that could not be removed) is not copied again.
  const copiedAside = new Map();
  // keys whose damaged record could not be set aside, told once
  const stuckTold = new Set();

  const stateOf = (key) => {
    let st = records.get(key);
    if (!st) {
      st = { pending: [], accept: () => true, label: key, unsaved: false, timer: null };
      records.set(key, st);
    }
    return st;
  };

  const unsavedList = () => [...records].filter(([, st]) => st.unsaved).map(([key, st]) => ({ key, label: st.label }));
  const tellUnsaved = () => tell(RECORDS_UNSAVED_EVENT, { records: unsavedList() });

  // The parsed record, or undefined when it is damaged.
  const parsed = (text, accept) => {
    let value;
    try {
      value = JSON.parse(text);
    } catch {
      return undefined;
    }
    return accept(value) ? value : undefined;
  };

  // Copies a damaged text aside, unless a copy of the same text was made
  // before (in this run, or in this minute). Resolves to { key, label, copy,
  // place, fresh }: fresh when the copy was made now, and the person not told yet.
  async function keepDamagedCopy(key, text, label) {
    const detail = async (copy, fresh) => ({ key, label, copy, place: await queued.placeOf(copy), fresh });
    const earlier = copiedAside.get(key);
    if (earlier) {
      const there = await queued.storage.get(earlier, true).catch(() => null);
      if (there && String(there.value) === text) return detail(earlier, false);
    }
    const base = damagedCopyKey(key, now());
    for (let n = 1; n <= MOST_COPIES; n++) {
      const name = n === 1 ? base : `${base}-${n}`;
      const there = await queued.storage.get(name, true);
      if (!there) {
        await queued.storage.set(name, text, true);
        copiedAside.set(key, name);
        return detail(name, true);
      }
      if (String(there.value) === text) {
        // copied by an earlier step that could not empty the record: told then
        copiedAside.set(key, name);
        return detail(name, false);
      }
    }
    throw new Error(L("The damaged record could not be copied aside.", "损坏的记录没能另存。"));
  }

  function tellDamaged({ fresh, ...detail }) {
    damagedTold.push(detail);
    tell(RECORD_DAMAGED_EVENT, detail);
  }

  // What the changes waiting for `key` make of an empty record: what the person sees meanwhile.
  async function viewOf(st) {
    let value = null;
    for (const p of st.pending) {
      try {
        const next = await p.change(value);
        if (next !== undefined) value = next;
      } catch {
        // that change waits all the same
      }
    }
    return value;
  }

  function scheduleRetry(key, st) {
    if (st.timer !== null) return;
    st.timer = setTimer(() => {
      st.timer = null;
      if (st.pending.length) flush(key).catch(() => undefined);
    }, KEPT_RETRY_MS);
    if (st.timer && typeof st.timer.unref === "function") st.timer.unref();
  }

  // One step in the key's queue: read, copy a damaged text aside, lay every
  // waiting change over what was read, write once. Resolves to the value after.
  async function flush(key) {
    const st = stateOf(key);
    let taken = [];
    let before = null;
    let after = null;
    let read = false;
    // the copy of a damaged text read by this step, and whether the step removes the record
    let damaged = null;
    let removing = false;
    // the damaged record was copied aside but could not be removed
    let stuck = null;
    try {
      await queued.updateRecord(key, async (text) => {
        read = true;
        let value = null;
        if (text !== null) {
          value = parsed(text, st.accept);
          if (value === undefined) {
            damaged = await keepDamagedCopy(key, text, st.label);
            value = null;
          }
        }
        taken = st.pending;
        st.pending = [];
        before = value;
        let changed = false;
        for (const p of taken) {
          try {
            const next = await p.change(value);
            if (next !== undefined) {
              value = next;
              changed = true;
            }
          } catch (err) {
            p.failed = err;
          }
        }
        after = value;
        const next = changed ? (value === null ? REMOVE_RECORD : JSON.stringify(value)) : damaged ? REMOVE_RECORD : undefined;
        removing = next === REMOVE_RECORD;
        return next;
      }).catch((err) => {
        // A damaged record whose copy is made but which could not be removed:
        // nothing of it is lost, and it reads as empty (every step finds the
        // same text, whose copy serves). The person hears why, once.
        if (!damaged || !removing) throw err;
        stuck = err;
      });
    } catch (err) {
      if (damaged && damaged.fresh) tellDamaged(damaged);
      // Not read: every change waits, in its order, for the next try. Read but
      // not written (a full disk): a change whose caller is still waiting hears
      // it, as any failed save; one already kept for later keeps waiting.
      const wait = taken.filter((p) => !p.failed && (!read || p.settle.done()));
      // A change asked not to wait is refused now, as any failed save.
      const refused = read ? [] : st.pending.filter((p) => p.noWait && !p.settle.done());
      for (const p of refused) p.settle.reject(err);
      st.pending = st.pending.filter((p) => !refused.includes(p));
      for (const p of taken) if (!wait.includes(p)) p.settle.reject(p.failed || err);
      st.pending = [...wait, ...st.pending];
      if (st.pending.length) {
        const view = await viewOf(st);
        for (const p of st.pending) p.settle.resolve(view);
        if (!st.unsaved) {
          st.unsaved = true;
          tellUnsaved();
        }
        scheduleRetry(key, st);
      }
      throw err;
    }
    if (damaged && stuck && (damaged.fresh || !stuckTold.has(key))) {
      stuckTold.add(key);
      tellDamaged({ ...damaged, stuck: stuck && stuck.message ? stuck.message : String(stuck) });
    } else if (damaged && damaged.fresh) tellDamaged(damaged);
    for (const p of taken) {
      if (p.failed) p.settle.reject(p.failed);
      else p.settle.resolve(after);
    }
    if (!st.pending.length) {
      if (st.timer !== null) clearTimer(st.timer);
      st.timer = null;
      if (st.unsaved) {
        st.unsaved = false;
        tellUnsaved();
      }
    }
    for (const p of taken) {
      if (!p.failed && p.onLanded) {
        try {
          p.onLanded(before, after);
        } catch {
          // the record is written; what the caller does with it is its own
        }
      }
    }
    return after;
  }

  const configure = (st, { accept, label }) => {
    if (accept) st.accept = accept;
    if (label) st.label = label;
  };

  /**
   * Changes the JSON record `key`: `change(value)` gets the record as stored
   * (null when nothing is stored, or when it was damaged and has been copied
   * aside) and returns the new value (undefined: no change; null: remove it).
   * Options: `accept(value)` says whether a stored value is what the record
   * must be; `label` names the record for the person; `tag`: a waiting change
   * with the same tag is replaced by this one; `onLanded(before, after)` is
   * called once the change is written; `wait: false` refuses the change
   * (rejects with the read's error) instead of keeping it when the record
   * cannot be read now. Resolves to the value after the change
   * when it was written; when the record cannot be read now, to what the
   * waiting changes make of an empty record (and the changes wait, see above).
   * A change that throws rejects (with its error) and is dropped.
   */
  function changeKept(key, change, { accept, label, tag, onLanded, wait = true } = {}) {
    const st = stateOf(key);
    configure(st, { accept, label });
    let gone = [];
    if (tag !== undefined) {
      gone = st.pending.filter((p) => p.tag === tag);
      st.pending = st.pending.filter((p) => p.tag !== tag);
    }
    const result = new Promise((resolve, reject) => {
      let done = false;
      const settle = {
        done: () => done,
        resolve: (v) => {
          if (!done) (done = true), resolve(v);
        },
        reject: (e) => {
          if (!done) (done = true), reject(e);
        },
      };
      st.pending.push({ change, tag, onLanded, settle, noWait: !wait });
      flush(key).catch(() => undefined);
    });
    // a replaced change's caller learns the outcome of the one that took its place
    for (const p of gone) result.then(p.settle.resolve, p.settle.reject);
    return result;
  }

  /**
   * Reads the JSON record `key` for showing: null when nothing is stored; a
   * damaged one is copied aside, emptied and read as null; changes waiting
   * for it are written first (and their result read). Rejects, as the store
   * does, when the record cannot be read.
   */
  async function readKept(key, { accept, label } = {}) {
    const st = stateOf(key);
    configure(st, { accept, label });
    if (!st.pending.length) {
      const rec = await queued.storage.get(key, true);
      if (!rec || rec.value === null || rec.value === undefined) return null;
      const value = parsed(String(rec.value), st.accept);
      if (value !== undefined) return value;
    }
    return flush(key);
  }

  return {
    changeKept,
    readKept,
    /** The records whose changes wait to be written, as [{ key, label }]. */
    unsavedRecords: unsavedList,
    /** Whether changes of `key` wait to be written. */
    isUnsaved: (key) => !!(records.get(key) && records.get(key).unsaved),
    /** The damaged records told in this run and not yet closed by the person, as [{ key, label, copy, place }]. */
    damagedRecordsTold: () => [...damagedTold],
    /** The person closed the notice of the copy `copy`: it is not shown again. */
    closeDamagedNotice: (copy) => {
      const i = damagedTold.findIndex((d) => d.copy === copy);
      if (i >= 0) damagedTold.splice(i, 1);
    },
    /** Tries every record with waiting changes now (what the half-minute timer does). */
    retryNow: () =>
      Promise.all([...records].filter(([, st]) => st.pending.length).map(([key]) => flush(key).catch(() => undefined))),
  };
}

const kept = makeKeptRecords({ updateRecord, storage, placeOf: recordPlace });

/** Changes a JSON record, damaged or unreadable as it may be (see `makeKeptRecords`). */
export const changeKeptRecord = kept.changeKept;
/** Reads a JSON record for showing, copying a damaged one aside (see `makeKeptRecords`). */
export const readKeptRecord = kept.readKept;
/** The records whose changes wait to be written: [{ key, label }]. */
export const unsavedRecords = kept.unsavedRecords;
/** Whether the record `key` has changes waiting to be written. */
export const isRecordUnsaved = kept.isUnsaved;
/** The damaged records told in this run and not yet closed. */
export const damagedRecordsTold = kept.damagedRecordsTold;
/** The person closed a damaged record's notice. */
export const closeDamagedNotice = kept.closeDamagedNotice;
/** Tries every record with waiting changes now. */
export const retryUnsavedRecords = kept.retryNow;
