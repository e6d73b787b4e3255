// Any supported file → plain text, paragraphs separated by blank lines. A
// failure's message is the reason shown to the person, after the file's name:
// always one of the importer's own, in the interface language; what a library
// said instead goes to the log.
import mammoth from "mammoth";
import { pdfFileToText } from "./pdf/index.js";
import { docxToArticle, unzipTextEntries, storedZip, hasRawDeflate, checkDeclaredSizes, pptxToText } from "./office/index.js";
import { htmlToText, readTextFile, textToParagraphsSteps, MAX_TEXT_FILE_BYTES } from "./text/index.js";
import { importFailure, isImportFailure, fileReadFailure, logImportDetail } from "./shared/index.js";
import { isBackupFile } from "./backup-file.js";

/** The extensions whose text can be read. */
export const READABLE_EXTS = ["pdf", "docx", "pptx", "txt", "md", "markdown", "csv", "json", "html", "htm"];

const OLD_OFFICE = new Set(["doc", "ppt", "xls"]);
/** The parts of a Word file the converter reads: XML and relationships, never media. */
const WORD_TEXT_PART_RE = /\.(?:xml|rels)$/i;
/** No real document gives more text than this many characters per byte of its file (and this many at least). */
const TEXT_PER_BYTE_LIMIT = 64;
const TEXT_FLOOR = 2 * 1024 * 1024;
/** Text and HTML files past this size are no document a person reads or looks things up in. */
export { MAX_TEXT_FILE_BYTES };
/** Nor are PDF, Word and PowerPoint files past this one (what makes them larger is pictures). */
export const MAX_FILE_BYTES = 100 * 1024 * 1024;
const KEEP_LINES = new Set(["md", "markdown", "csv", "json"]);

/** The letters and digits after the name's last dot, in lower case; "" when the name does not end that way. */
export function fileExt(name) {
  const m = /\.([a-z0-9]+)$/i.exec(String(name == null ? "" : name));
  return m ? m[1].toLowerCase() : "";
}

/**
 * `file` (a browser file: name, type, contents) → its plain text. One of
 * the program's own backups, whatever its name, is refused unread (failure
 * code "backup").
 * `options.pdfLib` and `options.wordConverter` stand in for the page's PDF
 * library and Word converter (tests; Node). `options.pause`, when given, is
 * awaited between slices of a long text's splitting, so the page keeps
 * drawing while a very long file is read; the text is the same either way.
 * `options.work`, when given, runs the heavy pure steps elsewhere (off the
 * page's thread) and must give the same results: `textFile(file or bytes)`
 * for `plainTextOfBytes` of the file's bytes and `pdfText(pageLines)` for
 * `pdfLinesToText`, and, optionally, `pdfFile(file or bytes)` for
 * `pdfFileToText` of the whole PDF (null where it cannot read PDFs). A
 * step may answer a long text in pieces (`TextPieces`, the same text left
 * unjoined), which is given back so.
 */
export async function fileToPlainText(file, options = {}) {
  const refusal = refusalBeforeReading(file);
  if (refusal) throw refusal;
  // a backup holds the access keys: whatever its name, its content goes nowhere
  if (await isBackupFile(file)) throw importFailure("backup");
  let text;
  try {
    text = await readAnyFile(file, options);
  } catch (err) {
    const where = fileExt(file && file.name) || "file";
    throw fileReadFailure(err, where);
  }
  // A small file that "reads" as a flood of text is a hostile or broken one.
  if (text.length > Math.max(TEXT_FLOOR, TEXT_PER_BYTE_LIMIT * (Number(file.size) || 0))) throw importFailure("tooLarge");
  return text;
}

/**
 * The importer's reason to refuse `file` by its name, type and size alone,
 * before a byte of it is read (a kind that cannot be read, or a file larger
 * than any document of its kind); null when it is to be read.
 */
export function refusalBeforeReading(file) {
  const ext = fileExt(file && file.name);
  const type = String((file && file.type) || "").toLowerCase();
  const size = Number(file && file.size) || 0;
  if (ext === "pdf" || type === "application/pdf" || ext === "docx" || ext === "pptx") return size > MAX_FILE_BYTES ? importFailure("tooLarge") : null;
  if (OLD_OFFICE.has(ext)) return importFailure("oldOffice");
  const textual = ext === "html" || ext === "htm" || ext === "txt" || ext === "" || KEEP_LINES.has(ext) || type.startsWith("text/");
  if (!textual) return importFailure("unreadable");
  return size > MAX_TEXT_FILE_BYTES ? importFailure("tooLarge") : null;
}

async function readAnyFile(file, options) {
  const ext = fileExt(file.name);
  const type = String(file.type || "").toLowerCase();

  if (ext === "pdf" || type === "application/pdf") {
    // read off the page's thread where the work can (null: it cannot there), else
    // here; a caller that brings its own PDF library reads with that one
    let read = null;
    if (options.work && options.work.pdfFile && !options.pdfLib) {
      read = await options.work.pdfFile(typeof Blob !== "undefined" && file instanceof Blob ? file : new Uint8Array(await file.arrayBuffer()));
    }
    if (!read) {
      const pdfOptions = options.pdfLib ? { pdfLib: options.pdfLib } : {};
      if (options.work) pdfOptions.assemble = (lines) => options.work.pdfText(lines);
      read = await pdfFileToText(file, pdfOptions);
    }
    const { text, readable } = read;
    if (!text || !text.length) throw importFailure("pdfNoText");
    if (readable < 0.55) throw importFailure("pdfDamaged");
    return text;
  }
  if (ext === "docx") return wordFileToText(file, options);
  if (ext === "pptx") return pptxToText(file);
  if (ext === "html" || ext === "htm") return htmlToText(await file.text());
  if (OLD_OFFICE.has(ext)) throw importFailure("oldOffice");
  if ((ext === "txt" || ext === "") && options.work) {
    // a browser file is handed over as it is (its bytes are then read off the page's thread)
    return options.work.textFile(typeof Blob !== "undefined" && file instanceof Blob ? file : new Uint8Array(await file.arrayBuffer()));
  }
  if (ext === "txt" || ext === "") return (await paragraphsOf(await readTextFile(file), options.pause)).join("\n\n").trim();
  if (KEEP_LINES.has(ext) || type.startsWith("text/")) return (await readTextFile(file)).trim();
  throw importFailure("unreadable");
}

/**
 * Word: the program's own reader; when it cannot read the document's XML, the
 * converter's raw text. The converter never gets the file itself: it gets a
 * copy holding only the text parts, inflated here under the same caps, so no
 * path into the archive escapes them. An archive this reader refuses (damaged,
 * a bomb, entries that overlap) is refused, not handed on. (Where the platform
 * cannot inflate at all, the converter reads the file after its structure and
 * declared sizes passed the same checks.)
 */
async function wordFileToText(file, options) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let refusal;
  try {
    const article = await docxToArticle(bytes.slice(0));
    return article.paras.join("\n\n").trim();
  } catch (err) {
    refusal = err;
  }
  const converter = "wordConverter" in options ? options.wordConverter : mammoth;
  if (!converter || typeof converter.extractRawText !== "function") throw importFailure("wordMissing");
  if (isImportFailure(refusal)) throw refusal;
  logImportDetail("docx", refusal);
  if (!hasRawDeflate()) {
    // Nothing here can inflate: the converter reads the file itself, once its
    // structure and declared sizes passed the same checks.
    checkDeclaredSizes(bytes, (name) => WORD_TEXT_PART_RE.test(name));
    const result = await converter.extractRawText({ arrayBuffer: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) });
    return String((result && result.value) || "").trim();
  }
  const parts = await unzipTextEntries(bytes, (name) => WORD_TEXT_PART_RE.test(name));
  const copy = storedZip(parts);
  const result = await converter.extractRawText({ arrayBuffer: copy.buffer });
  return String((result && result.value) || "").trim();
}

async function paragraphsOf(text, pause) {
  const steps = textToParagraphsSteps(text);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (pause) await pause();
  }
}
