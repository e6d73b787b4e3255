// Whether a person's file is one of the program's own backups, by its first
// bytes, whatever its name or kind. A backup holds the access keys
// themselves: every reader of a person's files asks this before the file's
// content can go anywhere an AI may be shown it.
import { looksLikeBackup, BACKUP_HEAD_BYTES } from "../foundation/backup-content.js";

/** The first bytes of `file`: a file read through the shell keeps its bytes for the reader; a browser file gives a slice. */
async function headOf(file) {
  if (typeof file.head === "function") return file.head(BACKUP_HEAD_BYTES);
  if (typeof file.slice === "function") return new Uint8Array(await file.slice(0, BACKUP_HEAD_BYTES).arrayBuffer());
  if (typeof file.arrayBuffer === "function") return new Uint8Array(await file.arrayBuffer()).subarray(0, BACKUP_HEAD_BYTES);
  return null;
}

/**
 * The head's text, for the test of its structure only: UTF-16 by its
 * byte-order mark, else UTF-8 leniently (a head cut inside a character, or
 * a file in another encoding, keeps every ASCII byte where it stood, and a
 * backup's structure is ASCII).
 */
function headText(bytes) {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
  return new TextDecoder("utf-8").decode(bytes);
}

/** Whether the file is one of the program's backups. One that cannot be read is not (its reader says why). */
export async function isBackupFile(file) {
  if (!file) return false;
  try {
    const head = await headOf(file);
    return !!head && head.length > 0 && looksLikeBackup(headText(head));
  } catch {
    return false;
  }
}
