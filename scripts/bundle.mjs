// Shared esbuild set-up for the page: the application's own bundle and the
// small harness pages that browser tests build from single modules.
//
// React, ReactDOM and mammoth are not bundled: the page loads their own
// production builds as classic scripts (dist/vendor/…), so imports of them
// resolve to the globals those scripts define.
import * as esbuild from "esbuild";
import { readdirSync, readFileSync, existsSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..");

const GLOBALS = {
  react: "React",
  "react-dom": "ReactDOM",
  "react-dom/client": "ReactDOM",
  mammoth: "mammoth",
};

const globalsPlugin = {
  name: "page-globals",
  setup(build) {
    const filter = new RegExp(`^(${Object.keys(GLOBALS).map((k) => k.replace("/", "\\/")).join("|")})$`);
    build.onResolve({ filter }, (args) => ({ path: args.path, namespace: "page-global" }));
    build.onLoad({ filter: /.*/, namespace: "page-global" }, (args) => ({
      contents: `module.exports = globalThis[${JSON.stringify(GLOBALS[args.path])}];`,
      loader: "js",
    }));
  },
};

/** Bundles one entry module into a single classic script (text); PENMOOR_PAGE_MINIFY=0 leaves it unminified (profiling). */
export async function bundleScript(entry, { minify = process.env.PENMOOR_PAGE_MINIFY !== "0" } = {}) {
  const out = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    write: false,
    format: "iife",
    target: ["safari15", "chrome110"],
    minify,
    legalComments: "none",
    charset: "utf8",
    plugins: [globalsPlugin],
    logLevel: "silent",
  });
  return out.outputFiles[0].text;
}

/**
 * The page's PDF module (web/import/pdf/library/module.js) as one module script (text):
 * its own imports bundled in, the PDF library's build left to load by its
 * address beside the page.
 */
export async function bundlePdfModule({ minify = process.env.PENMOOR_PAGE_MINIFY !== "0" } = {}) {
  const out = await esbuild.build({
    entryPoints: [join(ROOT, "web/import/pdf/library/module.js")],
    bundle: true,
    write: false,
    format: "esm",
    target: ["safari15", "chrome110"],
    minify,
    legalComments: "none",
    charset: "utf8",
    plugins: [
      {
        name: "pdf-library-beside-the-page",
        setup(build) {
          build.onResolve({ filter: /^\.\/vendor\/pdfjs\// }, (args) => ({ path: args.path, external: true }));
        },
      },
    ],
    logLevel: "silent",
  });
  return out.outputFiles[0].text;
}

/** The subsystem folders of the page, in the order their styles are applied. */
export const STYLE_DIRS = [
  "web/index",
  "web/foundation",
  "web/storage",
  "web/ai",
  "web/app",
  "web/import",
  "web/write",
  "web/mindmap",
  "web/read",
  "web/knowledge",
  "web/think",
];

/** Every style sheet under `dir`, its sub-folders included, in the order of their paths. */
function stylesUnder(dir) {
  const abs = join(ROOT, dir);
  if (!existsSync(abs)) return [];
  return readdirSync(abs, { withFileTypes: true })
    .flatMap((d) => (d.isDirectory() ? stylesUnder(`${dir}/${d.name}`) : d.name.endsWith(".css") ? [`${dir}/${d.name}`] : []))
    .sort();
}

/** Every style sheet of the page, concatenated in application order. */
export function collectStyles() {
  return STYLE_DIRS.flatMap(stylesUnder)
    .map((path) => `/* ${path} */\n` + readFileSync(join(ROOT, path), "utf8"))
    .join("\n");
}
