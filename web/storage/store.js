// The one asynchronous key-value store behind every record the modes keep.
// Its back-end is chosen once, when the page starts (`chooseStorage`):
//   1. inside the desktop shell, one file per key in the application-data folder;
//   2. in a page hosted by another page that offers a shared store, that store;
//   3. otherwise the browser's local storage, each key under "pm:".
// Values are texts (JSON for every record); each write replaces the whole value.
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

/** Prefix of every local- and session-storage key of the page. */
export const STORE_PREFIX = "pm:";

/** The file that records that local storage was carried over into the data folder. */
export const MIGRATION_MARKER = "_migrated-from-localstorage.json";

/** Inside the desktop shell (fixed when the store is chosen). */
export let hasShellBridge = false;
/** In a page hosted by another page that offers its shared store (fixed when the store is chosen). */
export let hasHostStorage = false;

let backend = null;

function globalWindow() {
  return typeof window !== "undefined" ? window : null;
}

/** The shell bridge object when the page runs inside the desktop shell, else null. */
export function shellBridge(win = globalWindow()) {
  const bridge = win ? win.__PENMOOR__ : null;
  return bridge && bridge.core && typeof bridge.core.invoke === "function" ? bridge : null;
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
  return String(key).replace(/[^A-Za-z0-9._-]/g, "_").slice(0, 180) + ".json";
}

const inFolder = (dir, name) => String(dir).replace(/\/+$/, "") + "/" + name;

/** The local-storage store: each key under "pm:". */
export function makeLocalStorageStore(ls = localStore()) {
  return {
    async get(key) {
      let value = null;
      try {
        value = ls ? ls.getItem(STORE_PREFIX + key) : null;
      } catch {
        value = null;
      }
      return value === null ? null : { key, value };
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
    async delete(key) {
      try {
        if (ls) ls.removeItem(STORE_PREFIX + key);
      } catch {
        // nothing stored, nothing to remove
      }
      return { key, deleted: true };
    },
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
    async get(key) {
      const dir = await prepare();
      try {
        return { key, value: await bridge.fs.readTextFile(inFolder(dir, fileNameFor(key))) };
      } catch {
        return null;
      }
    },
    async set(key, value) {
      const dir = await prepare();
      await bridge.fs.writeTextFile(inFolder(dir, fileNameFor(key)), String(value));
      return { key, value: String(value) };
    },
    async delete(key) {
      const dir = await prepare();
      try {
        await bridge.fs.remove(inFolder(dir, fileNameFor(key)));
      } catch {
        // already gone, or not removable: nothing the caller can do
      }
      return { key, deleted: true };
    },
  };
}

function messageOf(err) {
  return err && err.message ? err.message : String(err);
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
  else if (hasHostStorage) backend = win.storage;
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

// key → { tail: promise of the last queued step, depth: steps not yet ended,
// open: the set still waiting at the end of the queue (later sets join it),
// known: { value } left by the newest queued set or delete (value null once
// deleted), or null behind an update, whose outcome is not known yet }.
// A queue is dropped when its last step ends.
const queues = new Map();

function queueOf(key) {
  let q = queues.get(key);
  if (!q) {
    q = { tail: Promise.resolve(), open: null, known: null, depth: 0 };
    queues.set(key, q);
  }
  return q;
}

// Runs `step` after every earlier step of `key` has ended (whatever its outcome).
function enqueue(key, step) {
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
}

function queuedSet(key, value, shared) {
  const q = queueOf(key);
  const text = String(value);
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
    await current().set(key, waiting.value, waiting.shared);
    return { key, value: waiting.value };
  });
  return waiting.done;
}

/**
 * Changes one stored record in the key's queue: reads it inside the step,
 * calls `change(current)` with its text (null when nothing is stored), writes
 * what `change` returns (nothing when it returns `undefined`) and only then
 * lets the next step of that key start. A failed read or write rejects this
 * step, writes nothing more and leaves the queue working. Resolves to the
 * record's text after the step (the stored one when nothing was written).
 */
export function updateRecord(key, change) {
  if (held) return Promise.reject(new Error(held.reason));
  const q = queueOf(key);
  q.open = null; // a later set must not jump ahead of this update
  q.known = null;
  return enqueue(key, async () => {
    const rec = await current().get(key, true);
    const before = rec ? rec.value : null;
    const next = await change(before);
    if (next === undefined) return before;
    if (held) throw new Error(held.reason);
    const text = String(next);
    await current().set(key, text, true);
    return text;
  });
}

/** The message of a stored record that is present but is not readable JSON. */
export function unreadableRecordMessage(key) {
  return L("A stored record could not be read (it is damaged): ", "一条存储的记录读不出来（已损坏）：") + key;
}

/**
 * `updateRecord` for JSON records: `change` gets the parsed value (null when
 * nothing is stored) and returns the new value (undefined: no write). A record
 * that is stored but does not parse is never taken for an empty one: the step
 * rejects and writes nothing. Resolves to the value after the step.
 */
export async function updateJsonRecord(key, change) {
  let result;
  await updateRecord(key, async (text) => {
    let value = null;
    if (text !== null) {
      try {
        value = JSON.parse(text);
      } catch {
        throw new Error(unreadableRecordMessage(key));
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
}

/**
 * The store. Every operation takes the key, the value where there is one, and
 * `shared` (every caller passes true; only a hosting page's store looks at it).
 *   get → { key, value } or null;  set → fails when the value cannot be written;
 *   delete → succeeds also when nothing was stored.
 * Operations of one key keep the order they were asked in (see the top of this file).
 */
export const storage = {
  async get(key, shared = true) {
    const q = queues.get(key);
    if (!q) return current().get(key, shared);
    // A write of this key is queued: the newest value asked for is the answer,
    // or, behind an update, whatever the queue leaves.
    if (q.known) return q.known.value === null ? null : { key, value: q.known.value };
    return enqueue(key, () => current().get(key, shared));
  },
  async set(key, value, shared = true) {
    if (held) throw new Error(held.reason);
    return queuedSet(key, value, shared);
  },
  async delete(key, shared = true) {
    if (held) return { key, deleted: false };
    const q = queueOf(key);
    q.open = null;
    q.known = { value: null };
    return enqueue(key, () => current().delete(key, shared));
  },
};
