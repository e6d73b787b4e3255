// A long plain text pasted into Write's empty one-page document, against the
// same paste into a bare editable element on the same page (the floor), in
// one Chromium run: from the Ctrl+V keydown until the text shows, the
// document's save is issued (Write) and the next frame is painted. Rounds
// alternate which side goes first. Prints the medians, the median and
// minimum of the rounds' ratios, the longest the page's thread was held
// during a paste, and the saves each paste made. `webkit-pages.mjs --only
// paste` measures the same in the program's engine.
//   node bench/write-paste.mjs [--rounds N] [--paste-paras N]   (needs `make page` first)
import { serveApp } from "../tests/support/browser.js";
import { launchBenchBrowser, openWriteDoc } from "./write-keys.mjs";
import { emptyWriteDocument, pasteArticle, bareEditable, measurePaste, median, PASTE_END } from "./page-measures.js";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(`--${name}`) ? Number(args[args.indexOf(`--${name}`) + 1]) : fallback);
const ROUNDS = opt("rounds", 3);
const PARAS = opt("paste-paras", 1650);
const text = pasteArticle(PARAS);

/** One paste into a fresh page: into Write's box, or into a bare editable element (`bare`). */
async function paste(browser, url, bare) {
  const { context, page } = await openWriteDoc(browser, url, emptyWriteDocument());
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(url).origin });
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.evaluate(`(${bareEditable})()`);
  const setup = `(() => {
    const target = ${bare} ? document.querySelector(".bench-bare") : document.querySelector(".wr-section .wr-box");
    if (!${bare}) document.querySelector(".bench-bare").remove();
    target.focus();
    window.__paste = (${measurePaste})(target, { write: ${!bare}, end: ${JSON.stringify(PASTE_END)} });
  })()`;
  await page.evaluate(setup);
  await page.keyboard.press("Control+V");
  const got = await page.evaluate(() => window.__paste);
  await context.close();
  return got;
}

const browser = await launchBenchBrowser();
const served = await serveApp();
try {
  const url = served.url + "/";
  const rows = [];
  for (let r = 0; r < ROUNDS; r++) {
    const got = {};
    for (const side of r % 2 ? ["write", "bare"] : ["bare", "write"]) got[side] = await paste(browser, url, side === "bare");
    rows.push(got);
    console.log(`  round ${r + 1}: Write ${got.write.ms.toFixed(0)} ms (held ${got.write.hold.toFixed(0)} ms, ${got.write.saves} saves), bare ${got.bare.ms.toFixed(0)} ms (held ${got.bare.hold.toFixed(0)} ms)`);
  }
  const ratios = rows.map((g) => g.write.ms / g.bare.ms);
  console.log(`a plain text of ${PARAS.toLocaleString("en")} paragraphs (${(text.length / 1000).toFixed(0)}K characters) pasted, ${ROUNDS} rounds (Chromium):`);
  console.log(`  into Write's empty document ${median(rows.map((g) => g.write.ms)).toFixed(0)} ms, into a bare editable element (floor) ${median(rows.map((g) => g.bare.ms)).toFixed(0)} ms`);
  console.log(`  ratio ${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}; target: at most 1.5)`);
  console.log(`  the page's thread held at most ${Math.max(...rows.map((g) => g.write.hold)).toFixed(0)} ms (the bare element: ${Math.max(...rows.map((g) => g.bare.hold)).toFixed(0)} ms); saves per paste: ${rows.map((g) => g.write.saves).join(", ")}`);
} finally {
  await browser.close();
  await served.close();
}
