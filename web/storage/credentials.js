// The credential store: where access keys live, outside every setting and
// record. One interface (set, get, delete of one entry, named by its
// reference) with two back-ends:
//   - inside the desktop shell, the system's credential store (`keyring`);
//   - in a plain browser, a vault that keeps each key encrypted with AES-GCM
//     under a non-extractable WebCrypto key, both kept in IndexedDB.
// Settings, the collaborator list, its mirror and the carry-over hold only
// references; the keys of this run are in `accessKeys` (keyrefs.js).
import { L } from "../foundation/lang.js";
import { accessKeys, isKeyRef, collabKeyRef, SEARCH_KEY_REF } from "./keyrefs.js";
import { shellBridge, localStore, STORE_PREFIX } from "./store.js";
import { backupSettings } from "./mirror.js";

/** Window event fired (detail: `keyStoreProblem()`) when a key could not be put into the credential store. */
export const KEY_NOT_SAVED_EVENT = "pm-key-not-saved";

const LIST_KEY = STORE_PREFIX + "collaborators";
const SEARCH_KEY = STORE_PREFIX + "tavilykey";

/** References whose entry could not be read at start: kept as they are until the person replaces or removes them. */
export const unreadableKeyRefs = new Set();

// ---- back-ends -----------------------------------------------------------------

/** The desktop shell's credential store, through the bridge's `keyring`. */
export function makeShellCredentials(bridge) {
  return {
    kind: "keyring",
    set: (ref, secret) => bridge.keyring.set(ref, secret),
    get: (ref) => bridge.keyring.get(ref),
    delete: (ref) => bridge.keyring.delete(ref),
  };
}

const vaultMissing = () =>
  L(
    "This browser offers no safe place for access keys (it needs IndexedDB and WebCrypto, over https or on this computer).",
    "这个浏览器没有安全存放 API key 的地方（需要 IndexedDB 和 WebCrypto，并通过 https 或本机地址打开）。",
  );

/**
 * IndexedDB as the vault's keeper: one database with the vault key (a
 * CryptoKey object, stored as such, never its bytes) and the encrypted entries.
 */
export function indexedDbKeeper(idb = typeof indexedDB !== "undefined" ? indexedDB : null, name = "penmoor-vault") {
  let opening = null;
  const open = () => {
    if (!opening) {
      opening = new Promise((resolve, reject) => {
        if (!idb) return reject(new Error(vaultMissing()));
        let req;
        try {
          req = idb.open(name, 1);
        } catch (err) {
          return reject(err);
        }
        req.onupgradeneeded = () => {
          req.result.createObjectStore("keys");
          req.result.createObjectStore("entries");
        };
        req.onsuccess = () => {
          const db = req.result;
          db.onversionchange = () => db.close();
          db.onclose = () => {
            opening = null;
          };
          resolve(db);
        };
        req.onerror = () => reject(req.error || new Error(vaultMissing()));
        req.onblocked = () => reject(new Error(vaultMissing()));
      });
      opening.catch(() => {
        opening = null;
      });
    }
    return opening;
  };
  const run = async (storeName, mode, act) => {
    const db = await open();
    return new Promise((resolve, reject) => {
      const tx = db.transaction(storeName, mode);
      const req = act(tx.objectStore(storeName));
      tx.oncomplete = () => resolve(req.result);
      tx.onerror = () => reject(tx.error || req.error);
      tx.onabort = () => reject(tx.error || req.error || new Error("aborted"));
    });
  };
  return {
    loadKey: async () => (await run("keys", "readonly", (s) => s.get("vault"))) ?? null,
    // `add`, not `put`: when two windows make a key at once, the first one kept wins.
    async addKey(key) {
      try {
        await run("keys", "readwrite", (s) => s.add(key, "vault"));
        return key;
      } catch (err) {
        const kept = await this.loadKey();
        if (kept) return kept;
        throw err;
      }
    },
    getEntry: async (ref) => (await run("entries", "readonly", (s) => s.get(ref))) ?? null,
    putEntry: (ref, entry) => run("entries", "readwrite", (s) => s.put(entry, ref)),
    deleteEntry: (ref) => run("entries", "readwrite", (s) => s.delete(ref)),
  };
}

/**
 * The browser vault. Each key is encrypted with AES-GCM (a fresh 96-bit IV per
 * write, the reference as additional data, so an entry cannot be moved to
 * another reference) under a 256-bit key that WebCrypto made non-extractable:
 * script can use it but never read it out.
 */
export function makeBrowserVault({ keeper = indexedDbKeeper(), subtle = globalThis.crypto && globalThis.crypto.subtle } = {}) {
  let keyReady = null;
  const vaultKey = () => {
    if (!keyReady) {
      keyReady = (async () => {
        if (!subtle || !keeper) throw new Error(vaultMissing());
        const kept = await keeper.loadKey();
        if (kept) return kept;
        const made = await subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
        return keeper.addKey(made);
      })();
      keyReady.catch(() => {
        keyReady = null;
      });
    }
    return keyReady;
  };
  const aad = (ref) => new TextEncoder().encode(String(ref));
  return {
    kind: "vault",
    async set(ref, secret) {
      const key = await vaultKey();
      const iv = globalThis.crypto.getRandomValues(new Uint8Array(12));
      const data = await subtle.encrypt({ name: "AES-GCM", iv, additionalData: aad(ref) }, key, new TextEncoder().encode(String(secret)));
      await keeper.putEntry(ref, { iv, data: new Uint8Array(data) });
    },
    async get(ref) {
      if (!subtle || !keeper) throw new Error(vaultMissing());
      const entry = await keeper.getEntry(ref);
      if (!entry) throw new Error(L("No key is kept under this name.", "这里没有存着 key。"));
      const key = await vaultKey();
      let plain;
      try {
        plain = await subtle.decrypt({ name: "AES-GCM", iv: entry.iv, additionalData: aad(ref) }, key, entry.data);
      } catch {
        throw new Error(L("A kept key could not be unlocked.", "存着的 key 无法解开。"));
      }
      return new TextDecoder().decode(plain);
    },
    async delete(ref) {
      await keeper.deleteEntry(ref);
    },
  };
}

let chosen = null;

/** The credential store of this page: the shell's inside the desktop shell, else the browser vault. */
export function credentialStore() {
  if (!chosen) {
    const bridge = shellBridge();
    chosen = bridge ? makeShellCredentials(bridge) : makeBrowserVault();
  }
  return chosen;
}

/** Puts another credential store in place (tests), and forgets what this run knew about keys. */
export function useCredentialStore(store) {
  chosen = store;
  accessKeys.clear();
  unreadableKeyRefs.clear();
  queue = Promise.resolve();
  lastProblem = null;
}

// Every credential-store operation runs after the one before, so a key cleared
// right after it was typed is deleted after it was written, never before.
let queue = Promise.resolve();
function inTurn(op) {
  const run = queue.then(op, op);
  queue = run.catch(() => {});
  return run;
}

/** Resolves once every credential-store write started so far has ended. */
export function keyWritesSettled() {
  return queue;
}

let lastProblem = null;

/**
 * The latest refusal of the credential store in this run, or null:
 * { message, kept } where `kept` tells that the key stayed where it was (a move
 * at start) rather than living only until the page closes (a new key).
 */
export function keyStoreProblem() {
  return lastProblem;
}

function tellRefused(err, kept) {
  lastProblem = { message: err && err.message ? err.message : String(err), kept };
  if (typeof window === "undefined" || !window.dispatchEvent) return;
  const detail = lastProblem;
  window.dispatchEvent(
    typeof CustomEvent === "function" ? new CustomEvent(KEY_NOT_SAVED_EVENT, { detail }) : Object.assign(new Event(KEY_NOT_SAVED_EVENT), { detail }),
  );
}

/**
 * Makes `key` the key of `ref` for this run at once and writes it to the
 * credential store in the background. A refused write leaves the key usable
 * until the page closes and tells the page (`KEY_NOT_SAVED_EVENT`).
 */
export function putKey(ref, key) {
  accessKeys.set(ref, key);
  unreadableKeyRefs.delete(ref);
  return inTurn(() => credentialStore().set(ref, key)).then(
    () => true,
    (err) => {
      tellRefused(err, false);
      return false;
    },
  );
}

/** Forgets the key of `ref` and deletes its entry (a failed delete is ignored). */
export function dropKey(ref) {
  accessKeys.delete(ref);
  unreadableKeyRefs.delete(ref);
  return inTurn(() => credentialStore().delete(ref)).then(
    () => true,
    () => false,
  );
}

const refForCollaborator = (c, at) => collabKeyRef(typeof c.id === "string" && c.id ? c.id : `#${at}`);

/** Keys a stored list still holds in the clear. */
function storedClearKeys(text) {
  const keys = new Set();
  try {
    const list = JSON.parse(text);
    if (Array.isArray(list)) for (const c of list) if (c && typeof c.apiKey === "string" && c.apiKey && !isKeyRef(c.apiKey)) keys.add(c.apiKey);
  } catch {
    // nothing stored before
  }
  return keys;
}

function storedRefsById(text) {
  const byId = new Map();
  const all = new Set();
  try {
    const list = JSON.parse(text);
    if (Array.isArray(list)) {
      for (const c of list) {
        if (!c || !isKeyRef(c.apiKey)) continue;
        all.add(c.apiKey);
        if (c.id !== undefined) byId.set(c.id, c.apiKey);
      }
    }
  } catch {
    // nothing stored before, or nothing readable
  }
  return { byId, all };
}

/**
 * The collaborator list as it is to be stored: each key replaced by its
 * reference (new or changed keys written to the credential store), the entries
 * of cleared keys and of collaborators that left the list deleted. An empty key
 * whose stored reference could not be read at start keeps that reference: a
 * locked credential store must not cost the person the key.
 */
export function collaboratorsForStorage(list, storedText) {
  const before = storedRefsById(storedText);
  const clearBefore = storedClearKeys(storedText);
  const kept = new Set();
  const out = list.map((c, at) => {
    if (!c || typeof c !== "object") return c;
    const key = typeof c.apiKey === "string" ? c.apiKey : "";
    if (isKeyRef(key)) {
      kept.add(key);
      return c;
    }
    if (key && clearBefore.has(key)) return c; // not moved yet (the store refused at start): stays until it can be
    if (key) {
      const ref = refForCollaborator(c, at);
      if (accessKeys.get(ref) !== key || unreadableKeyRefs.has(ref)) putKey(ref, key);
      kept.add(ref);
      return { ...c, apiKey: ref };
    }
    const earlier = before.byId.get(c.id);
    if (earlier && unreadableKeyRefs.has(earlier)) {
      kept.add(earlier);
      return { ...c, apiKey: earlier };
    }
    return c.apiKey === undefined ? c : { ...c, apiKey: "" };
  });
  for (const ref of before.all) if (!kept.has(ref)) dropKey(ref);
  return out;
}

/** The web-search key as it is to be stored (see `collaboratorsForStorage`). */
export function searchKeyForStorage(key, storedValue) {
  if (isKeyRef(key) || (key && typeof storedValue === "string" && key === storedValue.trim())) return key;
  if (key) {
    if (accessKeys.get(SEARCH_KEY_REF) !== key || unreadableKeyRefs.has(SEARCH_KEY_REF)) putKey(SEARCH_KEY_REF, key);
    return SEARCH_KEY_REF;
  }
  if (isKeyRef(storedValue)) {
    if (unreadableKeyRefs.has(storedValue)) return storedValue;
    dropKey(storedValue);
  }
  return "";
}

// ---- the two start-up steps ---------------------------------------------------------

/**
 * Moves every key still stored in the clear (a list, setting or mirror from an
 * older version) into the credential store and rewrites the setting with its
 * reference. A reference is written only after its entry was written; a key
 * whose entry could not be written stays where it was and moves at the next
 * start. Both settings are rewritten before the mirror is refreshed (the first
 * store use, which inside the shell also runs the carry-over), so no key in the
 * clear ever reaches the store. Resolves to whether anything moved.
 */
export async function moveKeysToCredentialStore() {
  const ls = localStore();
  if (!ls) return false;
  let listMoved = false;
  let searchMoved = false;
  let refused = null; // keys the store refused stay where they were and move at the next start
  try {
    const list = JSON.parse(ls.getItem(LIST_KEY) || "null");
    if (Array.isArray(list)) {
      const out = [];
      for (let at = 0; at < list.length; at++) {
        const c = list[at];
        if (c && typeof c === "object" && typeof c.apiKey === "string" && c.apiKey && !isKeyRef(c.apiKey)) {
          const ref = refForCollaborator(c, at);
          try {
            await inTurn(() => credentialStore().set(ref, c.apiKey));
            accessKeys.set(ref, c.apiKey);
            unreadableKeyRefs.delete(ref);
            out.push({ ...c, apiKey: ref });
            listMoved = true;
            continue;
          } catch (err) {
            refused = refused || err;
          }
        }
        out.push(c);
      }
      if (listMoved) ls.setItem(LIST_KEY, JSON.stringify(out));
    }
  } catch {
    // an unreadable or broken list is left as it is
  }
  try {
    const stored = ls.getItem(SEARCH_KEY);
    const key = typeof stored === "string" ? stored.trim() : "";
    if (key && !isKeyRef(key)) {
      try {
        await inTurn(() => credentialStore().set(SEARCH_KEY_REF, key));
      } catch (err) {
        refused = refused || err;
        throw err;
      }
      accessKeys.set(SEARCH_KEY_REF, key);
      unreadableKeyRefs.delete(SEARCH_KEY_REF);
      ls.setItem(SEARCH_KEY, SEARCH_KEY_REF);
      searchMoved = true;
    }
  } catch {
    // stays as it is; moved at the next start
  }
  if (refused) tellRefused(refused, true);
  if (listMoved) await backupSettings();
  return listMoved || searchMoved;
}

/** Every reference the settings hold. */
function storedKeyRefs(ls) {
  const refs = [];
  try {
    refs.push(...storedRefsById(ls.getItem(LIST_KEY)).all);
    const search = ls.getItem(SEARCH_KEY);
    if (isKeyRef(search)) refs.push(search);
  } catch {
    // unreadable settings hold no reference we can see
  }
  return [...new Set(refs)];
}

/**
 * Reads the entry of every reference in the settings into `accessKeys`. An
 * entry that cannot be read leaves that key empty for the run and is
 * remembered, so that writing the list back keeps its reference and entry.
 */
export async function loadAccessKeys() {
  const ls = localStore();
  if (!ls) return;
  for (const ref of storedKeyRefs(ls)) {
    try {
      const key = await inTurn(() => credentialStore().get(ref));
      if (typeof key === "string" && key) {
        accessKeys.set(ref, key);
        unreadableKeyRefs.delete(ref);
      } else {
        accessKeys.delete(ref);
      }
    } catch {
      accessKeys.delete(ref);
      unreadableKeyRefs.add(ref);
    }
  }
}
