// The page's small services: saving a text file, copying, opening a link in
// the default browser and asking the application's version. Inside the desktop
// shell they go through its bridge; in a plain browser through the browser.
import { L } from "./lang.js";
import { shellBridge as bridge } from "./shell-bridge.js";
import { APP_VERSION } from "./version.js";

/** The version a plain browser reports: the same one the desktop program is built with. */
export const BROWSER_VERSION = APP_VERSION;

/** The addresses the shell opens in the default browser; a plain browser opens the same and no others. */
export const EXTERNAL_LINK_RE = /^((mailto:\w+)|(tel:\w+)|(https?:\/\/\w+)).+/;

const DOWNLOAD_TYPE = "text/markdown;charset=utf-8";

/**
 * Lets the person save a text file. Inside the shell: the native Save As
 * dialog, then the file written at the chosen path; false when the dialog was
 * cancelled. A write that fails rejects with a message to show (a download
 * would do nothing there). In a plain browser: a download, and true.
 */
export async function saveTextFile(suggestedName, text) {
  const name = String(suggestedName || "notes.md");
  const b = bridge();
  if (b && b.dialog && typeof b.dialog.save === "function" && b.fs && typeof b.fs.writeTextFile === "function") {
    let path;
    try {
      path = await b.dialog.save({ defaultPath: name, title: L("Save as", "另存为") });
    } catch (err) {
      throw saveError(err);
    }
    if (!path) return false;
    try {
      await b.fs.writeTextFile(path, String(text ?? ""));
    } catch (err) {
      throw saveError(err);
    }
    return true;
  }
  downloadText(name, text);
  return true;
}

function saveError(err) {
  const why = err && err.message ? err.message : String(err || "");
  return new Error(L("The file could not be saved: ", "文件没能保存：") + why);
}

/** Hands the text to the browser as a download named `name`. */
export function downloadText(name, text) {
  const blob = new Blob([String(text ?? "")], { type: DOWNLOAD_TYPE });
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.style.display = "none";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** A file-name stem from a title: no characters that file systems refuse, dashes for spaces, at most 60 characters. */
export function slugForTitle(title) {
  let slug = String(title ?? "")
    .trim()
    .replace(/[\\/:*?"<>|]+/g, "")
    .replace(/\s+/g, "-")
    .slice(0, 60);
  // never end on half of a character that takes two code units
  if (/[\uD800-\uDBFF]$/.test(slug)) slug = slug.slice(0, -1);
  return slug || "notes";
}

/** Puts the text on the clipboard; true, or false on any failure. */
export async function copyText(text) {
  const s = String(text ?? "");
  try {
    if (typeof navigator !== "undefined" && navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
      await navigator.clipboard.writeText(s);
      return true;
    }
  } catch {
    // fall through to the older way
  }
  return copyWithSelection(s);
}

// The clipboard interface is missing or refused: copy from a hidden text field.
function copyWithSelection(s) {
  if (typeof document === "undefined" || typeof document.execCommand !== "function") return false;
  const field = document.createElement("textarea");
  field.value = s;
  field.setAttribute("readonly", "");
  field.style.cssText = "position:fixed;top:0;left:0;opacity:0;pointer-events:none;";
  const active = document.activeElement;
  document.body.appendChild(field);
  try {
    field.select();
    return document.execCommand("copy") === true;
  } catch {
    return false;
  } finally {
    field.remove();
    if (active && typeof active.focus === "function") active.focus();
  }
}

/**
 * Opens the address in the default browser. Inside the shell its link opener
 * decides; in a plain browser only http, https, mailto and tel addresses open,
 * in a new window without a way back to this page. True when it was handed on.
 */
export async function openExternal(url) {
  const address = String(url ?? "");
  const b = bridge();
  if (b && b.opener && typeof b.opener.openUrl === "function") {
    try {
      await b.opener.openUrl(address);
      return true;
    } catch {
      return false;
    }
  }
  if (!EXTERNAL_LINK_RE.test(address) || typeof window === "undefined" || typeof window.open !== "function") return false;
  window.open(address, "_blank", "noopener,noreferrer");
  return true;
}

/** The application's version: the shell's, else (or when asking fails) the browser's. */
export async function appVersion() {
  const b = bridge();
  if (!b || !b.app || typeof b.app.getVersion !== "function") return BROWSER_VERSION;
  try {
    const v = await b.app.getVersion();
    return typeof v === "string" && v.trim() ? v.trim() : BROWSER_VERSION;
  } catch {
    return BROWSER_VERSION;
  }
}

/** The event by which the page tells the desktop program its look, so that its menu and dialogs follow. */
export const LOOK_EVENT = "penmoor:look";

/**
 * Tells the desktop program the page's day or night ("light" / "dark") and
 * interface language ("en" / "zh"); nothing in a plain browser. Never fails.
 */
export function tellShellLook(theme, lang) {
  const b = bridge();
  if (!b || !b.event || typeof b.event.emit !== "function") return;
  try {
    Promise.resolve(b.event.emit(LOOK_EVENT, { theme, lang })).catch(() => {});
  } catch {
    // an older shell without events: its menu stays as it is
  }
}
