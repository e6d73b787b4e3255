// A PDF read inside the page's worker: the PDF library's own page
// by page messages and objects then live and die there, not on the page, whose
// collector would otherwise spend frames clearing them away after a long PDF.
// The library is loaded from beside the worker's script, with the same
// settings as on the page (no script evaluation, no forms, its character maps
// and standard font data from beside it). Where it cannot be
// loaded (no dynamic loading in this engine's workers, or on the page itself)
// the step fails with NO_PDF_HERE and the caller reads the PDF the usual way.
import { readPdfPageLines, pdfLinesToText, pdfLinesToArticle, pdfAssetOptions, PDF_BOUNDS } from "../pdf/index.js";

/** The code of a failure to load the PDF library where the step runs. */
export const NO_PDF_HERE = "NoPdfHere";

let loading = null;
let given = null;

const noPdfHere = (why) => Object.assign(new Error("the PDF library cannot be loaded here" + (why ? ": " + why : "")), { code: NO_PDF_HERE });

function loadLibrary() {
  if (given) return Promise.resolve(given);
  // only inside a worker: the page has its own copy, loaded with the page
  const inWorker = typeof self !== "undefined" && typeof window === "undefined" && self.location && typeof importScripts === "function";
  if (!inWorker) return Promise.reject(noPdfHere());
  if (!loading) {
    loading = (async () => {
      const dir = new URL("./vendor/pdfjs/", self.location.href).href;
      const pdfjs = await import(dir + "pdf.min.mjs");
      pdfjs.GlobalWorkerOptions.workerSrc = dir + "pdf.worker.min.mjs";
      return { ...pdfjs, getDocument: (params) => pdfjs.getDocument({ ...params, ...pdfAssetOptions(dir), isEvalSupported: false, enableXfa: false }) };
    })().catch((err) => {
      loading = null;
      throw noPdfHere(err && err.message ? err.message : String(err));
    });
  }
  return loading;
}

async function pageLinesHere(source, onProgress) {
  const lib = await loadLibrary();
  const bytes = typeof Blob !== "undefined" && source instanceof Blob ? new Uint8Array(await source.arrayBuffer()) : source;
  return readPdfPageLines(bytes, lib, PDF_BOUNDS, onProgress);
}

/**
 * A PDF (a browser file or its bytes) → `{ text, readable }`, as
 * `pdfFileToText` gives it; `onProgress` is called each time the PDF library
 * hands something over, with the pages read so far.
 */
export async function pdfFileHere(source, onProgress = null) {
  return pdfLinesToText(await pageLinesHere(source, onProgress));
}

/** A PDF (a browser file or its bytes) → its `Article`, as `pdfFileToArticle` gives it; `onProgress` as for `pdfFileHere`. */
export async function pdfArticleHere(source, onProgress = null) {
  return pdfLinesToArticle(await pageLinesHere(source, onProgress));
}

/** Tests: the PDF library to use (null: load it as the worker does). */
export function setPdfLibraryHere(lib) {
  given = lib;
}
