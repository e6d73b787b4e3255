// The small per-machine settings, kept in local storage under "pm:" and read
// synchronously while views mount. Writes made in Settings announce
// themselves with "pm-settings-changed"; access keys are written as
// credential-store references (credentials.js), never as themselves.
import { isKeyRef, keyFromStored } from "./keyrefs.js";
import { localStore, STORE_PREFIX } from "./store.js";
import { collaboratorsForStorage, searchKeyForStorage } from "./credentials.js";
import { backupSettings } from "./mirror.js";

export { backupSettings, restoreSettingsIfMissing, SETTINGS_BACKUP_KEY } from "./mirror.js";
export { moveKeysToCredentialStore, loadAccessKeys } from "./credentials.js";

/** Fired on the window after a setting was saved in Settings (no detail). */
export const SETTINGS_EVENT = "pm-settings-changed";
/**
 * Fired on the window when a setting could not be written (local storage full
 * or refused), with the detail { name, saved: false }, and again with
 * { name, saved: true } once a write succeeds after such a failure.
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

// Whether the last write was refused, so that the first one to succeed again says so.
let refused = false;

function tell(name, saved) {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function" || typeof CustomEvent !== "function") return;
  window.dispatchEvent(new CustomEvent(SETTING_NOT_SAVED_EVENT, { detail: { name, saved } }));
}

/** Writes one setting; false when local storage refused it (full), which is announced, never silent. */
function writeLocal(name, text) {
  let ok = true;
  try {
    const ls = localStore();
    if (ls) ls.setItem(STORE_PREFIX + name, text);
  } catch {
    ok = false; // the setting keeps its old value; the person is told
  }
  if (!ok) {
    refused = true;
    tell(name, false);
  } else if (refused) {
    refused = false;
    tell(name, true);
  }
  return ok;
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
// These writers return nothing on purpose: views call them from effects
// (`useEffect(() => writeCollaboratorList(list))`), where a returned value
// would be taken for a clean-up. A refused write is announced by its event.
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
