// Filling Read mode's text box from a file: PDF, Word (.docx) or text. Each
// import resolves to what the box and its companions become:
//   { text?, title?, styles?, error?, warning? }
// where a field left out stays as it was (a failed import leaves the box,
// its title and its styles alone), `styles` is a map paragraph text → style.
import { L } from "../foundation/lang.js";
import { kbWork } from "../knowledge/work-client.js";
import { NO_PDF_HERE } from "../knowledge/work-pdf.js";
import {
  pdfLibrary,
  readPdfPageLines,
  readableTextRatio,
  docxToArticle,
  readTextFile,
  textToParagraphs,
} from "../import/index.js";

const messageOf = (err) => (err && err.message ? err.message : String(err));

function styleMap(paras, styles) {
  const map = new Map();
  (paras || []).forEach((p, i) => map.set(p, (styles && styles[i]) || ""));
  return map;
}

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
    const whole = await kbWork("pdfArticleFile", [file]).catch((err) => {
      if (err && err.code === NO_PDF_HERE) return null;
      throw err;
    });
    if (whole) return whole;
  }
  const lines = await readPdfPageLines(new Uint8Array(await file.arrayBuffer()), pdfLib);
  return kbWork("pdfArticle", [lines]);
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
    return { error: L("Could not read that PDF: ", "读不了这个 PDF：") + messageOf(err) };
  }
}

export async function importDocxFile(file, converter = typeof window !== "undefined" ? window.mammoth : null) {
  const cleared = { title: "", styles: null, error: "" };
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
        return { ...cleared, error: L("Word document support did not load correctly — try pasting the text instead.", "Word 文档支持没有正常加载 —— 试试直接粘贴文字。") };
      }
      const raw = await converter.extractRawText({ arrayBuffer: buffer });
      text = String((raw && raw.value) || "").trim();
      styles = null;
      title = "";
    }
    if (!text) return { ...cleared, error: L("Could not find any text in that Word document.", "这份 Word 文档里没找到文字。") };
    return { text, title, styles, error: "" };
  } catch (err) {
    return { ...cleared, error: L("Could not read that Word document: ", "读不了这份 Word 文档：") + messageOf(err) };
  }
}

export async function importTxtFile(file) {
  const cleared = { title: "", styles: null, error: "" };
  try {
    const text = textToParagraphs(await readTextFile(file)).join("\n\n");
    if (!text.trim()) return { ...cleared, error: L("That text file appears to be empty.", "这个文本文件好像是空的。") };
    return { ...cleared, text };
  } catch (err) {
    return { ...cleared, error: L("Could not read that file: ", "读不了这个文件：") + messageOf(err) };
  }
}

/** The import of a chosen file, by its kind. */
export function importFile(file) {
  const kind = importKindOf(file);
  if (kind === "pdf") return importPdfFile(file);
  if (kind === "docx") return importDocxFile(file);
  return importTxtFile(file);
}
