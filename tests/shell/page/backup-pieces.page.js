// A backup of megabytes inside the real desktop program (the test build shows
// it as backup-pieces.html), used by the Backups section's buttons: Back up
// now; then, while the test holds the program's file-size limit below the
// backup's size, Back up now again, which fails part of the way through; then
// the data folder changed and the first backup restored. Orders from
// "shell-test.json" in the data folder: `local` (the settings), `changed` (a
// data file the page rewrites before the restore) and `removed` (one it
// removes). Reports twice: before the restore reloads the page, and after.
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";
import { BackupSection } from "../../../web/storage/backup-view.js";
import { backupFolder, localDay } from "../../../web/storage/backup.js";
import { waitFor as waitForSome, readOrders, poster, painted, drawn, errorText } from "./page-kit.js";

const PHASE = "backup-pieces-phase";
const waitFor = (what, fn, timeout = 60000) => waitForSome(what, fn, timeout, sectionText);

const section = () => document.querySelector(".pm-backup");
const sectionText = () => (section() ? section().innerText : "(no section)");
const buttonIn = (root, label) => [...(root || document).querySelectorAll("button")].find((b) => b.textContent.trim() === label);
const message = () => section().querySelector(".pm-backup-msg");

/** Clicks the button with `label` (in the list line of `day` when given), once it is there and enabled. */
async function click(label, day) {
  const b = await waitFor(`the button "${label}"` + (day ? " of " + day : ""), () => {
    const root = day ? [...document.querySelectorAll(".pm-backup-item")].find((li) => li.textContent.startsWith(day)) : section();
    const found = root && buttonIn(root, label);
    return found && !found.disabled ? found : null;
  });
  b.click();
}

/** Back up now, until the section's message says `said` (a pattern): the message then, and the last backup's line. */
async function backUpNow(what, said) {
  await click("Back up now");
  await waitFor(what, () => message() && said.test(message().textContent) && buttonIn(section(), "Back up now"));
  return { text: message().textContent, warn: message().classList.contains("warn"), last: section().querySelector(".pm-backup-last").textContent };
}

async function start() {
  setLang("en");
  chooseStorage();
  drawn(e("div", { style: { width: 400, margin: "0 0 0 auto", padding: 18, minHeight: "100vh", boxSizing: "border-box", background: "var(--k-bg-FFFFFF)" } }, e(BackupSection)));
}

async function main() {
  const bridge = shellBridge();
  // The restore removes the orders' file with the rest of the data folder: they are kept for the reload.
  let orders = JSON.parse(sessionStorage.getItem(PHASE + ":orders") || "null");
  if (!orders) {
    orders = await readOrders(bridge);
    sessionStorage.setItem(PHASE + ":orders", JSON.stringify(orders));
  }
  const post = poster(orders);
  const shot = async (name) => {
    await painted();
    await post("/shot", { name });
  };
  const report = {};
  // The file service's calls and how each ended, for the report of a step that never ends.
  const trace = [];
  for (const op of Object.keys(bridge.fs)) {
    const fn = bridge.fs[op];
    bridge.fs[op] = Object.assign((...a) => {
      const at = trace.length;
      trace.push(op + " " + String(a[0]).split("/").pop() + " …");
      return Promise.resolve(fn(...a)).then((v) => ((trace[at] = trace[at].replace("…", "ok")), v), (err) => ((trace[at] = trace[at].replace("…", "ERR " + err.message)), Promise.reject(err)));
    }, { quotedText: fn.quotedText });
  }
  const phase = sessionStorage.getItem(PHASE) || "first";
  try {
    if (phase === "first") {
      for (const k of Object.keys(localStorage)) if (k.startsWith("pm:")) localStorage.removeItem(k);
      for (const [k, v] of Object.entries(orders.local)) localStorage.setItem(k, v);
      await start();
      report.today = localDay();
      report.first = await backUpNow("the backup", /^Backed up just now\.$/);

      // the test lowers the program's file-size limit while it answers this
      await shot("backup-pieces-limit");
      localStorage.setItem("pm:username", "Changed since");
      report.refused = await backUpNow("the refusal", /^Backup failed: /);
      // the test looks at the backup folder, puts the limit back and takes the picture while it answers this
      await shot("backup-pieces-refused");

      const dataDir = await bridge.path.appDataDir();
      await bridge.fs.writeTextFile(dataDir + "/" + orders.changed, '{"id":"changed since the backup"}');
      await bridge.fs.remove(dataDir + "/" + orders.removed);
      localStorage.setItem("pm:username", "Changed again");

      await click("Restore from a backup…");
      await click("Restore this one", report.today);
      await waitFor("the question", () => sectionText().includes("Replace what’s in the app now with this copy?"));
      sessionStorage.setItem(PHASE, "restored");
      await post("/report", { phase, ...report });
      await click("Yes, restore");
      return; // the page reloads on the restored data
    }
    await start();
    await waitFor("the section", () => section() && section().querySelector(".pm-backup-last"));
    report.username = localStorage.getItem("pm:username");
    const { dir } = await backupFolder();
    report.folder = (await bridge.fs.readDir(dir)).map((entry) => entry.name).sort();
  } catch (err) {
    report.error = errorText(err) + "\n" + trace.filter((t) => !t.startsWith("readTextFile") || !t.endsWith("ok")).join("\n");
  }
  await post("/report", { phase, ...report });
}

main();
