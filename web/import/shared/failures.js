// The reasons an import fails, worded to follow a file's name ("“x.pdf”: the
// file is damaged."), in both interface languages. Callers show them as they
// stand, after their own words.
import { tr } from "../../foundation/lang.js";

export const IMPORT_FAILURES = {
  pdfDamaged: [
    "its text layer is damaged, so the words come out as punctuation only — it would need OCR first.",
    "它的文字层是坏的，读出来几乎只有标点 —— 要先做 OCR 才能用。",
  ],
  pdfNoText: ["there is no text in it — it may be a scanned image.", "里面没有文字 —— 可能是扫描件。"],
  pdfMissing: ["PDF support did not load correctly.", "PDF 支持没有正常加载。"],
  wordMissing: ["Word document support did not load correctly.", "Word 文档支持没有正常加载。"],
  oldOffice: ["old Office format — save it as .docx / .pptx first.", "老格式的 Office 文件读不了，另存成 .docx / .pptx 再放。"],
  unreadable: ["this kind of file can’t be read.", "这种格式读不了。"],
  noDeflate: ["this computer’s system is too old to read PowerPoint files here.", "这台电脑的系统太旧，读不了 PowerPoint。"],
  damaged: ["the file is damaged.", "文件损坏了。"],
  tooLarge: ["it holds more than can be read here — split it into smaller files first.", "内容太多，这里读不了 —— 先拆成几个小文件再放。"],
  backup: [
    "a Penmoor backup — it holds your API keys, so it is never shown to an AI.",
    "这是 Penmoor 的备份，里面有你的 API key，不会拿给 AI 看。",
  ],
  pdfLocked: ["it is locked with a password — save a copy without the password first.", "它设了密码 —— 先另存一份没有密码的再放。"],
};

/** Whether `err` is one of the importer's own failures (its message is for the person). */
export function isImportFailure(err) {
  return !!(err && typeof err.code === "string" && Object.prototype.hasOwnProperty.call(IMPORT_FAILURES, err.code));
}

/**
 * A library's or the platform's own words about a failure ("Invalid PDF
 * structure.", "Maximum call stack size exceeded") go to the log for whoever
 * looks into it; the person sees the importer's reason instead.
 */
export function logImportDetail(where, err) {
  try {
    if (typeof console !== "undefined" && !globalThis.__penmoorQuietImport)
      console.warn(`import (${where}):`, err && err.message ? err.message : String(err));
  } catch {
    // logging is best effort
  }
}

/** `err` as one of the importer's own failures: kept when it is one, else logged and given as `fallback`. */
export function asImportFailure(err, where, fallback = "damaged") {
  if (isImportFailure(err)) return err;
  logImportDetail(where, err);
  return importFailure(fallback);
}

/**
 * Why a file could not be read, in the importer's words: a PDF locked with a
 * password says so, anything else the library or the platform threw is a
 * damaged file (its own words go to the log).
 */
export function fileReadFailure(err, where) {
  return asImportFailure(err, where, err && err.name === "PasswordException" ? "pdfLocked" : "damaged");
}

/** A failure whose message is the reason in the interface language; `code` names the case. */
export function importFailure(code) {
  const err = new Error(tr(IMPORT_FAILURES[code]));
  err.code = code;
  return err;
}
