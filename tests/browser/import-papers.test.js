// The typeset paper fixtures read by the built page's importer in Chromium
// (the PDF library and its worker from the page's own files), scored against
// their ground truth as the Node tests score them.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT, bundleScript, bundlePdfModule } from "../../scripts/bundle.mjs";
import { launchBrowser, serveApp, openPage } from "../support/browser.js";
import { PAPERS, PAPER_GOALS, scoreArticle, formatScore } from "../support/import/paper-score.js";

const PAPER_DIR = join(ROOT, "tests/fixtures/import/papers");

let b;
let srv;
before(async () => {
  const polyfill = await bundleScript(join(ROOT, "web/import/pdf/library/stream-polyfill.js"));
  const pdfModule = await bundlePdfModule();
  const harness = await bundleScript(join(ROOT, "tests/browser/import-harness.js"));
  const routes = {
    "/papers.html": {
      body:
        `<!doctype html><html><head><meta charset="utf-8"><title>papers</title></head><body>` +
        `<script>${polyfill}</script><script type="module">${pdfModule}</script><script>${harness}</script></body></html>`,
    },
  };
  for (const name of PAPERS) routes[`/fixtures/${name}.pdf`] = { type: "application/pdf", body: readFileSync(join(PAPER_DIR, `${name}.pdf`)) };
  b = await launchBrowser();
  srv = await serveApp(routes);
});
after(async () => {
  await b?.close();
  await srv?.close();
});

test("every paper read in the page reaches its goals", async () => {
  const page = await openPage(b.browser, srv.url + "/papers.html");
  await page.waitForFunction(() => window.__pdfjsLib && window.__imp);
  const articles = await page.evaluate(async (names) => {
    const out = {};
    for (const n of names) out[n] = await __imp.pdfFileToArticle(await __imp.fixture(`${n}.pdf`));
    return out;
  }, PAPERS);
  for (const name of PAPERS) {
    const truth = JSON.parse(readFileSync(join(PAPER_DIR, `${name}.truth.json`), "utf8"));
    const s = scoreArticle(articles[name], truth);
    const why = `${formatScore(name, s)}\n missed: ${s.missed.join("\n  ")}\n extra: ${s.extra.join("\n  ")}`;
    assert.ok(s.f1 >= PAPER_GOALS.f1 && s.headingRecall >= PAPER_GOALS.headingRecall && s.title, why);
    assert.deepEqual(s.furniture, [], why);
  }
  await page.context().close();
});
