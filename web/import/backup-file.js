// Whether a person's file is one of the program's own backups, by its first
// bytes, whatever its name or kind. A backup holds the access keys
// themselves: every reader of a person's files asks this before the file's
// content can go anywhere an AI may be shown it.
import { looksLikeBackup, backupHeadText, BACKUP_HEAD_BYTES } from "../foundation/backup-content.js";

/** The first bytes of `file`: a file read through the shell keeps its bytes for the reader; a browser file gives a slice. */
async function headOf(file) {
  if (typeof file.head === "function") return file.head(BACKUP_HEAD_BYTES);
  if (typeof file.slice === "function") return new Uint8Array(await file.slice(0, BACKUP_HEAD_BYTES).arrayBuffer());
  if (typeof file.arrayBuffer === "function") return new Uint8Array(await file.arrayBuffer()).subarray(0, BACKUP_HEAD_BYTES);
  return null;
}

/** Whether the file is one of the program's backups. One that cannot be read is not (its reader says why). */
export async function isBackupFile(file) {
  if (!file) return false;
  try {
    const head = await headOf(file);
    return !!head && head.length > 0 && looksLikeBackup(backupHeadText(head));
  } catch {
    return false;
  }
}
