// Back up now past the program's file-size limit, inside the real desktop
// program (the test build shows this as file-limit-backup.html): the Backups
// section makes a backup, the test then lowers the program's own limit on file
// sizes below the backup's size (while it answers the first "/shot"), and Back
// up now is pressed again, then once more in Chinese after the section was
// closed and opened again. Each must end with the backup's own failure words
// and the buttons usable again; the test checks the folders at the second
// "/shot". Then the earlier backup, now past the limit, is restored, in
// Chinese and in English: the restore says why it cannot. Reports what the
// section said each time.
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage } from "../../../web/storage/store.js";
import { BackupSection } from "../../../web/storage/backup-view.js";
import { localDay } from "../../../web/storage/backup.js";
import { pageRun, waitFor as waitForSome, drawn, errorText, shooter } from "./page-kit.js";

const section = () => document.querySelector(".pm-backup");
const sectionText = () => (section() ? section().innerText : "(no section)");
const waitFor = (what, fn) => waitForSome(what, fn, 60000, sectionText);
const buttons = () => [...section().querySelectorAll(".pm-backup-buttons button")];
const message = () => section().querySelector(".pm-backup-msg");

/** Presses the section's first button once it is there and usable, until its message matches `said`. */
async function backUpNow(label, said) {
  const b = await waitFor(`the button "${label}"`, () => buttons().find((x) => x.textContent === label && !x.disabled));
  b.click();
  await waitFor("the backup's outcome", () => message() && said.test(message().textContent) && buttons().every((x) => !x.disabled));
  return { text: message().textContent, warn: message().classList.contains("warn"), buttons: buttons().map((x) => x.textContent) };
}

/** Opens the list (unless it is open), asks to restore its one backup and says yes; what the section then says. */
async function restore(open, one, yes, said) {
  const item = () => [...section().querySelectorAll(".pm-backup-item button")].find((x) => x.textContent === one);
  const first = await waitFor(`the button "${open}" or "${one}"`, () => item() || buttons().find((x) => x.textContent === open && !x.disabled));
  if (first.textContent === open) first.click();
  (await waitFor(`the button "${one}"`, () => [...section().querySelectorAll(".pm-backup-item button")].find((x) => x.textContent === one))).click();
  (await waitFor(`the button "${yes}"`, () => [...section().querySelectorAll(".pm-backup-item button")].find((x) => x.textContent === yes))).click();
  await waitFor("the restore's outcome", () => message() && said.test(message().textContent) && buttons().every((x) => !x.disabled));
  return { text: message().textContent, warn: message().classList.contains("warn") };
}

const inPanel = () => e("div", { style: { width: 420, padding: 18, background: "var(--k-bg-FFFFFF)" } }, e(BackupSection));

async function main() {
  const { post } = await pageRun();
  const shot = shooter(post);
  const report = {};
  try {
    setLang("en");
    chooseStorage();
    const root = drawn(inPanel());
    report.today = localDay();
    report.first = await backUpNow("Back up now", /^Backed up just now\.$/);
    // the test lowers the program's file-size limit while it answers this
    await shot("file-limit-backup-set");
    report.refused = await backUpNow("Back up now", /^Backup failed: /);

    // Settings closed and opened again, now in Chinese.
    root.render(null);
    setLang("zh");
    root.render(inPanel());
    report.refusedZh = await backUpNow("现在备份一次", /^备份失败：/);
    // the test looks at the folders and takes the picture while it answers this
    await shot("file-limit-backup-failed");

    // Restoring that backup, larger than the limit, in Chinese and then in English.
    report.restoreZh = await restore("从备份恢复…", "恢复到这一份", "确定恢复", /^恢复失败：/);
    root.render(null);
    setLang("en");
    root.render(inPanel());
    report.restore = await restore("Restore from a backup…", "Restore this one", "Yes, restore", /^Restore failed: /);
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
