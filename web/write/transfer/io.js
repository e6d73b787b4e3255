// Import and export of Write-mode documents. The workspace calls these from
// the template picker's import row and the "Document ▾" menu.
//
//   importFileForWriting(file, w)   a .docx or .txt file → `w.life.startFromImportedHtml`;
//                                   rejects with the message shown under the picker's row
//   exportDocument(kind, doc)       kind "md", "doc" or "pdf"
import mammoth from "mammoth";
import { L } from "../../foundation/lang.js";
import { saveTextFile } from "../../foundation/services.js";
import { shellBridge } from "../../storage/store.js";
import { makeSlicer } from "../../foundation/page-turn.js";
import { readPlainTextFile, importFailure, isBackupFile, MAX_FILE_BYTES } from "../../import/index.js";
import { MAX_REF_TEXT } from "../refs/ref-files.js";
import { deriveDocTitle, stripHtmlToText } from "../document/model.js";
import {
  slugForFilename,
  titleFromFilename,
  plainTextToEditorHtml,
  normalizeMammothHtmlForEditor,
  documentToMarkdown,
  documentToWordText,
  documentToPrintPage,
} from "./transfer.js";

// A message meant for the person as it stands, not wrapped as a read failure.
class ImportError extends Error {}

/**
 * What of a long text becomes the document: as much as one file keeps as a
 * reference, cut at the last blank line before that. The box of a long
 * section draws only its part near the view and reads back only what changed,
 * but every keystroke still saves the whole document: for a book of 5 MB its
 * JSON alone takes longer than the rest of the keystroke, and in the desktop
 * program the whole record then crosses to the file service at every key.
 */
export function keptForEditing(text) {
  if (text.length <= MAX_REF_TEXT) return text;
  const end = text.lastIndexOf("\n\n", MAX_REF_TEXT);
  return text.slice(0, end > 0 ? end : MAX_REF_TEXT);
}

/**
 * Makes a new one-page document of the chosen file and resolves to
 * { docId, cut } (cut: only the opening of a long text was kept), or rejects
 * with the line to show under the import row. `converter`: the Word converter
 * (absent when it did not load).
 */
export async function importFileForWriting(file, w, converter = mammoth) {
  const name = String((file && file.name) || "");
  const lower = name.toLowerCase();
  try {
    // a backup holds the access keys: whatever its name, it never becomes a document the AIs are shown
    if (await isBackupFile(file)) {
      throw new ImportError(
        L(
          "That file is a Penmoor backup — it holds your API keys, so it is not opened as a document.",
          "这是 Penmoor 的备份，里面有你的 API key，不拿来新建文档。",
        ),
      );
    }
    if (lower.endsWith(".docx")) {
      if (!converter || typeof converter.convertToHtml !== "function") {
        throw new ImportError(L("Word document support did not load correctly.", "Word 文档支持没有正常加载。"));
      }
      if (Number(file.size) > MAX_FILE_BYTES) throw importFailure("tooLarge");
      const arrayBuffer = await file.arrayBuffer();
      const result = await converter.convertToHtml({ arrayBuffer });
      const html = normalizeMammothHtmlForEditor(result && result.value);
      if (!stripHtmlToText(html).trim()) {
        throw new ImportError(L("Could not find any text in that Word document.", "这份 Word 文档里没找到文字。"));
      }
      return { docId: w.life.startFromImportedHtml(html, titleFromFilename(name)), cut: false };
    } else if (lower.endsWith(".txt") || file.type === "text/plain") {
      // refused when too large or when its bytes are no text, with the importer's own reason
      const text = await readPlainTextFile(file, makeSlicer().pause, { utf8: true });
      if (!text.trim()) throw new ImportError(L("That text file appears to be empty.", "这个文本文件好像是空的。"));
      const kept = keptForEditing(text);
      const docId = w.life.startFromImportedHtml(plainTextToEditorHtml(kept), titleFromFilename(name));
      return { docId, cut: kept.length < text.length };
    } else {
      throw new ImportError(L("Unsupported file type — choose a .docx or .txt file.", "不支持这种文件 —— 请选 .docx 或 .txt 文件。"));
    }
  } catch (err) {
    if (err instanceof ImportError) throw err;
    const why = err && err.message ? err.message : String(err);
    throw new Error(L("Could not read that file: ", "读不了这个文件：") + why);
  }
}

const PDF_POPUP_REFUSED = () =>
  L(
    'Please allow pop-ups to export as PDF, or use "Export as Word" instead — it downloads directly without needing a new window.',
    "导出 PDF 需要允许弹出窗口；或者改用导出 Word —— 它直接下载，不用开新窗口。",
  );

// A cancelled Save As dialog ends quietly; a file that could not be written is said.
async function save(name, text) {
  try {
    await saveTextFile(name, text);
  } catch (err) {
    window.alert(err && err.message ? err.message : String(err));
  }
}

/**
 * Exports the open document `doc` as "md", "doc" or "pdf"; nothing without
 * one. Inside the desktop program the PDF goes through the shell's print
 * dialog (preset to a PDF file in Documents; resolves to "printed" or
 * "cancelled"), which opens no window of the page's; a plain browser prints
 * from a window made for it.
 */
export async function exportDocument(kind, doc) {
  if (!doc) return;
  const base = slugForFilename(deriveDocTitle(doc));
  if (kind === "md") return save(base + ".md", documentToMarkdown(doc));
  if (kind === "doc") return save(base + ".doc", documentToWordText(doc));
  if (kind === "pdf") {
    const bridge = shellBridge();
    if (bridge && bridge.dialog && typeof bridge.dialog.print === "function") {
      try {
        return await bridge.dialog.print(documentToPrintPage(doc), { fileName: base + ".pdf" });
      } catch (err) {
        window.alert(L("Could not export as PDF: ", "没能导出 PDF：") + (err && err.message ? err.message : String(err)));
        return;
      }
    }
    const win = window.open("", "_blank");
    if (!win) {
      window.alert(PDF_POPUP_REFUSED());
      return;
    }
    win.document.open();
    win.document.write(documentToPrintPage(doc));
    win.document.close();
  }
}
