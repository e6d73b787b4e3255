// When something the page keeps cannot be written (a full disk, storage the
// browser refuses), the person hears it once, in the root's notice strip, in
// words they understand; the page keeps the value and tries again by itself.
import { L } from "../foundation/lang.js";

/** Window event fired once per run (detail: { reason }) when a setting or the collaborator mirror could not be saved. */
export const SAVE_TROUBLE_EVENT = "pm-save-trouble";
/** How long the page waits before it tries a failed settings write again. */
export const SAVE_RETRY_MS = 30_000;

const DISK_FULL_RE = /No space left on device|ENOSPC|Disk quota exceeded|EDQUOT/i;
// the write went past the size this computer lets the program's files grow to (ulimit -f)
const FILE_LIMIT_RE = /File too large|EFBIG/i;
const BROWSER_FULL_RE = /QuotaExceeded|quota|exceeded the quota/i;

/** Whether a failure says the disk (or the browser's storage) is full. */
export function isFullDisk(err) {
  const text = `${err && err.name ? err.name : ""} ${err && err.message ? err.message : String(err || "")}`;
  return DISK_FULL_RE.test(text) || BROWSER_FULL_RE.test(text);
}

/** Whether a failure says the program's file-size limit was reached (a file, or an answer of the shell, past it). */
export function isPastFileLimit(err) {
  return FILE_LIMIT_RE.test(err && err.message ? err.message : String(err || ""));
}

/**
 * A failed write in a person's words: a full disk is said as such (the file
 * service's "No space left on device" means nothing to most people), and so is
 * a file past the size limit set for the program; any other failure keeps its
 * own message.
 */
export function writeFailureText(err) {
  if (isFullDisk(err))
    return L(
      "There is no space left on the disk, so this was not saved. Free some space and try again.",
      "磁盘没有空间了，这次没能保存。腾出一些空间后再试。",
    );
  if (isPastFileLimit(err))
    return L(
      "This is larger than this computer lets Penmoor write a file (its file-size limit), so it was not saved. The earlier copy is kept.",
      "这份内容超过了这台电脑允许 Penmoor 写入的文件大小上限，这次没能保存。之前的版本还在。",
    );
  return err && err.message ? err.message : String(err || "");
}

let told = null;

/** The trouble already told in this run ({ reason }), or null. */
export function saveTroubleTold() {
  return told;
}

/** Tells the page, once per run, that a setting or the mirror could not be saved. */
export function reportSaveTrouble(err) {
  if (told) return;
  told = {
    reason: isFullDisk(err)
      ? L("the disk is full — free some space", "磁盘满了，请腾出一些空间")
      : err && err.message
        ? err.message
        : String(err || ""),
  };
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  const detail = told;
  window.dispatchEvent(
    typeof CustomEvent === "function"
      ? new CustomEvent(SAVE_TROUBLE_EVENT, { detail })
      : Object.assign(new Event(SAVE_TROUBLE_EVENT), { detail }),
  );
}

/** Tests: forget what was told. */
export function resetSaveTrouble() {
  told = null;
}
