// Builds the page that the shell's test build shows in place of the
// application: the scenario below, bundled with the page modules it drives.
//   node tests/shell/page/build.mjs OUT_DIR
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { ROOT, bundleScript, bundlePdfModule, collectStyles } from "../../../scripts/bundle.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) throw new Error("usage: build.mjs OUT_DIR");
const code = await bundleScript(join(here, "scenario.js"), { minify: false });
const html = readFileSync(join(here, "index.html"), "utf8").replace(
  "<!-- SCENARIO -->",
  () => `<script>${code.replace(/<\/script/gi, "<\\/script")}</script>`,
);
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), html);

const safe = (s) => s.replace(/<\/script/gi, "<\\/script");
// A bench's page (NAME-bench.page.js, app-bench.js) first runs page-start.js,
// which reports an error of the page's scripts at once until the bench's own
// script says it runs: a bench that cannot start its page says why.
const startWatch = `<script>${safe(await bundleScript(join(here, "page-start.js"), { minify: false }))}</script>`;

// Further pages for tests that drive the application's views in the program:
// NAME.page.js becomes NAME.html, with the page's styles and the UI library
// (and the page's PDF module where the page reads PDFs as the application's
// page does).
const WITH_PDF_MODULE = new Set(["read-pdf.page.js"]);
const pdfModule =
  `<script>${await bundleScript(join(ROOT, "web/import/pdf/library/stream-polyfill.js"))}</script>` +
  `<script type="module">${await bundlePdfModule({ minify: false })}</script>\n`;
for (const file of readdirSync(here).filter((n) => n.endsWith(".page.js"))) {
  const script = await bundleScript(join(here, file), { minify: false });
  const pdf = WITH_PDF_MODULE.has(file) ? pdfModule : "";
  writeFileSync(
    join(out, file.replace(/\.page\.js$/, ".html")),
    `<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>Penmoor shell check</title>\n${file.endsWith("-bench.page.js") ? startWatch + "\n" : ""}<style>${safe(collectStyles())}</style></head>\n` +
      `<body><div id="root"></div>\n<script src="vendor/react.production.min.js"></script><script src="vendor/react-dom.production.min.js"></script>\n` +
      pdf +
      `<script>${safe(script)}</script></body></html>\n`,
  );
}

// The whole application with the page benchmarks' script run before its own
// (app-bench.js; bench/webkit-pages.mjs), so the benches measure the page a
// person uses, in the program's engine. The script goes right after the UI
// library's scripts: the page modules it brings along read the library when
// they load, and the application's own script comes later still.
const app = readFileSync(join(ROOT, "dist/index.html"), "utf8");
const bench = await bundleScript(join(here, "app-bench.js"), { minify: false });
const LIBRARY = '<script src="vendor/react-dom.production.min.js"></script>';
if (!app.includes(LIBRARY)) throw new Error("dist/index.html: no UI library script to put the bench's script after");
writeFileSync(
  join(out, "app-bench.html"),
  app
    .replace('<meta charset="utf-8">', () => `<meta charset="utf-8">\n${startWatch}`)
    .replace(LIBRARY, () => `${LIBRARY}\n<script>${safe(bench)}</script>`),
);
