// The library stage: a PDF's pages read with the PDF library, every page's
// text runs asked for a few pages ahead so that the library's worker always
// has one to read, counted against the bounds of what a document holds as
// they arrive. Nothing is rendered.
//
//   in:  the file's bytes, the PDF library, the bounds (bounds.js)
//   out: per page, in page order, { items, styles, view }: the library's
//        text runs [{ str, transform, width, height, fontName }], the styles
//        of their fonts { [fontName]: { fontFamily, baseFont } }, the page's box
//        [x0, y0, x1, y1]; or a failure (`tooLarge` past a bound, else the
//        library's own)
import { PDF_BOUNDS, pdfTextBudget, deadlineWatch, workBoundFailure } from "./bounds.js";

/** The PDF library the page's module script loaded, or null while it is missing. */
export function pdfLibrary() {
  const lib = typeof globalThis !== "undefined" ? globalThis.__pdfjsLib : null;
  return lib && typeof lib.getDocument === "function" ? lib : null;
}

/**
 * Pages asked of the PDF library ahead of the one whose lines are being built.
 * The library's worker then always has a page to read: it never waits for the
 * page's thread to take a page and ask for the next (two messages there and
 * back per page, each waiting its turn on a busy page), and each page's text
 * may run ahead of what the page has taken by the library's own allowance.
 */
const PAGES_AHEAD = 4;

/**
 * Every page's text runs of the PDF in `bytes`, page by page, as the library
 * hands them over: an async iteration of `{ items, styles, view }`; a page is
 * let go once the next is asked for, and the document when the iteration
 * ends, however it ends. `pdfLib` is the PDF library; a failure to open
 * passes on the library's own.
 * The work is bounded (`PDF_BOUNDS`): the library fails a document that
 * makes it build or parse past its bounds or work past its time, and so
 * does this when the document's time is up (the library's work on it is
 * then ended): its time grows with the file's size and with each page read,
 * and with nothing else. The text is counted as it arrives, piece by piece.
 * Past any bound the file is refused (`tooLarge`) as soon as it passes it,
 * without reading more than the few pages asked ahead. `onProgress`, when
 * given, is called each time the library hands something over, with the
 * pages read so far.
 */
export async function* libraryPages(bytes, pdfLib, bounds = PDF_BOUNDS, onProgress = null) {
  const budget = pdfTextBudget(bounds);
  const fileBytes = bytes.length; // the library takes the bytes over
  // the library quiet but for errors: a file can make it warn of an odd object thousands of times over
  const task = pdfLib.getDocument({ data: bytes, isEvalSupported: false, verbosity: 0 });
  const watch = deadlineWatch(bounds, fileBytes, () => task.destroy().catch(() => {}));
  let taken = 0; // pages taken from the library, read
  // a step of the library's, given up when the document's time is up
  const step = async (promise) => {
    const value = await watch.guard(promise);
    if (onProgress) onProgress(taken);
    return value;
  };
  try {
    const doc = await step(task.promise);
    budget.pages(doc.numPages);
    const readPage = async (n) => {
      const page = await step(doc.getPage(n));
      return { page, ...(await pageItems(page, budget.page(), step)) };
    };
    // Pages asked for and not yet taken, in page order. A failure of one comes
    // back at its own turn; past the first failure the rest is not waited for.
    // The window opens a page wider with each page taken, so a file refused on
    // its first pages (a hostile one) is refused before others are asked for.
    const ahead = [];
    let asked = 0;
    const askAhead = () => {
      while (asked < doc.numPages && ahead.length < Math.min(PAGES_AHEAD, taken + 1)) {
        const read = readPage(++asked);
        read.catch(() => {});
        ahead.push(read);
      }
    };
    askAhead();
    while (ahead.length) {
      const { page, items, styles } = await ahead.shift();
      taken++;
      watch.page();
      if (onProgress) onProgress(taken);
      askAhead();
      yield { items, styles, view: page.view };
      page.cleanup();
    }
  } catch (err) {
    throw workBoundFailure(err) || err;
  } finally {
    watch.stop();
    await task.destroy().catch(() => {});
  }
}

// One page's text runs (and the styles of their fonts), counted piece by
// piece against the page's count (`count`, of the text budget) as the library
// hands them over, each through `step`; past a bound the rest of the page is
// not waited for.
async function pageItems(page, count, step) {
  if (typeof page.streamTextContent !== "function") {
    const { items, styles } = await step(page.getTextContent());
    count.items(items);
    return { items, styles };
  }
  const reader = page.streamTextContent().getReader();
  const items = [];
  const styles = {};
  try {
    for (;;) {
      const { done, value } = await step(reader.read());
      if (done) return { items, styles };
      count.items(value.items);
      for (const it of value.items) items.push(it);
      Object.assign(styles, value.styles);
    }
  } catch (err) {
    reader.cancel(err).catch(() => {});
    throw err;
  }
}
