// The page's start: what must be settled before the root view is first drawn,
// the first render, and what starts right after it.
import { e, createRoot, flushSync } from "../foundation/react.js";
import { moveKeysToCredentialStore, restoreSettingsIfMissing, loadAccessKeys } from "../storage/settings.js";
import { RootApp } from "./root.js";
import { startDailyBackups } from "./mounts.js";
import { keepTypedKeysInPlace } from "../foundation/typed-order.js";
import { shellBridge } from "../foundation/shell-bridge.js";
import { writePendingSaves } from "../storage/pending-saves.js";

/**
 * Before the first render, in this order: keys still stored in the clear move
 * to the credential store; the collaborator list comes back from its mirror
 * when local storage lost it (else the mirror is refreshed); a list that came
 * back has its keys moved the same way; every referenced key is loaded.
 * Modes read the list synchronously as they mount and Write mode writes it
 * back at once, so all of this has to be over before the first render. No
 * failure here stops the start. `steps` lets tests watch the order.
 */
export async function beforeFirstRender(steps = { moveKeysToCredentialStore, restoreSettingsIfMissing, loadAccessKeys }) {
  const attempt = async (fn) => {
    try {
      return await fn();
    } catch {
      return undefined;
    }
  };
  await attempt(steps.moveKeysToCredentialStore);
  const restored = await attempt(steps.restoreSettingsIfMissing);
  if (restored) await attempt(steps.moveKeysToCredentialStore);
  await attempt(steps.loadAccessKeys);
}

/**
 * The field being typed in is left, so that whatever leaving it keeps (a
 * section's or a document's name, a title, a map's label) is kept: the page
 * saves such a field when the focus goes, and quitting takes the focus
 * nowhere. A section's text needs no leaving: every change to it is saved.
 */
export function leaveTypingField(doc = typeof document === "undefined" ? null : document) {
  const el = doc && doc.activeElement;
  if (el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT") && typeof el.blur === "function") el.blur();
}

/** Before the program ends: the field being typed in left, then every save still pending written. */
export async function whenQuitting() {
  leaveTypingField();
  await writePendingSaves();
}

/**
 * Settles the list and keys, draws `RootApp` once into `container`, then
 * starts the daily backup. Keys typed before a click stay in their field;
 * before the program ends, every save still pending is written.
 */
export async function startApp(container = document.getElementById("app-root")) {
  keepTypedKeysInPlace();
  // Before the program ends, the shell waits for every save still pending.
  const bridge = shellBridge();
  if (bridge && bridge.app && typeof bridge.app.beforeQuit === "function") bridge.app.beforeQuit(whenQuitting);
  await beforeFirstRender();
  const root = createRoot(container);
  flushSync(() => root.render(e(RootApp)));
  startDailyBackups();
  return root;
}
