// Builds the page into dist/: index.html (markup, styles and scripts in one
// file) and the vendor libraries with the PDF library's data files, copied
// from node_modules at their pinned versions under the names the desktop
// shell embeds.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync, cpSync, rmSync, existsSync } from "node:fs";
import { join } from "node:path";
import { ROOT, bundleScript, bundlePdfModule, collectStyles } from "./bundle.mjs";
import { fixPdfWorker } from "./pdf-library-fix.mjs";

const DIST = join(ROOT, "dist");
const VENDOR = [
  ["node_modules/react/umd/react.production.min.js", "vendor/react.production.min.js"],
  ["node_modules/react-dom/umd/react-dom.production.min.js", "vendor/react-dom.production.min.js"],
  ["node_modules/mammoth/mammoth.browser.min.js", "vendor/mammoth.browser.min.js"],
  ["node_modules/pdfjs-dist/legacy/build/pdf.min.mjs", "vendor/pdfjs/pdf.min.mjs"],
];
// The library's worker, with the one correction of its font reading.
const PDF_WORKER = ["node_modules/pdfjs-dist/legacy/build/pdf.worker.min.mjs", "vendor/pdfjs/pdf.worker.min.mjs"];
// The PDF library's packed character maps (every one, with their licence),
// fetched by the library one file at a time when a document's font asks.
const VENDOR_DIRS = [["node_modules/pdfjs-dist/cmaps", "vendor/pdfjs/cmaps"]];
// Of its standard font data, the files it reads where the engine has fonts of
// its own, as every web view has (it draws the other standard fonts with
// those): the symbol fonts', whose own encodings give their characters.
const STANDARD_FONTS = ["FoxitSymbol.pfb", "FoxitDingbats.pfb", "LICENSE_FOXIT"].map((name) => [
  `node_modules/pdfjs-dist/standard_fonts/${name}`,
  `vendor/pdfjs/standard_fonts/${name}`,
]);

// Inline scripts of the page, in document order. Missing optional pieces are left out.
const CLASSIC = (src) => `<script>${src.replace(/<\/script/gi, "<\\/script")}</script>`;
const MODULE = (src) => `<script type="module">${src.replace(/<\/script/gi, "<\\/script")}</script>`;

async function inlineScript(rel) {
  const abs = join(ROOT, rel);
  if (!existsSync(abs)) return "";
  return CLASSIC(await bundleScript(abs));
}

export async function buildPage() {
  rmSync(DIST, { recursive: true, force: true });
  mkdirSync(join(DIST, "vendor/pdfjs"), { recursive: true });
  for (const [from, to] of VENDOR) copyFileSync(join(ROOT, from), join(DIST, to));
  writeFileSync(join(DIST, PDF_WORKER[1]), fixPdfWorker(readFileSync(join(ROOT, PDF_WORKER[0]), "utf8")));
  for (const [from, to] of VENDOR_DIRS) cpSync(join(ROOT, from), join(DIST, to), { recursive: true });
  mkdirSync(join(DIST, "vendor/pdfjs/standard_fonts"), { recursive: true });
  for (const [from, to] of STANDARD_FONTS) copyFileSync(join(ROOT, from), join(DIST, to));

  const template = readFileSync(join(ROOT, "web/index/index.html"), "utf8");
  const pieces = {
    STYLES: `<style>${collectStyles()}</style>`,
    APP_HEIGHT: await inlineScript("web/index/app-height.js"),
    STREAM_POLYFILL: await inlineScript("web/import/pdf/library/stream-polyfill.js"),
    // The PDF module imports the library's build by its address beside the page.
    PDF_MODULE: MODULE(await bundlePdfModule()),
    MAIN: await inlineScript("web/index/main.js"),
  };
  const html = template.replace(/<!--\s*([A-Z_]+)\s*-->/g, (m, name) => (name in pieces ? pieces[name] : m));
  writeFileSync(join(DIST, "index.html"), html);
  // The page's worker for reading files (and the knowledge base's records): its own classic script beside the page.
  writeFileSync(join(DIST, "file-worker.js"), await bundleScript(join(ROOT, "web/index/file-worker.js")));
  return DIST;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  await buildPage();
  console.log("built dist/");
}
