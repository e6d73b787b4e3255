// A keystroke in a long document against one in an empty document, in one
// Chromium run: from keydown until the document's save is issued to the store
// and the next frame is painted. The long one has 100 sections and 200,000
// characters; the imported one is the one-page document that the import of a
// 100,000-paragraph text makes. Frame-rate limit and vsync are off, so paints
// are not rounded to frames. Prints the medians and each one's ratio to the
// empty document (target: at most 1.5).
//   node bench/write-typing.mjs [keystrokes]     (needs `make page` first)
import { serveApp } from "../tests/support/browser.js";
import { launchBenchBrowser, openWriteDoc, medianKeystroke } from "./write-keys.mjs";
import { longWriteDocument, emptyWriteDocument, importedWriteDocument } from "./page-measures.js";

const N = Number(process.argv[2]) || 200;

async function measure(browser, url, doc, sectionId) {
  const { context, page } = await openWriteDoc(browser, url, doc);
  const box = page.locator(`.wr-section[data-section="${sectionId}"] .wr-box`);
  await box.click();
  await page.keyboard.press("End");
  const median = await medianKeystroke(page, N);
  await context.close();
  return median;
}

const browser = await launchBenchBrowser();
const served = await serveApp();
try {
  const url = served.url + "/";
  const empty = await measure(browser, url, emptyWriteDocument(), "s1");
  const long = await measure(browser, url, longWriteDocument(), "s50");
  const imported = importedWriteDocument();
  const paras = imported.sections[0].text.split("</p>").length - 1;
  const fromImport = await measure(browser, url, imported, "s1");
  console.log(`keystroke to save and paint, median of ${N}:`);
  console.log(`  empty document             ${empty.toFixed(2)} ms`);
  console.log(`  100 sections, 200,000 chars ${long.toFixed(2)} ms`);
  console.log(`  ratio ${(long / empty).toFixed(2)} (target: at most 1.50)`);
  console.log(`  imported text, one section of ${paras.toLocaleString("en")} paragraphs ${fromImport.toFixed(2)} ms`);
  console.log(`  imported ratio ${(fromImport / empty).toFixed(2)} (target: at most 1.50)`);
} finally {
  await browser.close();
  await served.close();
}
