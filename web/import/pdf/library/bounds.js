// How much a PDF may make the reader work, bounded by what a real document
// holds: what the PDF library builds and parses for it, the time it may
// take, the pages, and the text runs and characters of each page and of the
// whole file. A file beyond any bound is
// refused as holding more than can be read here (the importer's "tooLarge")
// as soon as it passes the bound. A refusal carries what was counted until
// then (`counted`).
//
// What the library builds and parses is counted inside it, where it is done
// (its build-time correction, scripts/pdf-library-fix.mjs, with these
// bounds): a count of this side's own over the file's bytes could only guess
// at it. The time is watched on both sides: inside the library, which may
// run on the reader's own thread (in Node, or where no worker of its own can
// start), and here, which can end a library that holds its worker.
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
   * One stream as the library unpacks it or parses it (page contents, forms,
   * glyph procedures, fonts' maps, packed objects, a predictor's row): a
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
   * A document's work grows with what it is: each bound below (but what the
   * library keeps) is a figure for opening it and reading its first pages,
   * and as much again for each page read (`…PerPage`) and for each byte of
   * the file (`…PerFileByte`). A long real manual thus reads, while a small
   * file that asks for much is refused early.
   *
   * Every byte the library's filters unpack, once, as it is made: a real
   * document's pages unpack to some tens of KB each, a whole CJK font to
   * 16-25 MB.
   */
  streamsBytes: 128 * 1024 * 1024,
  streamsBytesPerPage: 512 * 1024,
  streamsBytesPerFileByte: 8,
  /**
   * Every byte the library parses, each time it parses it: operators (page
   * contents, forms each time one is drawn, glyph procedures, patterns,
   * annotations' appearances), fonts' programs and maps. About what the
   * slowest operators parse in some seconds on a quiet machine; a real
   * document's pages parse some tens of KB each, and its file unpacks to
   * several times its size.
   */
  parseBytes: 32 * 1024 * 1024,
  parseBytesPerPage: 256 * 1024,
  parseBytesPerFileByte: 4,
  /**
   * What the library keeps for the whole document, however long it is (with
   * its fonts): their programs as unpacked, the operator lists of Type3
   * fonts' glyphs (`opBytes` for each operator read into one: up to some 200
   * bytes each, for the shortest), the codes its CMaps map (`mapEntryBytes`
   * each, in two maps) and the widths its CID fonts give (`widthEntryBytes`
   * each).
   */
  keptBytes: 192 * 1024 * 1024,
  opBytes: 200,
  mapEntryBytes: 128,
  widthEntryBytes: 16,
  /** Codes one CMap maps: a two-byte code space has 65,536; the library's own maps hold some 30,000. */
  mapEntries: 1 << 18,
  /** Widths one CID font gives (W and W2 each): a font has at most 65,536 glyphs. */
  widthEntries: 1 << 17,
  /**
   * How long the library may work on one document: `timeMs` to open it and
   * read its first pages, then `pageMs` more for each page read and `mbMs`
   * for each MB of the file. Nothing else the document does puts its end
   * off.
   */
  timeMs: 8000,
  pageMs: 500,
  mbMs: 1000,
};

/**
 * How the library's failure begins when a document passes a bound of the
 * work it may make the library do (followed by what was counted, as JSON);
 * the build-time correction makes it.
 */
export const PDF_WORK_MARK = "Penmoor: the document passes a bound of the library's work: ";

const tooLarge = (counted) => Object.assign(importFailure("tooLarge"), { counted });

/**
 * The importer's `tooLarge` for a failure of the PDF library that is one of
 * its bounds on a document's work (`counted`: `unpacked`, the bytes made,
 * `parsed`, the bytes parsed, `single`, the count of the one stream or map
 * that passed its own bound, `ms` and `pages`, the time taken and the pages
 * read); null for any other failure.
 */
export function workBoundFailure(err) {
  const message = err && typeof err.message === "string" ? err.message : "";
  if (!message.startsWith(PDF_WORK_MARK)) return null;
  let counted = {};
  try {
    counted = JSON.parse(message.slice(PDF_WORK_MARK.length)) || {};
  } catch {
    // what was counted did not come through whole: the refusal stands
  }
  return tooLarge(counted);
}

/** How long the library may work on a document of `fileBytes` bytes once `pages` of its pages are read (`PDF_BOUNDS`). */
export function pdfTimeAllowed(bounds, fileBytes, pages) {
  return bounds.timeMs + bounds.pageMs * pages + (bounds.mbMs * (Number(fileBytes) || 0)) / (1024 * 1024);
}

/**
 * A deadline on the library's work on one document of `fileBytes` bytes:
 * `guard(promise)` gives the promise's outcome; `page()` says a page was
 * read, which puts the end off by a page's time. Past the end every guarded
 * promise still waited on (and any guarded later) rejects with `tooLarge`
 * (its `counted`: `ms` and `pages`) and `onLate` runs (to end the library's
 * work). Nothing else puts the end off: a promise's answer is checked
 * against it as it comes, so the deadline holds where the library runs on
 * this very thread and holds it for long stretches. `stop()` ends the watch.
 */
export function deadlineWatch(bounds, fileBytes, onLate) {
  const start = Date.now();
  let pages = 0;
  let timer = null;
  let failure = null;
  const waiting = new Set();
  const end = () => start + pdfTimeAllowed(bounds, fileBytes, pages);
  const late = () => {
    if (failure) return failure;
    clearTimeout(timer);
    timer = null;
    failure = tooLarge({ ms: Date.now() - start, pages });
    for (const reject of waiting) reject(failure);
    waiting.clear();
    onLate();
    return failure;
  };
  const arm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => (Date.now() >= end() ? late() : arm()), Math.max(0, end() - Date.now()));
  };
  arm();
  return {
    guard(promise) {
      if (failure || Date.now() > end()) return Promise.reject(late());
      return new Promise((resolve, reject) => {
        waiting.add(reject);
        promise.then(
          (value) => {
            waiting.delete(reject);
            if (failure || Date.now() > end()) reject(late());
            else resolve(value);
          },
          (err) => {
            waiting.delete(reject);
            reject(err);
          },
        );
      });
    },
    page() {
      pages++;
      if (!failure) arm();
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
