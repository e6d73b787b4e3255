// How tests and benches read a PDF in Node exactly as the program does.
//
//   const pdfLib = await nodePdfLib();
//   const lines = await readPdfPageLines(bytes, pdfLib);   // web/import's PDF reader
//   const article = pdfLinesToArticle(lines);
//
// `nodePdfLib` gives the pinned PDF library's Node build with the worker the
// page's build ships (corrected by scripts/pdf-library-fix.mjs), the same
// document options the page gives (its character maps and standard font data,
// no evaluated code) and the system fonts taken as the page's engine takes
// them. Reading a PDF with the package as it stands, or with other options,
// reads some files otherwise than the program does. Never imported by the page.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { pdfAssetOptions } from "../../../web/import/pdf/library/assets.js";
import { fixPdfWorker } from "../../../scripts/pdf-library-fix.mjs";

/** The folder of the pinned PDF library's package, as a file address ending in "/". */
export const PDF_PACKAGE_DIR = pathToFileURL(dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json")) + "/").href;

/** A file of the PDF library's package by its address (its character maps and font data), as bytes. */
export const readPdfAsset = async (url) => new Uint8Array(await readFile(fileURLToPath(url)));

// The library's Node build with its worker corrected as the page's build
// corrects it (scripts/pdf-library-fix.mjs). Under Node the worker runs in
// this thread, loaded once per build from `workerSrc`, unless a worker already
// loaded in the process stands in `globalThis.pdfjsWorker` (where each worker
// puts itself). This build is a module instance of its own (the address's
// query) whose worker is set up at once with that place cleared and then put
// back, so code that loads the package as it is (an earlier revision's tests,
// in bench/import-same.mjs) keeps its own worker, and this one keeps the
// corrected one.
let fixedLibrary = null;
function fixedPdfLibrary() {
  fixedLibrary ??= (async () => {
    const worker = fixPdfWorker(await readFile(fileURLToPath(new URL("legacy/build/pdf.worker.mjs", PDF_PACKAGE_DIR)), "utf8"));
    const pdfjs = await import(new URL("legacy/build/pdf.mjs?fixed", PDF_PACKAGE_DIR).href);
    pdfjs.GlobalWorkerOptions.workerSrc = "data:text/javascript;base64," + Buffer.from(worker).toString("base64");
    const other = globalThis.pdfjsWorker;
    delete globalThis.pdfjsWorker;
    try {
      await pdfjs.PDFWorker._setupFakeWorkerGlobal;
    } finally {
      if (other) globalThis.pdfjsWorker = other;
      else delete globalThis.pdfjsWorker;
    }
    return pdfjs;
  })();
  return fixedLibrary;
}

/**
 * The PDF library's Node build, quiet, with the same document options the page
 * forces and gives: its character maps and standard font data from the pinned
 * package, each file read by `load` (by default from the disk), and system
 * fonts taken as the page's engine takes them (only the symbol fonts' data is
 * read). `load` lets a test count what a document asks for.
 */
export async function nodePdfLib({ load = readPdfAsset } = {}) {
  const pdfjs = await fixedPdfLibrary();
  return {
    ...pdfjs,
    getDocument: (params) =>
      pdfjs.getDocument({ ...params, ...pdfAssetOptions(PDF_PACKAGE_DIR, load), useSystemFonts: true, verbosity: 0, isEvalSupported: false }),
  };
}
