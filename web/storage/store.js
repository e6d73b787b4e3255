// The one asynchronous key-value store behind every record the modes keep.
// Its back-end is chosen once, when the page starts (`chooseStorage`):
//   1. inside the desktop shell, one file per key in the application-data folder;
//   2. in a page hosted by another page that offers a shared store, that store;
//   3. otherwise the browser's local storage, each key under "pm:".
// Values are texts (JSON for every record); each write replaces the whole value.
//
// Missing and failed are different answers: `get` gives null only for a key
// that holds nothing, and rejects (with `readFailedError`'s message, and the
// window event `STORE_READ_FAILED_EVENT`) when the record could not be read.
// A caller never takes such a read for an empty record: a start-up read keeps
// its defaults in memory without writing them over the stored record, and a
// read before a write-back writes nothing.
//
// How a mode changes a record. The back-ends promise no order and no locks, so
// the store keeps one queue per key and every operation of a key (get while a
// write is waiting, set, delete, update) runs in the order it was asked for:
//   - `updateRecord(key, change)` / `updateJsonRecord(key, change)` for every
//     read-change-write of a stored list or of a record the mode does not hold
//     open: the read happens inside the queued step, so two jobs that append to
//     one list both survive, and a read that failed writes nothing.
//   - plain `storage.set` only for a record the mode holds open in memory and
//     writes whole (the open document, the open reading). Whole-value writes that
//     pile up behind one on its way are coalesced: only the newest is written
//     next, and every caller's promise settles with that write.
import { L } from "../foundation/lang.js";
import { KEYED_SETTINGS, withoutClearKeys } from "./keyrefs.js";
import { writeFailureText } from "./save-trouble.js";
import { QUOTE_PIECE, quotePieces, unquoteInSlices } from "./json-slices.js";
import { TextPieces, textValue, textNow, wholeText } from "../foundation/text-pieces.js";
import { shellBridge } from "../foundation/shell-bridge.js";

// The store is where most of the page meets the shell, so its bridge is offered here too.
export { shellBridge };

/** Prefix of every local- and session-storage key of the page. */
export const STORE_PREFIX = "pm:";

/** The file that records that local storage was carried over into the data folder. */
export const MIGRATION_MARKER = "_migrated-from-localstorage.json";

/** Inside the desktop shell (fixed when the store is chosen). */
export let hasShellBridge = false;
/** In a page hosted by another page that offers its shared store (fixed when the store is chosen). */
export let hasHostStorage = false;

let backend = null;

/** The code carried by the error of a read that failed (as opposed to a record that is not there). */
export const READ_FAILED = "ReadFailed";
/** The code the shell's file service gives a path that does not exist. */
export const NOT_FOUND = "NotFound";
/** Window event fired, detail { key, message }, whenever a stored record could not be read. */
export const STORE_READ_FAILED_EVENT = "pm-store-read-failed";

let lastReadProblem = null;

/** The last record of the run that could not be read, as { key, message }, or null. */
export function storeReadProblem() {
  return lastReadProblem;
}

/**
 * The error of a read of `key` that failed for `cause`: a message in the
 * interface language naming the record and the reason, `code` READ_FAILED.
 */
export function readFailedError(key, cause) {
  if (cause && cause.code === READ_FAILED) return cause;
  const why = messageOf(cause);
  const err = new Error(
    L(`The stored record “${key}” could not be read`, `存储的记录“${key}”读不出来`) + (why ? L(": ", "：") + why : L(".", "。")),
  );
  err.code = READ_FAILED;
  err.key = key;
  err.cause = cause;
  return err;
}

function announceReadFailure(err) {
  lastReadProblem = { key: err.key ?? "", message: err.message };
  const win = globalWindow();
  if (!win || typeof win.dispatchEvent !== "function") return;
  const detail = lastReadProblem;
  try {
    win.dispatchEvent(
      typeof CustomEvent === "function"
        ? new CustomEvent(STORE_READ_FAILED_EVENT, { detail })
        : Object.assign(new Event(STORE_READ_FAILED_EVENT), { detail }),
    );
  } catch {
    // nobody to tell
  }
}

function globalWindow() {
  return typeof window !== "undefined" ? window : null;
}


/** The browser's local storage, or null where it cannot even be reached. */
export function localStore() {
  try {
    return typeof localStorage !== "undefined" ? localStorage : null;
  } catch {
    return null;
  }
}

/** The browser's session storage, or null where it cannot even be reached. */
export function sessionStore() {
  try {
    return typeof sessionStorage !== "undefined" ? sessionStorage : null;
  } catch {
    return null;
  }
}

/**
 * The data-folder file name of a store key: every character other than the
 * ASCII letters, digits, ".", "_" and "-" becomes "_" (so no key can name a path
 * outside the folder), cut to 180 characters, and ".json" added.
 */
export function fileNameFor(key) {
  return String(key).replace(/[^A-Za-z0-9._-]/g, "_").slice(0, FILE_NAME_CUT) + ".json";
}

/** Where `fileNameFor` cuts a key: keys that agree up to here share one file. */
export const FILE_NAME_CUT = 180;

const inFolder = (dir, name) => String(dir).replace(/\/+$/, "") + "/" + name;

/** The local-storage store: each key under "pm:". */
export function makeLocalStorageStore(ls = localStore()) {
  return {
    async get(key) {
      let value;
      try {
        if (!ls) throw new Error(L("the browser's storage cannot be reached", "浏览器的存储用不了"));
        value = ls.getItem(STORE_PREFIX + key);
      } catch (err) {
        throw readFailedError(key, err);
      }
      return value === null || value === undefined ? null : { key, value: String(value) };
    },
    async set(key, value) {
      try {
        if (!ls) throw new Error("no local storage");
        ls.setItem(STORE_PREFIX + key, String(value));
      } catch {
        throw new Error(L("The browser refused to store this (its storage may be full).", "浏览器拒绝保存（存储空间可能已满）。"));
      }
      return { key, value: String(value) };
    },
    async delete(key, shared, { strict = false } = {}) {
      try {
        if (ls) ls.removeItem(STORE_PREFIX + key);
      } catch (err) {
        if (strict) throw new Error(messageOf(err));
      }
      return { key, deleted: true };
    },
    where: async (key) => STORE_PREFIX + key,
  };
}

/**
 * Carries every "pm:" entry of local storage into the data folder once per
 * installation, so that what a plain web view kept before the file store was
 * in use is not lost. An existing file is never overwritten; the marker is
 * written last, so a carry-over that stops half-way runs again at the next
 * start and skips what it already wrote. Keys in the clear are never copied.
 * Never fails; resolves to whether the carry-over completed now.
 */
export async function migrateFromLocalStorage(bridge, dir, ls = localStore(), now = () => new Date()) {
  const fs = bridge.fs;
  const marker = inFolder(dir, MIGRATION_MARKER);
  try {
    let done = false;
    try {
      done = await fs.exists(marker);
    } catch {
      done = false;
    }
    if (done) return false;
    const entries = [];
    if (ls) {
      for (let i = 0; i < ls.length; i++) {
        const k = ls.key(i);
        if (k && k.startsWith(STORE_PREFIX)) entries.push([k.slice(STORE_PREFIX.length), ls.getItem(k) ?? ""]);
      }
    }
    for (const [name, value] of entries) {
      const text = KEYED_SETTINGS.includes(name) ? withoutClearKeys(name, value) : value;
      if (text === null) continue;
      const path = inFolder(dir, fileNameFor(name));
      if (await fs.exists(path)) continue;
      await fs.writeTextFile(path, text);
    }
    await fs.writeTextFile(marker, now().toISOString());
    return true;
  } catch {
    return false;
  }
}

/**
 * A file's text through the bridge. Where the bridge can hand a text over as
 * its JSON literal, the page reads that in slices: a book-length record would
 * otherwise be parsed out of the reply in one long task. With `{ pieces: true }`
 * a long text comes back as `TextPieces`, never joined.
 */
export async function readText(bridge, path, { pieces = false } = {}) {
  if (bridge.fs.readTextFile.quotedText !== true) {
    const text = String(await bridge.fs.readTextFile(path));
    return pieces ? TextPieces.of(text) : text;
  }
  return unquoteInSlices(await bridge.fs.readTextFile(path, { quoted: true }), undefined, { pieces });
}

/**
 * Writes a file's text (a string or `TextPieces`) through the bridge; a long
 * one goes as its JSON literal, made in slices and handed over in pieces (see
 * readText).
 */
export async function writeText(bridge, path, text, options = {}) {
  if (bridge.fs.writeTextFile.quotedText !== true || text.length <= QUOTE_PIECE) return bridge.fs.writeTextFile(path, wholeText(text), options);
  return bridge.fs.writeTextFile(path, await quotePieces(text), { ...options, quoted: true });
}

/**
 * The file store: one file per key in the application-data folder. The first
 * operation of the run prepares the folder (and runs the carry-over); every
 * operation waits for that, and if the folder cannot be prepared, every
 * operation of the run fails with the reason.
 */
export function makeShellStorage(bridge, { localStorage: ls = localStore() } = {}) {
  let ready = null;
  const prepare = () => {
    if (!ready) {
      ready = (async () => {
        let dir;
        try {
          dir = await bridge.path.appDataDir();
          let exists = false;
          try {
            exists = await bridge.fs.exists(dir);
          } catch {
            exists = false;
          }
          if (!exists) await bridge.fs.mkdir(dir, { recursive: true });
        } catch (err) {
          throw new Error(L("Penmoor's data folder could not be opened: ", "无法打开 Penmoor 的数据文件夹：") + messageOf(err));
        }
        await migrateFromLocalStorage(bridge, dir, ls);
        return dir;
      })();
    }
    return ready;
  };
  return {
    async get(key, shared, { pieces = false } = {}) {
      let dir;
      try {
        dir = await prepare();
        return { key, value: await readText(bridge, inFolder(dir, fileNameFor(key)), { pieces }) };
      } catch (err) {
        // Only a file that is not there is an empty record; anything else
        // (permissions, an I/O error, a refusal) is a read that failed.
        if (dir !== undefined && err && err.code === NOT_FOUND) return null;
        throw readFailedError(key, err);
      }
    },
    async set(key, value) {
      const dir = await prepare();
      const text = textValue(value);
      try {
        await writeText(bridge, inFolder(dir, fileNameFor(key)), text);
      } catch (err) {
        throw new Error(writeFailureText(err));
      }
      return { key, value: text };
    },
    async delete(key, shared, { strict = false } = {}) {
      const dir = await prepare();
      try {
        await bridge.fs.remove(inFolder(dir, fileNameFor(key)));
      } catch (err) {
        // Already gone is removed. A file that could not be removed is told
        // only to a caller that must know (`strict`): most have nothing to do.
        if (strict && !(err && err.code === NOT_FOUND)) throw new Error(messageOf(err));
      }
      return { key, deleted: true };
    },
    where: async (key) => inFolder(await prepare(), fileNameFor(key)),
    // Which file holds the key now (see `storage.stamp`): null where the shell
    // cannot tell, or the asking fails (a missing file included).
    async stamp(key) {
      if (typeof bridge.fs.version !== "function") return null;
      try {
        const dir = await prepare();
        return String(await bridge.fs.version(inFolder(dir, fileNameFor(key))));
      } catch {
        return null;
      }
    },
  };
}

function messageOf(err) {
  return err && err.message ? err.message : String(err);
}

/**
 * A hosting page's shared store, used as it is, except that a read it reports
 * as failed rejects with the store's own message (and an answer of nothing
 * at all counts as nothing stored).
 */
export function makeHostStore(host) {
  return {
    async get(key, shared) {
      let got;
      try {
        got = await host.get(key, shared);
      } catch (err) {
        throw readFailedError(key, err);
      }
      return got === undefined || got === null ? null : got;
    },
    set: (key, value, shared) => host.set(key, wholeText(value), shared),
    delete: (key, shared) => host.delete(key, shared),
    where: async (key) => key,
  };
}

/**
 * Chooses the store's back-end for the page's lifetime and sets the two flags.
 * The page's main script calls it once; the store also chooses by itself at its
 * first use. `win` and `localStorage` let tests supply their own.
 */
export function chooseStorage({ win = globalWindow(), localStorage: ls = localStore() } = {}) {
  const bridge = shellBridge(win);
  hasShellBridge = !!bridge;
  hasHostStorage = !bridge && !!(win && win.storage && typeof win.storage.get === "function");
  if (bridge) backend = makeShellStorage(bridge, { localStorage: ls });
  else if (hasHostStorage) backend = makeHostStore(win.storage);
  else backend = makeLocalStorageStore(ls);
  return backend;
}

const current = () => backend || chooseStorage();

// While set, the store takes no writes: { reason }.
let held = null;

/**
 * Stops every later write of the store until the returned function is called:
 * a set fails with `reason`, a delete does nothing. A restore holds writes
 * while it puts the data folder back and reloads the page, so that nothing the
 * page still keeps in memory (a pending delayed save) lands on what it restored.
 */
export function holdStoreWrites(reason) {
  const mine = { reason: String(reason || "The store takes no writes now.") };
  held = mine;
  return () => {
    if (held === mine) held = null;
  };
}

/** Which back-end serves the store ("shell", "host" or "local"), choosing it now if not yet chosen. */
export function storageKind() {
  current();
  return hasShellBridge ? "shell" : hasHostStorage ? "host" : "local";
}

// ---- one ordered queue per key ----------------------------------------------

/** The message of a stored record that is present but is not readable JSON. */
export function unreadableRecordMessage(key) {
  return L("A stored record could not be read (it is damaged): ", "一条存储的记录读不出来（已损坏）：") + key;
}

/** What a change given to `updateRecord` returns to remove the record. */
export const REMOVE_RECORD = Symbol("remove the record");

/**
 * The store's ordered operations over the back-end `backendOf()` gives:
 * { storage, updateRecord, updateJsonRecord, placeOf }. The page has one (below, over
 * the chosen back-end); a test can make its own over a store of its own.
 */
export function makeQueuedStore(backendOf) {
  // key → { tail: promise of the last queued step, depth: steps not yet ended,
  // open: the set still waiting at the end of the queue (later sets join it),
  // known: { value } left by the newest queued set or delete (value null once
  // deleted), or null where the outcome is not known (behind an update, or
  // after a write that failed). A queue is dropped when its last step ends.
  const queues = new Map();

  const queueOf = (key) => {
    let q = queues.get(key);
    if (!q) {
      q = { tail: Promise.resolve(), open: null, known: null, depth: 0 };
      queues.set(key, q);
    }
    return q;
  };

  // Runs `step` after every earlier step of `key` has ended (whatever its outcome).
  const enqueue = (key, step) => {
    const q = queueOf(key);
    q.depth++;
    const run = q.tail.then(step);
    q.tail = run.then(
      () => undefined,
      () => undefined,
    );
    q.tail.then(() => {
      q.depth--;
      if (q.depth === 0 && queues.get(key) === q) queues.delete(key);
    });
    return run;
  };

  // A read of the back-end; one that failed is told to the page and rejects.
  const read = async (key, shared, opts) => {
    try {
      const got = await backendOf().get(key, shared, ...(opts ? [opts] : []));
      return got === undefined ? null : got;
    } catch (err) {
      const failed = readFailedError(key, err);
      announceReadFailure(failed);
      throw failed;
    }
  };

  // A write that failed leaves the stored value unknown: later reads ask the back-end.
  const unknownAfterFailure = (q) => (err) => {
    q.known = null;
    throw err;
  };

  const queuedSet = (key, value, shared) => {
    const q = queueOf(key);
    const text = textValue(value);
    q.known = { value: text };
    if (q.open) {
      // A set is already waiting at the end of the queue: this newer value takes
      // its place, and both callers learn the outcome of the one write.
      q.open.value = text;
      q.open.shared = shared;
      return q.open.done;
    }
    const waiting = { value: text, shared, done: null };
    q.open = waiting;
    waiting.done = enqueue(key, async () => {
      if (q.open === waiting) q.open = null;
      if (held) throw new Error(held.reason);
      // a text made later is made now, when its write starts (and only the newest of those that waited)
      const text = await textNow(waiting.value);
      await backendOf().set(key, text, waiting.shared);
      return { key, value: text };
    }).catch(unknownAfterFailure(q));
    return waiting.done;
  };

  /**
   * Changes one stored record in the key's queue: reads it inside the step,
   * calls `change(current)` with its text (null when nothing is stored), writes
   * what `change` returns (nothing when it returns `undefined`) and only then
   * lets the next step of that key start (`REMOVE_RECORD` removes it). A failed read, write or removal rejects this
   * step, writes nothing more and leaves the queue working. Resolves to the
   * record's text after the step (the stored one when nothing was written).
   */
  const updateRecord = (key, change) => {
    if (held) return Promise.reject(new Error(held.reason));
    const q = queueOf(key);
    q.open = null; // a later set must not jump ahead of this update
    q.known = null;
    return enqueue(key, async () => {
      const rec = await read(key, true);
      const before = rec ? rec.value : null;
      const next = await change(before);
      if (next === undefined) return before;
      if (held) throw new Error(held.reason);
      if (next === REMOVE_RECORD) {
        // a record that could not be removed is no record removed
        await backendOf().delete(key, true, { strict: true });
        return null;
      }
      const text = String(next);
      await backendOf().set(key, text, true);
      return text;
    });
  };

  /**
   * `updateRecord` for JSON records: `change` gets the parsed value (null when
   * nothing is stored) and returns the new value (undefined: no write). A record
   * that is stored but does not parse is never taken for an empty one: the step
   * rejects (as a read that failed) and writes nothing. Resolves to the value
   * after the step.
   */
  const updateJsonRecord = async (key, change) => {
    let result;
    await updateRecord(key, async (text) => {
      let value = null;
      if (text !== null) {
        try {
          value = JSON.parse(text);
        } catch {
          const damaged = readFailedError(key, null);
          damaged.message = unreadableRecordMessage(key);
          announceReadFailure(damaged);
          throw damaged;
        }
      }
      const next = await change(value);
      if (next === undefined) {
        result = value;
        return undefined;
      }
      result = next;
      return JSON.stringify(next);
    });
    return result;
  };

  /**
   * A stamp of what stands stored under `key`, cheap to ask (nothing of the
   * record is read): a text that any write of the key, by this page or
   * another, changes. Null where the back-end cannot tell (the browser's
   * storage, a hosting page's) or the asking failed: then only reading the
   * record tells whether it changed. Takes no place in the key's queue: a
   * stamp asked while a write waits is the one before it lands.
   */
  const stamp = async (key) => {
    const b = backendOf();
    if (typeof b.stamp !== "function") return null;
    try {
      return await b.stamp(key);
    } catch {
      return null;
    }
  };

  // A value kept as the caller asked for it: `TextPieces` with { pieces: true }, else a string.
  const asAsked = (value, opts) => (opts && opts.pieces ? TextPieces.of(value) : wholeText(value));

  const storage = {
    async get(key, shared = true, opts = undefined) {
      const q = queues.get(key);
      if (!q) return read(key, shared, opts);
      // A write of this key is queued: the newest value asked for is the answer,
      // or, where that is not known, whatever the queue leaves.
      if (q.known) return q.known.value === null ? null : { key, value: asAsked(await textNow(q.known.value), opts) };
      return enqueue(key, () => read(key, shared, opts));
    },
    async set(key, value, shared = true) {
      if (held) throw new Error(held.reason);
      return queuedSet(key, value, shared);
    },
    stamp,
    async delete(key, shared = true) {
      if (held) return { key, deleted: false };
      const q = queueOf(key);
      q.open = null;
      q.known = { value: null };
      return enqueue(key, async () => {
        if (held) return { key, deleted: false };
        return backendOf().delete(key, shared);
      }).catch(unknownAfterFailure(q));
    },
  };

  /** Where the person finds the record `key`: a file's path, or the key in the browser's storage. */
  const placeOf = async (key) => {
    const b = backendOf();
    return typeof b.where === "function" ? b.where(key) : key;
  };

  /** Resolves once no operation of any key is queued or on its way (those asked meanwhile included). */
  const settled = async () => {
    while (queues.size) await Promise.all([...queues.values()].map((q) => q.tail));
  };

  return { storage, updateRecord, updateJsonRecord, placeOf, settled };
}

const pageStore = makeQueuedStore(current);

/** Changes one stored record in its key's queue (see `makeQueuedStore`). */
export const updateRecord = pageStore.updateRecord;

/** `updateRecord` for JSON records (see `makeQueuedStore`). */
export const updateJsonRecord = pageStore.updateJsonRecord;

/** Where the person finds a stored record (see `makeQueuedStore`). */
export const recordPlace = pageStore.placeOf;

/** Resolves once every write, removal and update of the store asked for so far has ended. */
export const storeSettled = pageStore.settled;

/**
 * The store. Every operation takes the key, the value where there is one, and
 * `shared` (every caller passes true; only a hosting page's store looks at it).
 *   get → { key, value }, null when nothing is stored, and rejects when the
 *         record could not be read; with a third argument { pieces: true }
 *         the value may come as `TextPieces` (a long text read from the data
 *         folder, never joined on the page);
 *   set → fails when the value cannot be written; the value is a string,
 *         `TextPieces` (written from its pieces where the back-end can) or
 *         `LaterText` (made when its write starts; a save that a newer one
 *         replaced while it waited is never made);
 *   delete → succeeds also when nothing was stored;
 *   stamp → a text that every write of the key changes, asked without
 *         reading the record; null where the back-end cannot tell.
 * Operations of one key keep the order they were asked in (see the top of this file).
 */
export const storage = pageStore.storage;
