// Loads the PDF library from the page's own files and hands it to the main
// script as `window.__pdfjsLib`. A module script runs only after the document
// has been read, so the main script looks the library up at each use.
// The legacy build is used because the system web view lacks newer script
// functions that the default build calls unguarded. The library's parsing
// runs in its worker, served from beside it; script evaluation inside the
// library is switched off for every document opened through it, and every
// document is given the library's character maps and standard font data from
// beside it (assets.js), fetched only when one of its fonts asks.
import * as pdfjsLib from "./vendor/pdfjs/pdf.min.mjs";
import { pdfAssetOptions } from "./assets.js";

const LIBRARY_DIR = new URL("./vendor/pdfjs/", document.baseURI).href;
pdfjsLib.GlobalWorkerOptions.workerSrc = "./vendor/pdfjs/pdf.worker.min.mjs";

function getDocument(src) {
  let params;
  if (typeof src === "string" || src instanceof URL) params = { url: src };
  else if (src instanceof ArrayBuffer || ArrayBuffer.isView(src)) params = { data: src };
  else params = { ...src };
  Object.assign(params, pdfAssetOptions(LIBRARY_DIR));
  params.isEvalSupported = false;
  params.enableXfa = false;
  return pdfjsLib.getDocument(params);
}

window.__pdfjsLib = Object.freeze({ ...pdfjsLib, getDocument });
