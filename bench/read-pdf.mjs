// A PDF chosen in Read mode until the tidy screen is painted, against the PDF
// library's own text extraction of the same file, in one Chromium page: the
// 100-page two-column paper (2,115 paragraphs). Rounds alternate which side
// goes first; the first is a warm-up. Prints the medians, the time until the
// text is in the box, and the ratio of the medians (target: at most 1.3 ×).
// The same measurement runs in the desktop program's engine through
// bench/webkit-pages.mjs.
//   make page && node bench/read-pdf.mjs [--rounds N] [--pdf FILE]
import { readFileSync } from "node:fs";
import { join, basename } from "node:path";
import { ROOT } from "../scripts/bundle.mjs";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { pdfIntoRead, printPdfIntoRead } from "./page-measures.js";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(`--${name}`) ? args[args.indexOf(`--${name}`) + 1] : fallback);
const ROUNDS = Number(opt("rounds", 5));
const PDF = opt("pdf", join(ROOT, "bench/inputs/long-twocolumn.pdf"));
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const served = await serveApp({ "/fixtures/bench.pdf": { type: "application/pdf", body: readFileSync(PDF) } });
const launched = await launchBrowser();
try {
  const page = await openPage(launched.browser, served.url + "/", {
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: { "pm:app-mode": "read", "pm:ui-lang": "en" },
  });
  await page.waitForSelector(".rd-import-box");
  await page.waitForFunction(() => window.__pdfjsLib);
  const before = load();
  const r = await page.evaluate(
    `(async () => {
      const bytes = await (await fetch("fixtures/bench.pdf")).arrayBuffer();
      const file = new File([bytes], "bench.pdf", { type: "application/pdf" });
      return (${pdfIntoRead.toString()})(file, ${ROUNDS});
    })()`,
  );
  printPdfIntoRead(`Chromium, ${basename(PDF)}`, r, `${before} → ${load()}`);
} finally {
  await launched.close();
  await served.close();
}

