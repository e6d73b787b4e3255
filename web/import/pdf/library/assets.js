// Where the PDF library finds its packed character maps and its standard font
// data, and how it loads them. Fonts that map their text through a standard
// character collection (Adobe-Japan1, -GB1, -CNS1, -Korea1) with a named map
// such as UniJIS-UTF16-H or 90ms-RKSJ-H carry no Unicode table of their own:
// without the maps their glyphs come back as no text at all. The library asks
// for one file at a time, only when a document's font needs it; each document
// loads a file once, however many of its fonts and pages ask for it.

/** The folders under the PDF library's own folder (the page's `vendor/pdfjs/`, the package's folder under Node). */
export const PDF_ASSET_FOLDERS = Object.freeze({ cMapUrl: "cmaps/", standardFontDataUrl: "standard_fonts/" });

/**
 * The bytes at `url`, fetched. A file that is not there fails: a plain server
 * answers 404, and the desktop program answers an unknown path with the
 * application's page, which is never a map or a font.
 */
export async function fetchPdfAsset(url) {
  const res = await fetch(url);
  const type = res.headers.get("content-type") || "";
  if (!res.ok || /^text\/html\b/i.test(type)) throw new Error(`no such file: ${url}`);
  return new Uint8Array(await res.arrayBuffer());
}

/**
 * The document options that give the PDF library its maps and font data from
 * the folders under `dir` (an absolute address ending in "/"), each file
 * loaded by `load(url)` (resolving to its bytes) once per document.
 */
export function pdfAssetOptions(dir, load = fetchPdfAsset) {
  return {
    cMapUrl: new URL(PDF_ASSET_FOLDERS.cMapUrl, dir).href,
    cMapPacked: true,
    standardFontDataUrl: new URL(PDF_ASSET_FOLDERS.standardFontDataUrl, dir).href,
    BinaryDataFactory: pdfAssetLoader(load),
  };
}

// The library makes one of these for each document it opens, with the
// folders above, and asks it for a file by its kind and name. A file asked for
// again (two fonts of one collection, pages read side by side) gets the load
// already on its way.
function pdfAssetLoader(load) {
  return class PdfAssetLoader {
    constructor(folders) {
      this.folders = folders;
      this.loads = new Map();
    }

    fetch({ kind, filename }) {
      const dir = this.folders[kind];
      if (!dir || !(kind in PDF_ASSET_FOLDERS)) return Promise.reject(new Error(`the PDF library has no ${kind} here`));
      const url = dir + filename;
      let bytes = this.loads.get(url);
      if (!bytes) {
        bytes = Promise.resolve().then(() => load(url));
        this.loads.set(url, bytes);
      }
      return bytes;
    }
  };
}
