// Builds the page into dist/: index.html (markup, styles and scripts in one
// file) and the vendor libraries, copied from node_modules at their pinned
// versions under the names the desktop shell embeds.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync, rmSync, existsSync } from "node:fs";
import { join } from "node:path";
import { ROOT, bundleScript, collectStyles } from "./bundle.mjs";

const DIST = join(ROOT, "dist");
const VENDOR = [
  ["node_modules/react/umd/react.production.min.js", "vendor/react.production.min.js"],
  ["node_modules/react-dom/umd/react-dom.production.min.js", "vendor/react-dom.production.min.js"],
  ["node_modules/mammoth/mammoth.browser.min.js", "vendor/mammoth.browser.min.js"],
  ["node_modules/pdfjs-dist/legacy/build/pdf.min.mjs", "vendor/pdfjs/pdf.min.mjs"],
  ["node_modules/pdfjs-dist/legacy/build/pdf.worker.min.mjs", "vendor/pdfjs/pdf.worker.min.mjs"],
];

// Inline scripts of the page, in document order. Missing optional pieces are left out.
const CLASSIC = (src) => `<script>${src.replace(/<\/script/gi, "<\\/script")}</script>`;
const MODULE = (src) => `<script type="module">${src.replace(/<\/script/gi, "<\\/script")}</script>`;

async function inlineScript(rel, { module = false } = {}) {
  const abs = join(ROOT, rel);
  if (!existsSync(abs)) return "";
  // The PDF module only imports the vendor build by its relative address, so it goes in as written.
  if (module) return MODULE(readFileSync(abs, "utf8"));
  return CLASSIC(await bundleScript(abs));
}

export async function buildPage() {
  rmSync(DIST, { recursive: true, force: true });
  mkdirSync(join(DIST, "vendor/pdfjs"), { recursive: true });
  for (const [from, to] of VENDOR) copyFileSync(join(ROOT, from), join(DIST, to));

  const template = readFileSync(join(ROOT, "web/index/index.html"), "utf8");
  const pieces = {
    STYLES: `<style>${collectStyles()}</style>`,
    APP_HEIGHT: await inlineScript("web/index/app-height.js"),
    STREAM_POLYFILL: await inlineScript("web/import/stream-polyfill.js"),
    PDF_MODULE: await inlineScript("web/import/pdf-module.js", { module: true }),
    MAIN: await inlineScript("web/index/main.js"),
  };
  const html = template.replace(/<!--\s*([A-Z_]+)\s*-->/g, (m, name) => (name in pieces ? pieces[name] : m));
  writeFileSync(join(DIST, "index.html"), html);
  // The knowledge base's worker: its own classic script beside the page.
  writeFileSync(join(DIST, "kb-worker.js"), await bundleScript(join(ROOT, "web/knowledge/kb-worker.js")));
  return DIST;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  await buildPage();
  console.log("built dist/");
}
