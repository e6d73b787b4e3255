// The one asynchronous key-value store behind every record the modes keep.
// Its back-end is chosen once, when the page starts (`chooseStorage`):
//   1. inside the desktop shell, one file per key in the application-data folder;
//   2. in a page hosted by another page that offers a shared store, that store;
//   3. otherwise the browser's local storage, each key under "pm:".
// Values are texts (JSON for every record); each write replaces the whole value.
import { L } from "../foundation/lang.js";
import { KEYED_SETTINGS, withoutClearKeys } from "./keyrefs.js";
import { writeFailureText } from "./save-trouble.js";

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
      try {
        await bridge.fs.writeTextFile(inFolder(dir, fileNameFor(key)), String(value));
      } catch (err) {
        throw new Error(writeFailureText(err));
      }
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

/**
 * The store. Every operation takes the key, the value where there is one, and
 * `shared` (every caller passes true; only a hosting page's store looks at it).
 *   get → { key, value } or null;  set → fails when the value cannot be written;
 *   delete → succeeds also when nothing was stored.
 */
export const storage = {
  async get(key, shared = true) {
    return current().get(key, shared);
  },
  async set(key, value, shared = true) {
    if (held) throw new Error(held.reason);
    return current().set(key, value, shared);
  },
  async delete(key, shared = true) {
    if (held) return { key, deleted: false };
    return current().delete(key, shared);
  },
};
