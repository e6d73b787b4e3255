// How much a PDF may make the reader work, bounded by what a real document
// holds: the bytes the PDF library unpacks for it, the time the library may
// go without handing anything over, the pages, and the text runs and
// characters of each page and of the whole file. A file beyond any bound is
// refused as holding more than can be read here (the importer's "tooLarge")
// as soon as it passes the bound. A refusal carries what was counted until
// then (`counted`).
//
// The bytes are counted inside the library, where they are made (its
// build-time correction, scripts/pdf-library-fix.mjs, with these bounds): a
// count of this side's own over the file's bytes could only guess what the
// library unpacks.
import { importFailure } from "../../shared/index.js";

export const PDF_BOUNDS = {
  /** The longest books run to a few thousand pages. */
  pages: 5000,
  /** A dense page set one run per glyph gives some thousands of runs. */
  pageItems: 20_000,
  /** A page of 4-point type holds some tens of thousands of characters. */
  pageChars: 100_000,
  /** Text runs and characters of the whole file: a few thousand full pages. */
  items: 1_000_000,
  chars: 20_000_000,
  /**
   * One stream as the library unpacks it (page contents, forms, fonts' maps,
   * packed objects, a predictor's row), or page contents stored unpacked: a
   * real one is a few MB at most.
   */
  streamBytes: 16 * 1024 * 1024,
  /**
   * One unpacked stream whose dictionary makes it a font's program, which the
   * library parses as a font and never reads as operators: a whole CJK font
   * embedded rather than the subset a page uses runs to 16-25 MB.
   */
  fontProgramBytes: 48 * 1024 * 1024,
  /**
   * All the bytes the library unpacks for one document and the page contents
   * its pages' text is read from (each time a page is read), together: a
   * real document's pages make some tens of KB each, a whole CJK font 16-25
   * MB; what is counted may be held at once (a page's contents unpacked side
   * by side), beside the reader's own memory.
   */
  streamsBytes: 192 * 1024 * 1024,
  /**
   * How long the library may work on a document without handing anything
   * over (the document opened, a piece of a page's text): a real page, its
   * fonts parsed, takes a second or two on a busy machine.
   */
  stallMs: 15_000,
};

/**
 * How the library's failure begins when a document's streams pass their
 * bounds (followed by the bytes counted); the build-time correction makes it.
 */
export const PDF_WORK_MARK = "Penmoor: the document's streams unpack past their bound: ";

const tooLarge = (counted) => Object.assign(importFailure("tooLarge"), { counted });

/**
 * The importer's `tooLarge` for a failure of the PDF library that is its
 * bound on the bytes a document unpacks (`counted.unpacked`: the bytes
 * counted); null for any other failure.
 */
export function workBoundFailure(err) {
  const message = err && typeof err.message === "string" ? err.message : "";
  if (!message.startsWith(PDF_WORK_MARK)) return null;
  return tooLarge({ unpacked: Number(message.slice(PDF_WORK_MARK.length)) || 0 });
}

/**
 * A watch over the library's work on one document: `guard(promise)` gives
 * the promise's outcome, its answer counting as progress; when the library
 * goes `ms` without answering, every guarded promise still waited on (and
 * any guarded later) rejects with `tooLarge` (its `counted.stalledMs` the
 * time) and `onStall` runs (to end the library's work). `stop()` ends the
 * watch.
 */
export function stallWatch(ms, onStall) {
  let timer = null;
  let failure = null;
  const waiting = new Set();
  const arm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      failure = tooLarge({ stalledMs: ms });
      for (const reject of waiting) reject(failure);
      waiting.clear();
      onStall();
    }, ms);
  };
  arm();
  return {
    guard(promise) {
      if (failure) return Promise.reject(failure);
      return new Promise((resolve, reject) => {
        waiting.add(reject);
        promise.then(
          (value) => {
            waiting.delete(reject);
            if (timer) arm();
            resolve(value);
          },
          (err) => {
            waiting.delete(reject);
            reject(err);
          },
        );
      });
    },
    stop() {
      clearTimeout(timer);
      timer = null;
      waiting.clear();
    },
  };
}

/**
 * A count of the text read so far, against the bounds: `pages(count)` once
 * the file's page count is known, `page()` as each page begins, `items(list)`
 * for each piece of a page's runs as it arrives. `pages` and `items` throw
 * `tooLarge` once a bound is passed, carrying `counted`: `{ pages, items,
 * chars }` (pages begun, runs and characters taken). `page()` gives the
 * page's own count (`items(list)` on it), for pages read side by side;
 * `items` on the budget counts into the page begun last.
 */
export function pdfTextBudget(bounds = PDF_BOUNDS) {
  const counted = { pages: 0, items: 0, chars: 0 };
  let last = null;
  const budget = {
    counted,
    pages(count) {
      if (count > bounds.pages) throw tooLarge(counted);
    },
    page() {
      let pageItems = 0;
      let pageChars = 0;
      counted.pages++;
      last = {
        items(list) {
          let n = 0;
          for (const it of list) n += it && typeof it.str === "string" ? it.str.length : 0;
          pageItems += list.length;
          counted.items += list.length;
          pageChars += n;
          counted.chars += n;
          if (pageItems > bounds.pageItems || pageChars > bounds.pageChars || counted.items > bounds.items || counted.chars > bounds.chars) {
            throw tooLarge(counted);
          }
        },
      };
      return last;
    },
    items(list) {
      (last || budget.page()).items(list);
    },
  };
  return budget;
}
