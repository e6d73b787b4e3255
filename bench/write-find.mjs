// A keystroke in the long document while a find query stands that matches
// 1,000 times, against the same keystroke with no query, in one Chromium run:
// from keydown until the document's save is issued to the store and the next
// frame is painted (the matches are collected again and repainted on every
// change). The document has 100 sections and 200,000 characters. Frame-rate
// limit and vsync are off. Prints both medians and their ratio (target: at most 1.5).
//   node bench/write-find.mjs [keystrokes]     (needs `make page` first)
import { serveApp } from "../tests/support/browser.js";
import { launchBenchBrowser, openWriteDoc, medianKeystroke } from "./write-keys.mjs";
import { longWriteDocument, FIND_QUERY } from "./page-measures.js";

const N = Number(process.argv[2]) || 200;
const QUERY = FIND_QUERY;

async function measure(browser, url, doc, withQuery) {
  const { context, page } = await openWriteDoc(browser, url, doc);
  const box = page.locator('.wr-section[data-section="s50"] .wr-box');
  if (withQuery) {
    await page.keyboard.press("Control+f");
    await page.locator(".wr-find-field").fill(QUERY);
    await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 1000");
  }
  await box.click();
  await page.keyboard.press("End");
  const median = await medianKeystroke(page, N);
  if (withQuery) {
    const count = await page.locator(".wr-find-count").innerText();
    if (!count.endsWith("/ 1000")) throw new Error("the query no longer stands: " + count);
  }
  await context.close();
  return median;
}

const browser = await launchBenchBrowser();
const served = await serveApp();
try {
  const url = served.url + "/";
  const doc = longWriteDocument({ marked: true });
  const plain = await measure(browser, url, doc, false);
  const found = await measure(browser, url, doc, true);
  console.log(`keystroke to save and paint in 100 sections, 200,000 characters, median of ${N}:`);
  console.log(`  no query                          ${plain.toFixed(2)} ms`);
  console.log(`  "${QUERY}" standing, 1,000 matches    ${found.toFixed(2)} ms`);
  console.log(`  ratio ${(found / plain).toFixed(2)} (target: at most 1.50)`);
} finally {
  await browser.close();
  await served.close();
}
