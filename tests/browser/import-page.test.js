// The importers as the page runs them in Chromium: the PDF library and its
// worker from the page's own files, the Word converter, the platform's XML and
// HTML parsers and raw-deflate decompression, on the committed fixtures.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { ROOT, bundleScript, bundlePdfModule } from "../../scripts/bundle.mjs";
import { launchBrowser, serveApp, openPage } from "../support/browser.js";
import { pdfLinesToArticle, readPdfPageLines } from "../../web/import/pdf/index.js";
import { fixtureBytes } from "../support/import/fixtures.js";
import { nodePdfLib } from "../support/import/pdf-library.js";

const FIXTURES = join(ROOT, "tests/fixtures/import");
const TYPES = { pdf: "application/pdf", pptx: "application/octet-stream", docx: "application/octet-stream" };

let b;
let srv;
before(async () => {
  const polyfill = await bundleScript(join(ROOT, "web/import/pdf/library/stream-polyfill.js"));
  const pdfModule = await bundlePdfModule();
  const harness = await bundleScript(join(ROOT, "tests/browser/import-harness.js"), { minify: false });
  const page = ({ mammoth = true } = {}) => ({
    body:
      `<!doctype html><html><head><meta charset="utf-8"><title>import</title></head><body>` +
      (mammoth ? `<script src="vendor/mammoth.browser.min.js"></script>` : "") +
      `<script>${polyfill}</script><script type="module">${pdfModule}</script><script>${harness}</script></body></html>`,
  });
  const routes = {
    "/import.html": page(),
    "/import-no-word.html": page({ mammoth: false }),
    "/fixtures/cmaps/developers-reference-ja.pdf": { type: TYPES.pdf, body: readFileSync(join(FIXTURES, "cmaps/developers-reference-ja.pdf")) },
    "/fixtures/words/york-thesis.pdf": { type: TYPES.pdf, body: readFileSync(join(FIXTURES, "words/york-thesis.pdf")) },
  };
  for (const name of readdirSync(FIXTURES).filter((n) => n.includes(".") && !n.endsWith(".py"))) {
    routes[`/fixtures/${name}`] = {
      type: TYPES[name.split(".").pop()] || "application/octet-stream",
      body: readFileSync(join(FIXTURES, name)),
    };
  }
  b = await launchBrowser();
  srv = await serveApp(routes);
});
after(async () => {
  await b?.close();
  await srv?.close();
});

/** The harness page, once the PDF library's module has run. Requests and console lines are recorded. */
async function openHarness(path = "/import.html", options = {}) {
  const requests = [];
  const consoleLines = [];
  const page = await openPage(b.browser, srv.url + path, {
    ...options,
    initScripts: options.initScripts || [],
  });
  page.on("request", (r) => requests.push(new URL(r.url()).pathname));
  page.on("console", (m) => consoleLines.push(m.text()));
  await page.waitForFunction(() => window.__pdfjsLib && window.__imp);
  page.requests = requests;
  page.consoleLines = consoleLines;
  return page;
}

const plainText = (page, name, as = name, type = "") =>
  page.evaluate(async ([n, a, t]) => __imp.fileToPlainText(await __imp.fixture(n, a, t)), [name, as, type]);
const failure = (page, name, as = name) =>
  page.evaluate(async ([n, a]) => {
    try {
      await __imp.fileToPlainText(await __imp.fixture(n, a));
      return "no failure";
    } catch (e) {
      return e.message;
    }
  }, [name, as]);

test("the built page loads the PDF library from its own files, its worker beside it", async () => {
  const page = await openPage(b.browser, srv.url + "/");
  const workers = [];
  page.on("worker", (w) => workers.push(new URL(w.url()).pathname));
  await page.waitForFunction(() => window.__pdfjsLib);
  const pages = await page.evaluate(async (bytes) => {
    const doc = await window.__pdfjsLib.getDocument({ data: new Uint8Array(bytes) }).promise;
    return doc.numPages;
  }, [...fixtureBytes("paper.pdf")]);
  assert.equal(pages, 4);
  assert.deepEqual(workers, ["/vendor/pdfjs/pdf.worker.min.mjs"]);
  assert.equal(await page.evaluate(() => Object.isFrozen(window.__pdfjsLib)), true);
  await page.context().close();
});

test("PDF articles in the page match those read under Node, through the worker", async () => {
  const page = await openHarness();
  const workers = [];
  page.on("worker", (w) => workers.push(new URL(w.url()).pathname));
  const pdfLib = await nodePdfLib();
  // (york-thesis: the page's build of the library's worker has the correction the Node build has.)
  for (const name of ["paper.pdf", "chinese.pdf", "judgment.pdf", "cmaps/developers-reference-ja.pdf", "words/york-thesis.pdf"]) {
    const inPage = await page.evaluate(async (n) => __imp.pdfFileToArticle(await __imp.fixture(n)), name);
    const inNode = pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));
    assert.deepEqual(inPage, inNode, name);
    if (name === "words/york-thesis.pdf") assert.ok(inPage.paras.some((p) => p.startsWith("This document specifies completely")), inPage.paras.join("\n"));
  }
  assert.ok(workers.includes("/vendor/pdfjs/pdf.worker.min.mjs"));
  assert.ok(!page.consoleLines.some((l) => /fake worker/i.test(l)), page.consoleLines.join("\n"));
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("every kind of file to plain text in the page", async () => {
  const page = await openHarness();
  assert.match(await plainText(page, "paper.pdf", "Paper.PDF"), /^The Written Record and the Appeal\n\nMira Castell\n\n/);
  const chinese = await plainText(page, "chinese.pdf");
  assert.match(chinese, /^电子证据的审查与裁判说理\n\n摘 要\n\n近年来/);
  assert.match(chinese, /\n\n注释\n\n①参见最高人民法院/);
  const report = await plainText(page, "report.docx");
  assert.ok(report.startsWith("Quarterly Review of the Records Office\n\nSummary\n\nThe office handled"), report);
  assert.ok(report.includes("\n\n第一条 Requests are answered in the order received.\n\n"));
  assert.ok(report.endsWith("Notes\n\n[1] Counted from the request log, not from the invoices.\n\n[2] The endnote gives the courts' names."));
  assert.match(await plainText(page, "slides-reordered.pptx"), /^Slide 1\nWhat we found\n/);
  for (const name of ["utf8-bom.txt", "utf16le-bom.txt", "utf16be-bom.txt", "utf16le.txt", "gbk.txt"])
    assert.match(await plainText(page, name), /^电子证据的审查\n\n近年来，电子证据/, name);
  assert.equal(await plainText(page, "notes.md"), "# Reading list\n\n- Castell 2019\n- Hale and Roux\n  (family courts)");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("HTML from a file is parsed inertly: its scripts do not run and nothing loads", async () => {
  const page = await openHarness();
  const text = await plainText(page, "page.html", "Notice.HTM");
  assert.equal(text, "Opening hours\n\nThe office opens at nine.\n\nIt closes at five,\n\nexcept on Fridays.\n\nSaturday: closed\n\nSunday: closed");
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.ok(!page.requests.some((p) => p.endsWith("missing.png")));
  const handler = await page.evaluate(() => {
    const t = __imp.htmlToText('<p>a</p><img src=x onerror="window.__ran=1"><svg onload="window.__ran=2"></svg>');
    return t;
  });
  await page.waitForTimeout(200);
  assert.equal(handler, "a");
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  await page.context().close();
});

test("refusals reach the page in the interface language", async () => {
  const page = await openHarness();
  assert.equal(await failure(page, "scan.pdf"), "there is no text in it — it may be a scanned image.");
  await page.evaluate(() => __imp.setLang("zh"));
  assert.equal(await failure(page, "scan.pdf"), "里面没有文字 —— 可能是扫描件。");
  assert.equal(await failure(page, "report.docx", "report.doc"), "老格式的 Office 文件读不了，另存成 .docx / .pptx 再放。");
  const cut = await page.evaluate(async () => {
    const f = await __imp.fixture("slides.pptx");
    try {
      await __imp.pptxToText(new File([(await f.arrayBuffer()).slice(0, 3000)], "cut.pptx"));
    } catch (e) {
      return e.message;
    }
  });
  assert.equal(cut, "文件损坏了。");
  await page.context().close();
});

test("without raw-deflate decompression, Word falls back to the converter and PowerPoint is refused", async () => {
  const noDeflate = () => {
    const Native = window.DecompressionStream;
    window.DecompressionStream = class extends Native {
      constructor(format) {
        if (format === "deflate-raw") throw new TypeError("unsupported");
        super(format);
      }
    };
  };
  const page = await openHarness("/import.html", { initScripts: [noDeflate] });
  const raw = await plainText(page, "report.docx");
  assert.match(raw, /^Quarterly Review of the Records Office\n\nSummary\n\n/); // mammoth's raw text
  assert.ok(!raw.includes("第一条")); // list labels are the own reader's
  assert.equal(await failure(page, "slides.pptx"), "this computer’s system is too old to read PowerPoint files here.");
  await page.context().close();

  const bare = await openHarness("/import-no-word.html", { initScripts: [noDeflate] });
  assert.equal(await failure(bare, "report.docx"), "Word document support did not load correctly.");
  await bare.context().close();
});

test("a web view whose streams cannot be iterated still reads PDFs, through the polyfill", async () => {
  const strip = () => {
    delete ReadableStream.prototype.values;
    delete ReadableStream.prototype[Symbol.asyncIterator];
  };
  const page = await openHarness("/import.html", { initScripts: [strip] });
  const patched = await page.evaluate(() => !/\[native code\]/.test(String(ReadableStream.prototype[Symbol.asyncIterator])));
  assert.equal(patched, true);
  assert.match(await plainText(page, "paper.pdf"), /^The Written Record and the Appeal/);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
