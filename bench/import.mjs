// Import speed, measured in Chromium on the built page's libraries:
//   - two PDFs of 100+ pages, a one-column paper and a two-column paper: the
//     whole article import against the PDF library's own text extraction of
//     the same file (the floor); target at most 1.05 ×;
//   - a large .docx: the program's own Word reader against the Word
//     converter's raw-text extraction of the same file; target: faster.
//
//   make build && node bench/import.mjs [--pdf FILE] [--pdf2 FILE] [--docx FILE] [--rounds N]
//
// Without files it makes them once under test-output/bench/: the .docx here in
// JavaScript (bench/docx-maker.mjs); the one-column PDF with groff and
// ghostscript or, where they are missing, from the copy in bench/inputs/ that
// the same code made; the two-column one with LaTeX through the paper
// fixtures' make-papers.py or, without LaTeX and the IEEE class, from the
// copy in bench/inputs/ that script made. Not part of `make test`.
import { existsSync, mkdirSync, writeFileSync, readFileSync, copyFileSync } from "node:fs";
import { join, basename } from "node:path";
import { execFileSync } from "node:child_process";
import { ROOT, bundleScript, bundlePdfModule } from "../scripts/bundle.mjs";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { largeReportDocx } from "./docx-maker.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 ? args[at + 1] : fallback;
};
const OUT = join(ROOT, "test-output", "bench");
const ROUNDS = Number(opt("rounds", 7));

// ---- inputs --------------------------------------------------------------------------

const SENTENCES = [
  "Appellate judges read the record; they do not hear the witnesses.",
  "Everything that reaches them has passed through a transcript, a summary, or the memory of counsel.",
  "A transcript preserves the words but not the pauses, and a summary preserves the gist but not the words.",
  "Silent reliance is the most common of the three and the most exposed on appeal.",
  "The effect we measure is narrow: it concerns findings of fact that depend on testimony.",
  "An appellate court that cannot see the basis of a finding is more willing to substitute its own view.",
  "Two readers coded each judgment independently, and a third decided where they disagreed.",
];
const paragraph = (seed, n = 6) => Array.from({ length: n }, (_, i) => SENTENCES[(seed * 3 + i) % SENTENCES.length]).join(" ");

function makeLongPdf(path) {
  let ms = ".ds LH Journal of Record Studies\n.ds RH Vol. 12\n.ds CF - % -\n.TL\nThe Written Record, at Length\n.AU\nMira Castell\n";
  let note = 0;
  for (let s = 1; s <= 120; s++) {
    ms += `.NH 1\nPart ${s} of the study\n.sp .4v\n`;
    for (let p = 0; p < 6; p++) {
      ms += `.PP\n${paragraph(s * 7 + p)}`;
      if (p % 2 === 0) ms += `\\**\n.FS\nNote ${++note}: the figures for part ${s}, paragraph ${p + 1}, are in table ${s}.${p}.\n.FE\n`;
      else ms += "\n";
    }
    ms += `.NH 2\nWhat part ${s} adds\n.sp .4v\n.PP\n${paragraph(s, 4)}\n`;
  }
  ms += ".SH\nReferences\n.sp .4v\n";
  for (let r = 0; r < 80; r++) ms += `.XP\nAuthor ${r}, A. (${1990 + (r % 30)}). A title of work number ${r}. Journal of Things, ${r % 12}, ${r * 3}-${r * 3 + 20}.\n`;
  const src = join(OUT, "long-paper.ms");
  writeFileSync(src, ms);
  const ps = execFileSync("groff", ["-ms", "-Tps", src], { maxBuffer: 1 << 28 });
  writeFileSync(join(OUT, "long-paper.ps"), ps);
  execFileSync("ps2pdf", [join(OUT, "long-paper.ps"), path]);
}

function makeLargeDocx(path) {
  writeFileSync(path, largeReportDocx((n) => paragraph(n)));
}

/** Whether a program is on the PATH. */
function has(program) {
  try {
    execFileSync("sh", ["-c", `command -v ${program}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** Whether LaTeX can typeset the IEEE class here (the paper generator would otherwise try to install TeX Live). */
function hasIeeeLatex() {
  if (!has("pdflatex") || !has("kpsewhich")) return false;
  try {
    return execFileSync("kpsewhich", ["IEEEtran.cls"], { encoding: "utf8" }).trim() !== "";
  } catch {
    return false;
  }
}

/**
 * A two-column IEEE paper of 100 pages, typeset by LaTeX through the paper
 * fixtures' generator; without LaTeX, the copy that generator made
 * (`make-papers.py --long bench/inputs/long-twocolumn.pdf`).
 */
function makeTwoColumnPdf(path) {
  execFileSync("python3", [join(ROOT, "tests/fixtures/import/papers/make-papers.py"), "--long", path], { stdio: "inherit" });
}

/**
 * Makes an input with `make` when `usable` says the tools are there, else (or
 * when making it fails all the same: a tool present without its macros, its
 * class or its fonts) copies the bundled one that the same code made.
 */
function makeOrCopy(path, usable, make, bundled) {
  if (usable) {
    try {
      make(path);
      if (existsSync(path)) return;
    } catch (err) {
      console.log(`  (could not make ${basename(path)} here: ${String(err.message).split("\n")[0]}; using the bundled copy)`);
    }
  }
  copyFileSync(join(ROOT, "bench/inputs", bundled), path);
}

function inputs() {
  mkdirSync(OUT, { recursive: true });
  let pdf = opt("pdf");
  let pdf2 = opt("pdf2");
  let docx = opt("docx");
  if (!pdf) {
    pdf = join(OUT, "long-paper.pdf");
    // groff and ghostscript make it afresh; without them, the copy made by
    // the same code and kept beside this script.
    if (!existsSync(pdf)) makeOrCopy(pdf, has("groff") && has("ps2pdf"), makeLongPdf, "long-paper.pdf");
  }
  if (!pdf2) {
    pdf2 = join(OUT, "long-twocolumn.pdf");
    if (!existsSync(pdf2)) makeOrCopy(pdf2, has("python3") && hasIeeeLatex(), makeTwoColumnPdf, "long-twocolumn.pdf");
  }
  if (!docx) {
    docx = join(OUT, "large-report.docx");
    if (!existsSync(docx)) makeLargeDocx(docx);
  }
  return { pdfs: [pdf, pdf2], docx };
}

// ---- measuring -----------------------------------------------------------------------

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  if (!existsSync(join(ROOT, "dist/index.html"))) throw new Error("dist/ is not built: run `make build` first");
  const { pdfs, docx } = inputs();
  const polyfill = await bundleScript(join(ROOT, "web/import/pdf/library/stream-polyfill.js"));
  const pdfModule = await bundlePdfModule();
  const harness = await bundleScript(join(ROOT, "tests/browser/import-harness.js"));
  const srv = await serveApp({
    "/bench.html": {
      body:
        `<!doctype html><meta charset="utf-8"><script src="vendor/mammoth.browser.min.js"></script>` +
        `<script>${polyfill}</script><script type="module">${pdfModule}</script><script>${harness}</script>`,
    },
    "/fixtures/bench.pdf": { type: "application/pdf", body: readFileSync(pdfs[0]) },
    "/fixtures/bench2.pdf": { type: "application/pdf", body: readFileSync(pdfs[1]) },
    "/fixtures/bench.docx": { type: "application/octet-stream", body: readFileSync(docx) },
  });
  const b = await launchBrowser();
  try {
    const page = await openPage(b.browser, srv.url + "/bench.html");
    await page.waitForFunction(() => window.__pdfjsLib && window.__imp);
    const result = await page.evaluate(async (rounds) => {
      const pdfFiles = [await __imp.fixture("bench.pdf"), await __imp.fixture("bench2.pdf")];
      const docxFile = await __imp.fixture("bench.docx");
      const time = async (fn) => {
        const t0 = performance.now();
        await fn();
        return performance.now() - t0;
      };
      const extractText = async (pdfFile) => {
        const task = __pdfjsLib.getDocument({ data: new Uint8Array(await pdfFile.arrayBuffer()) });
        const doc = await task.promise;
        for (let n = 1; n <= doc.numPages; n++) await (await doc.getPage(n)).getTextContent();
        await task.destroy();
        return doc.numPages;
      };
      const importArticle = (pdfFile) => __imp.pdfFileToArticle(pdfFile);
      const ownWord = async () => __imp.docxToArticle(new Uint8Array(await docxFile.arrayBuffer()));
      const mammothText = async () => mammoth.extractRawText({ arrayBuffer: await docxFile.arrayBuffer() });

      const pdfResults = [];
      for (const pdfFile of pdfFiles) {
        const pages = await extractText(pdfFile); // warm-up of both sides
        const article = await importArticle(pdfFile);
        const t = { floor: [], article: [] };
        for (let r = 0; r < rounds; r++) {
          // Alternate the order so neither side always runs on a warmer engine.
          if (r % 2) {
            t.article.push(await time(() => importArticle(pdfFile)));
            t.floor.push(await time(() => extractText(pdfFile)));
          } else {
            t.floor.push(await time(() => extractText(pdfFile)));
            t.article.push(await time(() => importArticle(pdfFile)));
          }
        }
        pdfResults.push({ pages, paras: article.paras.length, t });
      }
      const words = (await ownWord()).paras.length;
      await mammothText();
      const t = { own: [], mammoth: [] };
      for (let r = 0; r < rounds; r++) {
        if (r % 2) {
          t.mammoth.push(await time(mammothText));
          t.own.push(await time(ownWord));
        } else {
          t.own.push(await time(ownWord));
          t.mammoth.push(await time(mammothText));
        }
      }
      return { pdfResults, words, t };
    }, ROUNDS);
    result.pdfResults.forEach((r, k) => {
      const floor = median(r.t.floor);
      const article = median(r.t.article);
      const ratio = article / floor;
      console.log(`PDF  ${basename(pdfs[k])}: ${r.pages} pages, ${r.paras} paragraphs`);
      console.log(`  PDF library's text extraction (floor) ${floor.toFixed(0)} ms`);
      console.log(`  whole article import                  ${article.toFixed(0)} ms`);
      console.log(`  ratio ${ratio.toFixed(3)} × (target ≤ 1.05) ${ratio <= 1.05 ? "ok" : "OVER"}`);
    });
    const m = Object.fromEntries(Object.entries(result.t).map(([k, v]) => [k, median(v)]));
    const docxRatio = m.own / m.mammoth;
    console.log(`DOCX ${basename(docx)}: ${result.words} paragraphs`);
    console.log(`  Word converter's raw text (floor)     ${m.mammoth.toFixed(0)} ms`);
    console.log(`  own Word reader                       ${m.own.toFixed(0)} ms`);
    console.log(`  ratio ${docxRatio.toFixed(3)} × (target < 1) ${docxRatio < 1 ? "ok" : "OVER"}`);
    await page.context().close();
  } finally {
    await b.close();
    await srv.close();
  }
}

await main();
