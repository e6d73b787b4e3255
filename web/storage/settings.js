// The small per-machine settings, kept in local storage under "pm:" and read
// synchronously while views mount. Writes made in Settings announce
// themselves with "pm-settings-changed"; access keys are written as
// credential-store references (credentials.js), never as themselves.
import { isKeyRef, keyFromStored } from "./keyrefs.js";
import { localStore, STORE_PREFIX } from "./store.js";
import { collaboratorsForStorage, searchKeyForStorage } from "./credentials.js";
import { backupSettings } from "./mirror.js";
import { reportSaveTrouble, SAVE_RETRY_MS } from "./save-trouble.js";

export { backupSettings, restoreSettingsIfMissing, SETTINGS_BACKUP_KEY } from "./mirror.js";
export { moveKeysToCredentialStore, loadAccessKeys } from "./credentials.js";

/** Fired on the window after a setting was saved in Settings (no detail). */
export const SETTINGS_EVENT = "pm-settings-changed";
/**
 * Fired on the window each time a setting's write is refused (local storage
 * full), with the detail { name, saved: false }, and with { name, saved: true }
 * once a write lands again after such a refusal: the Settings drawer says it
 * at once, beside the field, while the root's strip tells it once per run.
 */
export const SETTING_NOT_SAVED_EVENT = "pm-setting-not-saved";
/** Fired on the window to ask the root view to open the Settings drawer (no detail). */
export const OPEN_SETTINGS_EVENT = "pm-open-settings";

function fire(name) {
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") window.dispatchEvent(new Event(name));
}

function readLocal(name) {
  try {
    const ls = localStore();
    return ls ? ls.getItem(STORE_PREFIX + name) : null;
  } catch {
    return null;
  }
}

// Settings whose write was refused, by name: the value to try again.
const unsaved = new Map();
let retryTimer = null;

function tellDrawer(name, saved) {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function" || typeof CustomEvent !== "function") return;
  window.dispatchEvent(new CustomEvent(SETTING_NOT_SAVED_EVENT, { detail: { name, saved } }));
}

function tryWrite(name, text) {
  try {
    const ls = localStore();
    if (ls) ls.setItem(STORE_PREFIX + name, text);
    const wasRefused = unsaved.delete(name);
    if (wasRefused && unsaved.size === 0) tellDrawer(name, true);
    return true;
  } catch (err) {
    unsaved.set(name, text);
    reportSaveTrouble(err);
    tellDrawer(name, false);
    return false;
  }
}

// A refused write is said once in the root's strip and tried again until it
// lands (or a later write of the same setting replaces it).
function writeLocal(name, text) {
  if (!tryWrite(name, text) && !retryTimer && typeof setTimeout === "function")
    retryTimer = later(retryUnsavedSettings);
}

// A retry never keeps a process alive by itself (Node's tests).
function later(fn) {
  const t = setTimeout(fn, SAVE_RETRY_MS);
  if (t && typeof t.unref === "function") t.unref();
  return t;
}

/** Tries every refused settings write again; resolves to how many are still unsaved. */
export function retryUnsavedSettings() {
  retryTimer = null;
  for (const [name, text] of [...unsaved]) tryWrite(name, text);
  if (unsaved.size && typeof setTimeout === "function") retryTimer = later(retryUnsavedSettings);
  return unsaved.size;
}

/**
 * The setting `pm:` + key as text, or `fallback` when it is absent or local
 * storage cannot be read. A credential-store reference (the web-search key)
 * comes back as the key it names ("" when this run has none). Never fails.
 */
export function readSetting(key, fallback = "") {
  const value = readLocal(key);
  if (value === null) return fallback;
  return isKeyRef(value) ? keyFromStored(value) : value;
}

/**
 * Writes the setting `pm:` + key, then fires "pm-settings-changed", also when
 * the write was refused. The web-search key is trimmed and kept in the
 * credential store, its reference written in its place; an empty value
 * deletes the entry.
 */
export function saveSetting(key, value) {
  let text = value === null || value === undefined ? "" : String(value);
  if (key === "tavilykey") text = searchKeyForStorage(text.trim(), readLocal("tavilykey"));
  writeLocal(key, text);
  fire(SETTINGS_EVENT);
}

/**
 * Stores the collaborator list (keys as references) and starts refreshing its
 * mirror without waiting for it. Fires no event: Write mode calls it whenever
 * its own list changes.
 */
export function writeCollaboratorList(list) {
  if (!Array.isArray(list)) return;
  const stored = collaboratorsForStorage(list, readLocal("collaborators"));
  writeLocal("collaborators", JSON.stringify(stored));
  backupSettings();
}

/** `writeCollaboratorList`, then "pm-settings-changed". */
export function saveCollaboratorList(list) {
  writeCollaboratorList(list);
  fire(SETTINGS_EVENT);
}

/** Asks the root view to open the Settings drawer. */
export function openSettings() {
  fire(OPEN_SETTINGS_EVENT);
}
