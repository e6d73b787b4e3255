// The collaborator list's mirror. Local storage is what a cleared web view
// loses, so the list is copied into the store under `settings-backup-v1` on
// every write and at every start, and put back before the first render when
// local storage lost it.
import { withoutClearKeys } from "./keyrefs.js";
import { storage, storageKind, localStore, STORE_PREFIX } from "./store.js";
import { reportSaveTrouble, SAVE_RETRY_MS } from "./save-trouble.js";

export const SETTINGS_BACKUP_KEY = "settings-backup-v1";
const LIST_KEY = STORE_PREFIX + "collaborators";

/** Whether a stored list text holds a list worth keeping ("[]" and blanks do not). */
export function holdsCollaborators(text) {
  if (typeof text !== "string" || !text.trim()) return false;
  try {
    const list = JSON.parse(text);
    return !(Array.isArray(list) && list.length === 0);
  } catch {
    return true;
  }
}

// Refreshes run one after another, each reading the list when its turn comes,
// so the mirror always ends holding the list that was written last.
let refreshes = Promise.resolve();
// A refresh that failed is tried again after a while (one retry pending at a time).
let retry = null;

/**
 * Copies `pm:collaborators` into the store. Keys in the clear never go there;
 * a hosting page's store, shared with whoever has it open, gets no keys at all.
 * Never fails: a failed write is said once in the root's strip and tried again.
 */
export function backupSettings() {
  const run = refreshes.then(async () => {
    try {
      const ls = localStore();
      const text = ls ? ls.getItem(LIST_KEY) : null;
      if (!holdsCollaborators(text)) return;
      const safe = withoutClearKeys("collaborators", text, { dropRefs: storageKind() === "host" });
      if (safe === null) return;
      await storage.set(SETTINGS_BACKUP_KEY, safe, true);
    } catch (err) {
      reportSaveTrouble(err);
      if (!retry && typeof setTimeout === "function") {
        retry = setTimeout(() => {
          retry = null;
          backupSettings();
        }, SAVE_RETRY_MS);
        if (typeof retry.unref === "function") retry.unref();
      }
    }
  });
  refreshes = run;
  return run;
}

/**
 * Before the first render: when local storage still holds the list, refresh
 * the mirror from it; when it lost the list, put the mirrored text back
 * unchanged. Never fails; resolves to whether the list was put back.
 */
export async function restoreSettingsIfMissing() {
  try {
    const ls = localStore();
    if (!ls) return false;
    if (holdsCollaborators(ls.getItem(LIST_KEY))) {
      await backupSettings();
      return false;
    }
    const kept = await storage.get(SETTINGS_BACKUP_KEY, true);
    if (kept && holdsCollaborators(kept.value)) {
      ls.setItem(LIST_KEY, kept.value);
      return true;
    }
  } catch {
    // the start goes on with what local storage holds
  }
  return false;
}
