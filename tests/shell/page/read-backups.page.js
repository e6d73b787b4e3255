// The program's backup chosen in Read mode inside the real desktop program
// (the test build shows this as read-backups.html): the application starts as
// it does, its keys moved into the Secret Service, and writes today's backup
// with the program's own backup code; the test copies it into Documents
// renamed "holiday.txt" and puts a note there. The application's Read mode
// then gets, through the web view's file chooser (pressed by the test), the
// renamed copy, the note, and the backup under its own name in its folder.
// The page reports the error line and the box after each.
import { e } from "../../../web/foundation/react.js";
import { RootApp } from "../../../web/app/root.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { accessKeys } from "../../../web/storage/keyrefs.js";
import { writeBackup, BACKUP_DIR_NAME } from "../../../web/storage/backup.js";
import { pageRun, waitFor, painted, placeOf, asReturningWriter, drawn, errorText } from "./page-kit.js";

async function main() {
  const { orders, post, ask } = await pageRun();
  const report = { reads: [] };
  try {
    asReturningWriter({
      "pm:app-mode": "read",
      "pm:collaborators": JSON.stringify(orders.collaborators),
      "pm:tavilykey": orders.searchKey,
    });
    await beforeFirstRender();
    report.keysLoaded = accessKeys.size;
    report.backup = await writeBackup("");
    await ask("files", { backup: report.backup });
    drawn(e(RootApp));
    const files = [orders.documents + "/holiday.txt", orders.documents + "/notes.txt", orders.documents + "/" + BACKUP_DIR_NAME + "/" + report.backup];
    for (const file of files) {
      const button = await waitFor("the file button", () => document.querySelector(".rd-choose-file"));
      const box = document.querySelector(".rd-import-box");
      const before = box.value;
      const line = document.querySelector(".rd-import-error");
      await ask("choose", { at: placeOf(button), file });
      // a refusal shows its line anew (an import clears the line first); a file read changes the box
      await waitFor("the file's import", () => (document.querySelector(".rd-import-error") || line) !== line || box.value !== before, 60000);
      await painted();
      const error = document.querySelector(".rd-import-error");
      report.reads.push({ file: file.slice(orders.documents.length + 1), error: error ? error.textContent : null, box: box.value });
      if (error) await post("/shot", { name: "read-backup-refused-shell" });
    }
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
