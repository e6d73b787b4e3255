// The library stage of the PDF reader: the PDF library found on the page, its
// assets, and every page's text runs read under the bounds of what a
// document holds.
export { pdfLibrary, libraryPages } from "./pages.js";
export { PDF_BOUNDS, PDF_WORK_MARK, pdfTextBudget, pdfTimeAllowed } from "./bounds.js";
export { pdfAssetOptions } from "./assets.js";
