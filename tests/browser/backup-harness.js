// A page with the Backups section alone, in a frame shaped like the Settings
// drawer, started the way the application starts (keys moved and loaded
// first), so a restore's reload comes back as the application would.
// The test reaches the backup functions as `window.__backup`.
import { e, createRoot, flushSync } from "../../web/foundation/react.js";
import { setLang, L } from "../../web/foundation/lang.js";
import { startTheme } from "../../web/foundation/theme.js";
import { chooseStorage } from "../../web/storage/store.js";
import { moveKeysToCredentialStore, restoreSettingsIfMissing, loadAccessKeys } from "../../web/storage/settings.js";
import { accessKeys } from "../../web/storage/keyrefs.js";
import { BackupSection } from "../../web/storage/backup-view.js";
import * as backup from "../../web/storage/backup.js";

function Frame() {
  return e(
    "aside",
    { className: "bk-panel", role: "dialog", "aria-label": L("Settings", "设置") },
    e("header", { className: "bk-head" }, L("Settings", "设置")),
    e("div", { className: "bk-body" }, e(BackupSection)),
  );
}

async function start() {
  setLang(localStorage.getItem("pm:ui-lang") === "zh" ? "zh" : "en");
  startTheme();
  chooseStorage();
  await moveKeysToCredentialStore();
  await restoreSettingsIfMissing();
  await loadAccessKeys();
  const root = createRoot(document.getElementById("app-root"));
  flushSync(() => root.render(e(Frame)));
  window.__backup = { ...backup, accessKeys: () => Object.fromEntries(accessKeys), ready: true };
}

start();
