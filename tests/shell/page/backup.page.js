// The Backups section inside the real desktop program (the test build shows it
// as backup.html): the page starts as the application does, then uses the
// section as a person would, by its buttons, against the real file service
// and the real credential store. Its orders come from "shell-test.json" in the
// data folder; it reports to the test's HTTPS server and asks it for
// screenshots (the answer comes once the picture is taken).
//
//   first load:  Back up now; a file that is not a backup refused; a restore
//   after the reload:  what the restore put back
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";
import { moveKeysToCredentialStore, restoreSettingsIfMissing, backupSettings, loadAccessKeys } from "../../../web/storage/settings.js";
import { accessKeys, isKeyRef } from "../../../web/storage/keyrefs.js";
import { BackupSection } from "../../../web/storage/backup-view.js";
import { backupFolder, localDay } from "../../../web/storage/backup.js";
import { waitFor as waitForSome, poster, drawn, readOrdersKept, shooter } from "./page-kit.js";

const PHASE = "backup-check-phase";
const waitFor = (what, fn, timeout = 20000) => waitForSome(what, fn, timeout, sectionText);

const section = () => document.querySelector(".pm-backup");
const sectionText = () => (section() ? section().innerText : "(no section)");
const buttonIn = (root, label) => [...(root || document).querySelectorAll("button")].find((b) => b.textContent.trim() === label);

/** Clicks the button with `label` (in the list line of `day` when given), once it is there and enabled. */
async function click(label, day) {
  const b = await waitFor(`the button "${label}"` + (day ? " of " + day : ""), () => {
    const root = day ? [...document.querySelectorAll(".pm-backup-item")].find((li) => li.textContent.startsWith(day)) : section();
    const found = root && buttonIn(root, label);
    return found && !found.disabled ? found : null;
  });
  b.click();
}

/** Everything the application keeps: data files, "pm:" settings, and the credential-store entries they name. */
async function state(bridge) {
  const dir = await bridge.path.appDataDir();
  const files = {};
  for (const entry of await bridge.fs.readDir(dir)) {
    // (a name starting with "." is a write on its way, renamed over its file when done)
    if (entry.isDirectory || entry.name.startsWith("shell-test") || entry.name.startsWith(".")) continue;
    files[entry.name] = await bridge.fs.readTextFile(dir + "/" + entry.name);
  }
  const local = {};
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (k.startsWith("pm:")) local[k] = localStorage.getItem(k);
  }
  const refs = new Set();
  try {
    for (const c of JSON.parse(local["pm:collaborators"] || "[]")) if (isKeyRef(c.apiKey)) refs.add(c.apiKey);
  } catch {
    // no list
  }
  if (isKeyRef(local["pm:tavilykey"])) refs.add(local["pm:tavilykey"]);
  const keyring = {};
  for (const ref of refs) {
    try {
      keyring[ref] = await bridge.keyring.get(ref);
    } catch (err) {
      keyring[ref] = "unreadable: " + err.message;
    }
  }
  return { files, local, keyring };
}

async function backupFolderNames(bridge) {
  const { dir } = await backupFolder();
  return (await bridge.fs.readDir(dir)).map((entry) => entry.name).sort();
}

/** Starts as the application does: keys moved and loaded before the first render. */
async function start() {
  setLang(localStorage.getItem("pm:ui-lang") === "zh" ? "zh" : "en");
  chooseStorage();
  await moveKeysToCredentialStore();
  await restoreSettingsIfMissing();
  // The mirror's refresh runs beside the first render in the application;
  // here it ends first, so what the test reads of the data folder is settled.
  await backupSettings();
  await loadAccessKeys();
  drawn(e("div", { style: { width: 400, margin: "0 0 0 auto", padding: 18, minHeight: "100vh", boxSizing: "border-box", background: "var(--k-bg-FFFFFF)" } }, e(BackupSection)));
}

async function main() {
  const bridge = shellBridge();
  // The restore removes the orders' file with the rest of the data folder: they are kept for the reload.
  const orders = await readOrdersKept(bridge, PHASE + ":orders");
  const post = poster(orders);
  const shot = shooter(post);
  const report = {};
  const phase = sessionStorage.getItem(PHASE) || "first";
  try {
    if (phase === "first") {
      for (const k of Object.keys(localStorage)) if (k.startsWith("pm:")) localStorage.removeItem(k);
      for (const [k, v] of Object.entries(orders.local)) localStorage.setItem(k, v);
      await start();
      report.today = localDay();
      report.hint = section().querySelector(".pm-backup-hint").textContent;

      await click("Back up now");
      await waitFor("the backup", () => sectionText().includes("Backed up just now."));
      report.last = section().querySelector(".pm-backup-last").textContent;
      report.afterBackup = await backupFolderNames(bridge);
      await shot("backup-shell-backed-up");

      await click("Restore from a backup…");
      await waitFor("the list", () => document.querySelectorAll(".pm-backup-item").length > 0);
      report.lines = [...document.querySelectorAll(".pm-backup-day")].map((s) => s.textContent);

      report.beforeRefused = await state(bridge);
      await click("Restore this one", orders.notABackup);
      await click("Yes, restore");
      await waitFor("the refusal", () => section().querySelector(".pm-backup-msg.warn"));
      report.refusal = section().querySelector(".pm-backup-msg.warn").textContent;
      report.afterRefused = await state(bridge);
      report.folderAfterRefused = await backupFolderNames(bridge);
      await shot("backup-shell-refused");

      report.beforeRestore = await state(bridge);
      await click("Restore this one", orders.restore);
      await waitFor("the question", () => sectionText().includes("Replace what’s in the app now with this copy?"));
      await shot("backup-shell-confirm");
      sessionStorage.setItem(PHASE, "restored");
      await post("/report", { phase, ...report });
      await click("Yes, restore");
      return; // the page reloads on the restored data
    }
    await start();
    await waitFor("the section", () => section() && section().querySelector(".pm-backup-last"));
    report.after = await state(bridge);
    report.accessKeys = Object.fromEntries(accessKeys);
    report.last = section().querySelector(".pm-backup-last").textContent;
    report.folder = await backupFolderNames(bridge);
    await shot("backup-shell-restored");
  } catch (err) {
    // (the desktop engine's stack does not carry the message)
    report.error = String(err && err.stack ? `${err.message}\n${err.stack}` : err);
  }
  await post("/report", { phase, ...report });
}

main();
