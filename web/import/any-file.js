// Any supported file → plain text, paragraphs separated by blank lines. A
// failure's message is the reason shown to the person, after the file's name.
import mammoth from "mammoth";
import { pdfFileToText } from "./pdf-article.js";
import { docxToArticle } from "./docx.js";
import { pptxToText } from "./pptx.js";
import { htmlToText } from "./html.js";
import { readTextFile, textToParagraphsSteps } from "./text-file.js";
import { importFailure } from "./failures.js";

/** The extensions whose text can be read. */
export const READABLE_EXTS = ["pdf", "docx", "pptx", "txt", "md", "markdown", "csv", "json", "html", "htm"];

const OLD_OFFICE = new Set(["doc", "ppt", "xls"]);
const KEEP_LINES = new Set(["md", "markdown", "csv", "json"]);

/** The letters and digits after the name's last dot, in lower case; "" when the name does not end that way. */
export function fileExt(name) {
  const m = /\.([a-z0-9]+)$/i.exec(String(name == null ? "" : name));
  return m ? m[1].toLowerCase() : "";
}

/**
 * `file` (a browser file: name, type, contents) → its plain text.
 * `options.pdfLib` and `options.wordConverter` stand in for the page's PDF
 * library and Word converter (tests; Node). `options.pause`, when given, is
 * awaited between slices of a long text's splitting, so the page keeps
 * drawing while a very long file is read; the text is the same either way.
 */
export async function fileToPlainText(file, options = {}) {
  const ext = fileExt(file.name);
  const type = String(file.type || "").toLowerCase();

  if (ext === "pdf" || type === "application/pdf") {
    const { text, readable } = await pdfFileToText(file, options.pdfLib ? { pdfLib: options.pdfLib } : {});
    if (!text) throw importFailure("pdfNoText");
    if (readable < 0.55) throw importFailure("pdfDamaged");
    return text;
  }
  if (ext === "docx") {
    const bytes = await file.arrayBuffer();
    try {
      const article = await docxToArticle(new Uint8Array(bytes.slice(0)));
      return article.paras.join("\n\n").trim();
    } catch {
      const converter = "wordConverter" in options ? options.wordConverter : mammoth;
      if (!converter || typeof converter.extractRawText !== "function") throw importFailure("wordMissing");
      const result = await converter.extractRawText({ arrayBuffer: bytes });
      return String((result && result.value) || "").trim();
    }
  }
  if (ext === "pptx") return pptxToText(file);
  if (ext === "html" || ext === "htm") return htmlToText(await file.text());
  if (OLD_OFFICE.has(ext)) throw importFailure("oldOffice");
  if (ext === "txt" || ext === "") return (await paragraphsOf(await readTextFile(file), options.pause)).join("\n\n").trim();
  if (KEEP_LINES.has(ext) || type.startsWith("text/")) return (await readTextFile(file)).trim();
  throw importFailure("unreadable");
}

async function paragraphsOf(text, pause) {
  const steps = textToParagraphsSteps(text);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (pause) await pause();
  }
}
