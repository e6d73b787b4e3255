// Browser globals for Node unit tests: an in-memory Web Storage and a window
// that carries events, installed on globalThis for the length of one test.

/**
 * An in-memory Storage (getItem, setItem, removeItem, key, length, clear).
 * `full: true` makes every write throw as a full browser storage does;
 * `unreadable: true` makes every read throw.
 */
export function memoryStorage(init = {}, { full = false, unreadable = false } = {}) {
  const map = new Map(Object.entries(init).map(([k, v]) => [k, String(v)]));
  const store = {
    full,
    unreadable,
    get length() {
      return map.size;
    },
    key(i) {
      return [...map.keys()][i] ?? null;
    },
    getItem(k) {
      if (store.unreadable) throw new Error("SecurityError: storage is not readable");
      return map.has(k) ? map.get(k) : null;
    },
    setItem(k, v) {
      if (store.full) throw new Error("QuotaExceededError: storage is full");
      map.set(k, String(v));
    },
    removeItem(k) {
      map.delete(k);
    },
    clear() {
      map.clear();
    },
    /** Everything stored, as an object. */
    dump() {
      return Object.fromEntries(map);
    },
  };
  return store;
}

/**
 * Installs `localStorage`, `sessionStorage` and `window` (an EventTarget that
 * also carries the given extra members, such as `__PENMOOR__` or `storage`) on
 * globalThis. Returns { window, localStorage, sessionStorage, events, restore }:
 * `events` lists the names of window events fired since.
 */
export function installPageGlobals({ local = {}, session = {}, window: extra = {} } = {}) {
  const saved = {};
  for (const k of ["localStorage", "sessionStorage", "window"]) saved[k] = Object.getOwnPropertyDescriptor(globalThis, k);
  const win = new EventTarget();
  Object.assign(win, extra);
  const events = [];
  const dispatch = win.dispatchEvent.bind(win);
  win.dispatchEvent = (ev) => {
    events.push(ev.type);
    return dispatch(ev);
  };
  const ls = local && typeof local.getItem === "function" ? local : memoryStorage(local);
  const ss = session && typeof session.getItem === "function" ? session : memoryStorage(session);
  win.localStorage = ls;
  win.sessionStorage = ss;
  const define = (k, v) => Object.defineProperty(globalThis, k, { value: v, configurable: true, writable: true });
  define("localStorage", ls);
  define("sessionStorage", ss);
  define("window", win);
  return {
    window: win,
    localStorage: ls,
    sessionStorage: ss,
    events,
    restore() {
      for (const [k, d] of Object.entries(saved)) {
        if (d) Object.defineProperty(globalThis, k, d);
        else delete globalThis[k];
      }
    },
  };
}

/**
 * What the browser vault keeps in IndexedDB, in memory: the CryptoKey object
 * itself (`key`) and the encrypted entries (`entries`, a Map).
 */
export function memoryKeeper() {
  const entries = new Map();
  let key = null;
  return {
    entries,
    get key() {
      return key;
    },
    loadKey: async () => key,
    addKey: async (k) => (key ??= k),
    getEntry: async (ref) => entries.get(ref) ?? null,
    putEntry: async (ref, e) => void entries.set(ref, e),
    deleteEntry: async (ref) => void entries.delete(ref),
  };
}
