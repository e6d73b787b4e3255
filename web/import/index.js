// File import and text extraction, by file kind (pdf/, office/, text/, and
// shared/ for what they all use): every name the other parts of the page use.
export { isCjkChar, CJK_RE, CJK_GLOBAL_RE, joinTextFragments, medianOf, SENTENCE_END_RE } from "./shared/index.js";
export { looksLikeHeading, NUMBERED_HEADING_RE, HEADING_WORDS_RE } from "./shared/index.js";
export {
  pdfLinesToArticle,
  readableTextRatio,
  pdfLibrary,
  readPdfPageLines,
  pdfFileToArticle,
  pdfFileToText,
  pdfLinesToText,
} from "./pdf/index.js";
export { unzipTextEntries, decodeXmlText, hasRawDeflate, MAX_ENTRY_BYTES } from "./office/index.js";
export { docxToArticle, docxPartsToArticle, guessTextStyles, guessTextStylesSteps, DOCX_NS, BULLETS, SKIP } from "./office/index.js";
export { formatListNumber, chineseNumber, romanNumber, letterNumber } from "./office/index.js";
export { pptxToText } from "./office/index.js";
export { htmlToText } from "./text/index.js";
export {
  TEXT_LIST_RE,
  TEXT_SITE_AD_RE,
  MAX_TEXT_FILE_BYTES,
  readTextFile,
  readPlainTextFile,
  decodeTextBytes,
  looksBinary,
  textToParagraphs,
  textToParagraphsSteps,
  plainTextOfBytes,
} from "./text/index.js";
export { READABLE_EXTS, MAX_FILE_BYTES, fileExt, fileToPlainText, refusalBeforeReading } from "./any-file.js";
export { IMPORT_FAILURES, importFailure } from "./shared/index.js";
export { fileWork, fileImportWork, NO_PDF_HERE } from "./work/index.js";
export { isBackupFile } from "./backup-file.js";
