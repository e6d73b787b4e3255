// Keeping the program's own backups out of the knowledge base. A backup holds
// the access keys themselves, and whatever the knowledge base holds may be
// quoted to an AI. A file is refused when its first bytes say it is a backup
// (wherever it lies, whatever its name: the file reader refuses it, and the
// add says why in these words); when a folder is added, the backup folder
// inside it is passed over whole.
import { L } from "../foundation/lang.js";
import { BACKUP_DIR_NAME } from "../storage/backup.js";

/** Why a backup is not added, as the add's list of skipped files shows it. */
export const backupRefusedText = () =>
  L("a Penmoor backup — it holds your API keys, so it stays out of the knowledge base", "这是 Penmoor 的备份，里面有你的 API key，不放进知识库");

/** Whether a folder met below the one picked is the backup folder. */
export const isBackupFolderName = (name) => String(name) === BACKUP_DIR_NAME;

/**
 * Whether a file of a picked folder lies in the backup folder below it, by
 * its path under the picked folder (the picked folder itself may be the
 * backup folder: its files are then each refused with the reason).
 */
export function inBackupFolder(file) {
  const rel = String((file && file.webkitRelativePath) || "");
  return rel.split("/").slice(1, -1).some(isBackupFolderName);
}
