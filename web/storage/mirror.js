// The collaborator list's mirror. Local storage is what a cleared web view
// loses, so the list is copied into the store under `settings-backup-v1` on
// every write and at every start, and put back before the first render when
// local storage lost it. A mirror that could not be read is never written
// over: it may hold the very list that local storage lost.
import { withoutClearKeys } from "./keyrefs.js";
import { storage, updateRecord, storageKind, localStore, STORE_PREFIX, READ_FAILED } from "./store.js";
import { reportSaveTrouble, SAVE_RETRY_MS } from "./save-trouble.js";
import { finishBeforeQuit } from "./pending-saves.js";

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

// Set when the start could not read the mirror to put a lost list back: the
// default list the page then runs with must not replace it, so the mirror is
// left alone for the rest of the run (the next start tries again).
let unreadAtStart = false;

/**
 * Copies `pm:collaborators` into the store. Keys in the clear never go there;
 * a hosting page's store, shared with whoever has it open, gets no keys at all.
 * The mirror is read first, in its queue: one that cannot be read is left as
 * it is, and one that already holds the list is not written again. Never
 * fails: the store tells the page of a failed read; a failed write is said
 * once in the root's strip and tried again after a while.
 */
export function backupSettings() {
  const run = refreshes.then(async () => {
    try {
      if (unreadAtStart) return;
      const ls = localStore();
      const text = ls ? ls.getItem(LIST_KEY) : null;
      if (!holdsCollaborators(text)) return;
      const safe = withoutClearKeys("collaborators", text, { dropRefs: storageKind() === "host" });
      if (safe === null) return;
      await updateRecord(SETTINGS_BACKUP_KEY, (stored) => (stored === safe ? undefined : safe));
    } catch (err) {
      if (err && err.code === READ_FAILED) return;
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
  // a refresh on its way is written before the program ends
  if (!finishing) finishing = finishBeforeQuit(() => refreshes);
  return run;
}
let finishing = null;

/**
 * Before the first render: when local storage still holds the list, start
 * refreshing the mirror from it (`backupSettings` resolves once that is
 * done); when it lost the list, put the mirrored text back unchanged. Never
 * fails; resolves to whether the list was put back.
 */
export async function restoreSettingsIfMissing() {
  unreadAtStart = false;
  try {
    const ls = localStore();
    if (!ls) return false;
    if (holdsCollaborators(ls.getItem(LIST_KEY))) {
      // The list is here: its mirror is refreshed on the way, without holding
      // back the first render, which would otherwise wait for the data
      // folder and a file read on every start.
      backupSettings();
      return false;
    }
    let kept;
    try {
      kept = await storage.get(SETTINGS_BACKUP_KEY, true);
    } catch {
      // The start goes on with the default list, which must not replace the mirror.
      unreadAtStart = true;
      return false;
    }
    if (kept && holdsCollaborators(kept.value)) {
      ls.setItem(LIST_KEY, kept.value);
      return true;
    }
  } catch {
    // the start goes on with what local storage holds
  }
  return false;
}
