// Filling Read mode's text box from a file: PDF, Word (.docx) or text. Each
// import resolves to what the box and its companions become:
//   { text?, title?, styles?, error?, warning?, paras? }
// where a field left out stays as it was (a failed import leaves the box,
// its title and its styles alone), `styles` is a map paragraph text → style,
// and `paras` (a text file's) the paragraphs the text is joined from.
import { L } from "../../foundation/lang.js";
import { drainSliced, joinedInSlices } from "../../foundation/page-turn.js";
import {
  pdfLibrary,
  readPdfPageLines,
  readableTextRatio,
  docxToArticle,
  readPlainTextFile,
  textToParagraphsSteps,
  importFailure,
  isBackupFile,
  MAX_FILE_BYTES,
  fileWork,
  NO_PDF_HERE,
} from "../../import/index.js";
import { fileReadFailure } from "../../import/shared/index.js";

/**
 * The reason a file import failed, in the importer's own words: a library's
 * or the platform's message ("Invalid PDF structure.") goes to the log, the
 * person reads "the file is damaged." as every other import path says it.
 */
const reasonOf = (err, where) => fileReadFailure(err, where).message;

function styleMap(paras, styles) {
  const map = new Map();
  (paras || []).forEach((p, i) => map.set(p, (styles && styles[i]) || ""));
  return map;
}

/** What "Choose a file…" offers: PDF, Word (.docx), plain text and Markdown. */
export const READ_FILE_TYPES =
  ".pdf,.docx,.txt,.md,application/pdf,application/vnd.openxmlformats-officedocument.wordprocessingml.document,text/plain";

/** Which import a chosen file goes to: "pdf", "docx" or "text". */
export function importKindOf(file) {
  const name = String((file && file.name) || "").toLowerCase();
  if (name.endsWith(".pdf") || (file && file.type === "application/pdf")) return "pdf";
  if (name.endsWith(".docx")) return "docx";
  return "text";
}

/**
 * The PDF's `Article`, read off the page's thread: whole in the worker where
 * the PDF library runs there, else its lines here (the library parses in its
 * own worker; each page's runs are few, being bounded) and the assembly in
 * the worker, or here when no worker runs. The same steps either way, so the
 * same article. `ownLib`: the caller's library, read with here.
 */
async function readPdfArticle(file, pdfLib, ownLib) {
  if (!ownLib) {
    const whole = await fileWork("pdfArticleFile", [file]).catch((err) => {
      if (err && err.code === NO_PDF_HERE) return null;
      throw err;
    });
    if (whole) return whole;
  }
  const lines = await readPdfPageLines(new Uint8Array(await file.arrayBuffer()), pdfLib);
  return fileWork("pdfArticle", [lines]);
}

export async function importPdfFile(file, givenLib) {
  const pdfLib = givenLib || pdfLibrary();
  if (!pdfLib) return { error: L("PDF support did not load correctly — try pasting the text instead.", "PDF 支持没有正常加载 —— 试试直接粘贴文字。") };
  try {
    const article = await readPdfArticle(file, pdfLib, !!givenLib);
    const text = article.paras.join("\n\n").trim();
    // A PDF without text keeps the box, its title and its styles as they were.
    if (!text) {
      return { error: L("Could not find any text in that PDF — it may be a scanned image without a text layer.", "这个 PDF 里没找到文字 —— 它可能是没有文字层的扫描件。") };
    }
    const out = { text, title: article.title || "", styles: styleMap(article.paras, article.styles), error: "" };
    if (readableTextRatio(text) < 0.55) {
      out.warning = L(
        "Warning: this PDF's text layer is damaged — its fonts carry no usable character mapping, so most of the words came out as punctuation only. What you see below is everything that could be extracted; the PDF would need OCR to be readable. (This is not something importing again will fix.)",
        "注意：这个 PDF 的文字层是坏的 —— 它的字体没有可用的字符映射，所以大部分文字提取出来只剩标点。下面就是能提取到的全部内容；要读它，得先对 PDF 做 OCR。（重新导入也解决不了。）",
      );
    }
    return out;
  } catch (err) {
    return { error: L("Could not read that PDF: ", "读不了这个 PDF：") + reasonOf(err, "pdf") };
  }
}

export async function importDocxFile(file, converter = typeof window !== "undefined" ? window.mammoth : null) {
  try {
    const buffer = await file.arrayBuffer();
    let text = "";
    let title = "";
    let styles = null;
    try {
      const article = await docxToArticle(new Uint8Array(buffer));
      text = article.paras.join("\n\n").trim();
      styles = styleMap(article.paras, article.styles);
      title = article.title || "";
    } catch {
      if (!converter || typeof converter.extractRawText !== "function") {
        return { error: L("Word document support did not load correctly — try pasting the text instead.", "Word 文档支持没有正常加载 —— 试试直接粘贴文字。") };
      }
      const raw = await converter.extractRawText({ arrayBuffer: buffer });
      text = String((raw && raw.value) || "").trim();
      styles = null;
      title = "";
    }
    if (!text) return { error: L("Could not find any text in that Word document.", "这份 Word 文档里没找到文字。") };
    return { text, title, styles, error: "" };
  } catch (err) {
    return { error: L("Could not read that Word document: ", "读不了这份 Word 文档：") + reasonOf(err, "docx") };
  }
}

/**
 * A text file: refused past the importers' size limit and when its bytes are
 * no text; decoded and cut into paragraphs a slice at a time, with `pause`
 * awaited between slices so the page keeps drawing.
 */
export async function importTxtFile(file, pause) {
  try {
    // the decoded text is read in its pieces, and the box's text joined from the paragraphs is never read
    // whole here: a text of megabytes made one string is copied in one go, a hold of frames
    const paras = await drainSliced(textToParagraphsSteps(await readPlainTextFile(file, pause, { pieces: true })), pause);
    if (!paras.length) return { error: L("That text file appears to be empty.", "这个文本文件好像是空的。") };
    const text = await joinedInSlices(paras, "\n\n", pause);
    // a new text has no title and no styles of its own: those of the import before go;
    // `paras` are its paragraphs, as a draft of the text would cut it again
    return { title: "", styles: null, error: "", text, paras };
  } catch (err) {
    return { error: L("Could not read that file: ", "读不了这个文件：") + reasonOf(err, "txt") };
  }
}

/** Why one of the program's backups is not opened, whatever its name. */
export const backupNotReadText = () =>
  L(
    "That file is a Penmoor backup — it holds your API keys, so it is not opened as a reading.",
    "这是 Penmoor 的备份，里面有你的 API key，不拿来共读。",
  );

/**
 * The import of a chosen file, by its kind; `pause` lets the page draw
 * between slices of a long text. One of the program's backups is refused
 * unread: its keys would be stored in the reading and shown to the AIs.
 */
export async function importFile(file, pause) {
  if (await isBackupFile(file)) return { error: backupNotReadText() };
  const kind = importKindOf(file);
  // a PDF or Word file larger than any document of its kind is refused before it is read
  // (a text file is held to the text limit as it is read)
  if (kind !== "text" && Number(file && file.size) > MAX_FILE_BYTES) {
    const why = importFailure("tooLarge").message;
    return { error: kind === "pdf" ? L("Could not read that PDF: ", "读不了这个 PDF：") + why : L("Could not read that Word document: ", "读不了这份 Word 文档：") + why };
  }
  if (kind === "pdf") return importPdfFile(file);
  if (kind === "docx") return importDocxFile(file);
  return importTxtFile(file, pause);
}
