// File import and text extraction: every name the other parts of the page use.
export { isCjkChar, CJK_RE, CJK_GLOBAL_RE, joinTextFragments, medianOf } from "./text-join.js";
export {
  SENTENCE_END_RE,
  URL_RE,
  pdfItemsToLines,
  linesToParaBlocks,
} from "./pdf-lines.js";
export {
  EDGE_LINES,
  PRINT_STAMP_RE,
  furnitureKey,
  looksLikePageFurniture,
  findRepeatedEdgeLines,
  isPageFurniture,
  printedTitleFrom,
} from "./pdf-furniture.js";
export { looksLikeHeading, NUMBERED_HEADING_RE, HEADING_WORDS_RE } from "./headings.js";
export { cleanWebClutter, NAV_LABELS, SITE_FOOTER_RE } from "./web-clutter.js";
export {
  COVER_PAGE_RE,
  NOTE_MARK_RE,
  CIRCLED_MARK_RE,
  LETTER_MARK_RE,
  REFERENCES_HEADING_RE,
  pdfLinesToArticle,
  readableTextRatio,
  pdfLibrary,
  readPdfPageLines,
  pdfFileToArticle,
  pdfFileToText,
  pdfLinesToText,
} from "./pdf-article.js";
export { unzipTextEntries, decodeXmlText, hasRawDeflate, MAX_ENTRY_BYTES } from "./zip.js";
export { docxToArticle, docxPartsToArticle, guessTextStyles, guessTextStylesSteps, DOCX_NS, BULLETS, SKIP } from "./docx.js";
export { formatListNumber, chineseNumber, romanNumber, letterNumber } from "./list-numbers.js";
export { pptxToText } from "./pptx.js";
export { htmlToText } from "./html.js";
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
} from "./text-file.js";
export { READABLE_EXTS, MAX_FILE_BYTES, fileExt, fileToPlainText, refusalBeforeReading } from "./any-file.js";
export { IMPORT_FAILURES, importFailure } from "./failures.js";
export { isBackupFile } from "./backup-file.js";
