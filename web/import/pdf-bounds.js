// How much a PDF may make the reader work, bounded by what a real document
// holds: the streams the PDF library has to unpack and read through, the
// pages, and the text runs and characters of each page and of the whole file.
// A file beyond any bound is refused as holding more than can be read here
// (the importer's "tooLarge"), early: before the PDF library opens it when its
// packed streams unpack to more than a document's page contents ever do, else
// as soon as the text read so far passes a bound.
import { importFailure, logImportDetail } from "./failures.js";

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
  /** One unpacked stream of page contents, fonts' maps or objects: a real one is a few MB at most. */
  streamBytes: 16 * 1024 * 1024,
  /** All such streams together. */
  streamsBytes: 256 * 1024 * 1024,
};

/** Deflate gives at most about this many bytes out for one byte in. */
const MAX_DEFLATE_RATIO = 1100;

const enc = (s) => Array.from(s, (c) => c.charCodeAt(0));
const STREAM = enc("stream");
const ENDSTREAM = enc("endstream");
const END = enc("end");
/** Bytes searched between two turns for the page. */
const SCAN_SLICE = 2 * 1024 * 1024;

function matchesAt(u8, at, word) {
  if (at < 0 || at + word.length > u8.length) return false;
  for (let k = 0; k < word.length; k++) if (u8[at + k] !== word[k]) return false;
  return true;
}

// Where `word` next occurs from `from` (-1: nowhere), yielding null once the
// search has gone past another slice of the file, so that the caller can give
// the page a turn. Each next place of the word's first byte is found by the
// engine's own search of the bytes (a file may hold millions of that byte).
function* seek(u8, word, from) {
  const first = word[0];
  const last = u8.length - word.length;
  let slice = from + SCAN_SLICE;
  for (let at = Math.max(0, from); at <= last; at++) {
    at = u8.indexOf(first, at);
    if (at < 0 || at > last) return -1;
    if (at >= slice) {
      yield null;
      slice = at + SCAN_SLICE;
    }
    let k = 1;
    while (k < word.length && u8[at + k] === word[k]) k++;
    if (k === word.length) return at;
  }
  return -1;
}

const latin1 = (u8, from, to) => String.fromCharCode.apply(null, u8.subarray(from, to));

const OBJ = enc("obj");

/** Where `word` last occurs wholly within u8[from, to), or -1 (the bytes' own `lastIndexOf`, without making them text). */
function lastIndexIn(u8, word, from, to) {
  for (let at = to - word.length; at >= from; at--) if (matchesAt(u8, at, word)) return at;
  return -1;
}

// Streams the PDF library never reads through for text: pictures, embedded
// files and font programs (each read, if at all, by its own decoder).
const NOT_READ_RE = /\/Subtype\s*\/(?:Image|Type1C|CIDFontType0C|OpenType)\b|\/Type\s*\/EmbeddedFile\b|\/Length[123]\b/;
const FLATE_FIRST_RE = /\/Filter\s*\[?\s*\/(?:FlateDecode|Fl)\b/;
const ANY_FILTER_RE = /\/Filter\b/;
const LENGTH_RE = /\/Length\s+(\d+)(?!\s+\d+\s+R)/;
/** How far before its keyword a stream's dictionary is looked for. */
const DICT_REACH = 4096;

/**
 * The streams of the PDF in `u8` that its reader works through, each
 * `{ start, end, deflated, filtered }` (where its data lies, whether it is
 * deflated first, whether it is packed at all), with null yielded between
 * slices of the search. Found in the file's bytes as they stand (as the PDF
 * library also recovers them when the file's table is broken): each "stream"
 * keyword, its dictionary before it, its data up to its declared length or
 * the next "endstream".
 */
function* streamsIn(u8) {
  let from = 0;
  for (;;) {
    const at = yield* seek(u8, STREAM, from);
    if (at < 0) return;
    from = at + STREAM.length;
    if (matchesAt(u8, at - END.length, END)) continue;
    let start = from;
    if (u8[start] === 0x0d) start++;
    if (u8[start] === 0x0a) start++;
    // The dictionary: from the last "obj" within reach before the keyword (or all of the reach).
    const reach = Math.max(0, at - DICT_REACH);
    const objAt = lastIndexIn(u8, OBJ, reach, at);
    const dict = latin1(u8, objAt >= 0 ? objAt : reach, at);
    const declared = LENGTH_RE.exec(dict);
    let end = declared ? start + Number(declared[1]) : -1;
    if (end < start || end > u8.length) {
      end = yield* seek(u8, ENDSTREAM, start);
      if (end < 0) end = u8.length;
    }
    from = Math.max(from, end);
    if (!NOT_READ_RE.test(dict)) yield { start, end, deflated: FLATE_FIRST_RE.test(dict), filtered: ANY_FILTER_RE.test(dict) };
  }
}

/** The streams of the PDF in `bytes` that its reader works through (see `streamsIn`). */
export function pdfStreamsOf(bytes) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return [...streamsIn(u8)].filter(Boolean);
}

const aTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// The unpacked size of deflated `data` (zlib form, as PDF writes it), read
// and dropped in pieces; counting stops past `limit`. A stream that breaks
// counts what came out before the break, as the PDF library reads it so far.
async function inflatedSize(data, limit) {
  let reader;
  try {
    reader = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
  } catch (err) {
    logImportDetail("pdf stream", err);
    return 0;
  }
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        break;
      }
    }
  } catch {
    // a broken or truncated stream: what came out is what counts
  }
  return total;
}

const canInflate = () => {
  try {
    return typeof DecompressionStream === "function" && !!new DecompressionStream("deflate");
  } catch {
    return false;
  }
};

/**
 * Refuses (`tooLarge`) a PDF whose streams unpack to more than a document's
 * page contents hold: one stream past `streamBytes`, or all of them past
 * `streamsBytes`. A stream too short to unpack past the one bound is not
 * unpacked. Where this system cannot unpack, the text bounds of the reading
 * alone hold.
 */
export async function checkPdfStreams(bytes, bounds = PDF_BOUNDS) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const inflate = canInflate();
  let total = 0;
  for (const s of streamsIn(u8)) {
    if (!s) {
      await aTurn();
      continue;
    }
    const packed = s.end - s.start;
    let size = 0;
    if (!s.filtered) size = packed;
    else if (s.deflated && inflate) {
      if (packed * MAX_DEFLATE_RATIO <= bounds.streamBytes) continue;
      size = await inflatedSize(u8.subarray(s.start, s.end), bounds.streamBytes);
    }
    total += size;
    if (size > bounds.streamBytes || total > bounds.streamsBytes) throw importFailure("tooLarge");
  }
}

/**
 * A count of the text read so far, against the bounds: `pages(count)` once
 * the file's page count is known, `page()` as each page begins, `items(list)`
 * for each piece of a page's runs as it arrives. `pages` and `items` throw
 * `tooLarge` once a bound is passed. `page()` gives the page's own count
 * (`items(list)` on it), for pages read side by side; `items` on the budget
 * counts into the page begun last.
 */
export function pdfTextBudget(bounds = PDF_BOUNDS) {
  let items = 0;
  let chars = 0;
  let last = null;
  const budget = {
    pages(count) {
      if (count > bounds.pages) throw importFailure("tooLarge");
    },
    page() {
      let pageItems = 0;
      let pageChars = 0;
      last = {
        items(list) {
          let n = 0;
          for (const it of list) n += it && typeof it.str === "string" ? it.str.length : 0;
          pageItems += list.length;
          items += list.length;
          pageChars += n;
          chars += n;
          if (pageItems > bounds.pageItems || pageChars > bounds.pageChars || items > bounds.items || chars > bounds.chars) {
            throw importFailure("tooLarge");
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
