// Adding files to the knowledge base, one at a time, as one job the page keeps
// (`ImportJob`): a panel opened while it runs shows its progress, and only one
// runs at a time. The reading, splitting and storing run in slices, so the
// page keeps drawing while a very long file goes in.
import { kbAddFile } from "./store.js";
import { makeSlicer } from "./slices.js";
import { makeState } from "./page-state.js";
import { folderOfPicked } from "./panel-text.js";
import { L } from "../foundation/lang.js";
import { refusalBeforeReading } from "../import/index.js";
import { inBackupFolder } from "./backup-guard.js";

/** { job: ImportJob or null }. */
export const importState = makeState({ job: null });

export const importRunning = () => {
  const j = importState.get().job;
  return !!j && !j.finished;
};

/** Forgets a finished job (its line is dismissed, or a new panel opens). */
export function dismissJob() {
  if (!importRunning()) importState.set({ job: null });
}

/**
 * Adds the chosen files (a FileList or list) one after another; names starting
 * with "." are left out without a word, and so is the backup folder of a
 * chosen folder. `fromFolder`: a whole folder was chosen. A file that is one
 * of the program's backups is refused with the reason (by `kbAddFile`). Resolves when the job
 * is finished; does nothing while another runs.
 */
export async function importFiles(fileList, fromFolder) {
  if (importRunning()) return null;
  const files = [...(fileList || [])].filter((f) => f && !String(f.name).startsWith(".") && !(fromFolder && inBackupFolder(f)));
  if (!files.length) return null;
  let job = { total: files.length, done: 0, current: "", added: 0, cut: 0, skipped: [], finished: false };
  const update = (patch) => {
    job = { ...job, ...patch };
    importState.set({ job });
  };
  update({});
  const slicer = makeSlicer();
  for (const file of files) {
    update({ current: file.name });
    const folder = folderOfPicked(file, fromFolder);
    const shownName = folder ? folder + "/" + file.name : file.name;
    let result;
    try {
      // a file read through the shell says first whether it can be read at all;
      // one refused by its kind or size alone is never read (the add says why)
      const refused = refusalBeforeReading(file);
      if (typeof file.load === "function" && !refused) {
        try {
          await file.load();
        } catch (err) {
          throw new Error(L("the file could not be read", "文件读不出来") + " (" + (err && err.message ? err.message : String(err)) + ")");
        }
      }
      result = await kbAddFile(file, folder, slicer.pause);
    } catch (err) {
      result = { skipped: err && err.message ? err.message : String(err) };
    }
    if (result && result.ok) update({ added: job.added + 1, cut: job.cut + (result.cut ? 1 : 0) });
    else update({ skipped: [...job.skipped, { name: shownName, reason: result ? result.skipped : "" }] });
    update({ done: job.done + 1 });
    await slicer.pause();
  }
  update({ current: "", finished: true });
  return job;
}
