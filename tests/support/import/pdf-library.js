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
import { createHash } from "node:crypto";
import { PDF_BOUNDS } from "../../../web/import/pdf/library/bounds.js";
import { fixPdfWorker } from "../../../scripts/pdf-library-fix.mjs";

/** The folder of the pinned PDF library's package, as a file address ending in "/". */
export const PDF_PACKAGE_DIR = pathToFileURL(dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json")) + "/").href;

/** A file of the PDF library's package by its address (its character maps and font data), as bytes. */
export const readPdfAsset = async (url) => new Uint8Array(await readFile(fileURLToPath(url)));

// The library's Node build with its worker corrected as the page's build
// corrects it (scripts/pdf-library-fix.mjs), its work bounded by `bounds`.
// Under Node the worker runs in this thread, loaded once per build from
// `workerSrc`, unless a worker already loaded in the process stands in
// `globalThis.pdfjsWorker` (where each worker puts itself). Each corrected
// worker gets a build of its own (the address's query names its source's
// hash: two revisions' corrections, as bench/import-same.mjs loads them, or
// two bounds, never share one), whose worker is set up at once with that
// place cleared and then put back, so code that loads the package as it is
// keeps its own worker, and this one keeps its corrected one.
const fixedLibraries = new Map();
async function fixedPdfLibrary(bounds, build) {
  const worker = fixPdfWorker(await readFile(fileURLToPath(new URL(`legacy/build/${build}`, PDF_PACKAGE_DIR)), "utf8"), bounds);
  const hash = createHash("sha256").update(worker).digest("hex").slice(0, 16);
  if (!fixedLibraries.has(hash)) {
    fixedLibraries.set(
      hash,
      (async () => {
        const pdfjs = await import(new URL(`legacy/build/pdf.mjs?fixed=${hash}`, PDF_PACKAGE_DIR).href);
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
      })(),
    );
  }
  return fixedLibraries.get(hash);
}

/**
 * The PDF library's Node build, quiet, with the same document options the page
 * forces and gives: its character maps and standard font data from the pinned
 * package, each file read by `load` (by default from the disk), and system
 * fonts taken as the page's engine takes them (only the symbol fonts' data is
 * read). `load` lets a test count what a document asks for; `bounds` (by
 * default the page's, `PDF_BOUNDS`) bound the work its documents make it do;
 * `worker` names the worker's build: by default the readable one, or the
 * minified one the page ships ("pdf.worker.min.mjs").
 */
export async function nodePdfLib({ load = readPdfAsset, bounds = PDF_BOUNDS, worker = "pdf.worker.mjs" } = {}) {
  const pdfjs = await fixedPdfLibrary(bounds, worker);
  return {
    ...pdfjs,
    getDocument: (params) =>
      pdfjs.getDocument({ ...params, ...pdfAssetOptions(PDF_PACKAGE_DIR, load), useSystemFonts: true, verbosity: 0, isEvalSupported: false }),
  };
}
