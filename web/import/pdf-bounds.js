// How much a PDF may make the reader work, bounded by what a real document
// holds: the streams the PDF library has to unpack and read through, the
// pages, and the text runs and characters of each page and of the whole file.
// A file beyond any bound is refused as holding more than can be read here
// (the importer's "tooLarge"), early: before the PDF library opens it when its
// packed streams unpack to more than a document's page contents ever do, else
// as soon as the text read so far passes a bound. A refusal carries what was
// counted until then (`counted`).
import { importFailure } from "./shared/index.js";
import { streamsIn, objectTable, dataEnd, endstreamsIn, decodedObjects, namedObjects, boundedValue } from "./pdf-objects.js";
import { filterSteps, unpackedSize, unpackedBytes } from "./pdf-unpack.js";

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
  /**
   * One unpacked stream named only as a font's program, which the library
   * parses as a font and never reads as operators: a whole CJK font embedded
   * rather than the subset a page uses runs to 16-25 MB.
   */
  fontProgramBytes: 48 * 1024 * 1024,
  /** All such streams together. */
  streamsBytes: 256 * 1024 * 1024,
};

const tooLarge = (counted) => Object.assign(importFailure("tooLarge"), { counted });

/** Cells of the decoding tables a stream's Flate data builds for one byte of it, past which it is no real one. */
const TABLE_WORK_PER_BYTE = 64;
/** Bytes the filters may take in, all streams together, for each byte of the file (a real file's are read once). */
const READ_PER_BYTE = 16;

const aTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

const nameOf = (v) => (v && typeof v.name === "string" ? v.name : null);

// A value of a dictionary as the library takes it: a reference followed to
// what it refers to; UNKNOWN for a reference to nothing, to a stream, or to
// an object defined more than once and differently.
const UNKNOWN = Symbol("unknown");
const mapsAsEntries = (k, v) => (v instanceof Map ? [...v] : v);
function followed(value, table) {
  if (!value || typeof value.ref !== "number") return value;
  const defs = table.lookup(value.ref);
  if (!defs || !defs.length || defs.some((d) => d.stream)) return UNKNOWN;
  const first = JSON.stringify(defs[0].value, mapsAsEntries);
  return defs.every((d) => JSON.stringify(d.value, mapsAsEntries) === first) ? defs[0].value : UNKNOWN;
}

// The names of a stream's filters as the library reads them (its /F, else its
// /Filter: a name, or an array whose names may each be referred to), or UNKNOWN.
function filterNames(dict, table) {
  const given = followed(dict.has("F") ? dict.get("F") : dict.get("Filter"), table);
  if (given === UNKNOWN) return UNKNOWN;
  if (nameOf(given)) return [nameOf(given)];
  if (!given || !Array.isArray(given.array)) return [];
  const names = [];
  for (const item of given.array) {
    const name = nameOf(followed(item, table));
    if (!name) return UNKNOWN;
    names.push(name);
  }
  return names;
}

// Where a stream's data may end: the furthest of the ends the library finds
// for the lengths its dictionaries give (a length referred to, at each of its
// definitions); the end of the file where a length cannot be known, as each
// filter stops at its own end.
function furthestEnd(u8, stream, table, ends) {
  let end = -1;
  for (const { dict } of stream.heads) {
    const given = dict.get("Length");
    let lengths = [given];
    if (given && typeof given.ref === "number") {
      const defs = table.lookup(given.ref);
      if (!defs || !defs.length || defs.some((d) => !Number.isInteger(d.value))) return u8.length;
      lengths = defs.map((d) => d.value);
    }
    for (const length of lengths) {
      const e = dataEnd(u8, stream.start, length, ends);
      if (e < 0) return u8.length;
      end = Math.max(end, e);
    }
  }
  return end < 0 ? u8.length : end;
}

const isObjectStream = (dict) => nameOf(dict.get("Type")) === "ObjStm" || (Number.isInteger(dict.get("N")) && Number.isInteger(dict.get("First")));

// Whether a stream's own dictionary makes the library read it through
// wherever it is named: a form (its operators), packed objects or the file's
// table.
function readThrough(dict) {
  if (nameOf(dict.get("Subtype")) === "Form" || nameOf(dict.get("Type")) === "XRef" || isObjectStream(dict)) return true;
  return ["W", "Index", "Size", "Prev", "N", "First"].some((k) => dict.has(k));
}

// Whether a stream's own dictionary makes it one the library never reads
// through for text: a picture (a page's thumbnail names no kind but its
// size) or an attached file, and nothing it reads through.
function pictureOrFile(dict) {
  if (readThrough(dict)) return false;
  return nameOf(dict.get("Subtype")) === "Image" || nameOf(dict.get("Type")) === "EmbeddedFile" || (dict.has("Width") && dict.has("Height"));
}

// Whether the file's table says it is encrypted, as the PDF library reads
// it: an /Encrypt in a trailer's dictionary or in a cross-reference stream's
// (the trailers read within `reading`, as `table` counts it; past it, not).
const TRAILER = Array.from("trailer", (c) => c.charCodeAt(0));
function encryptedBy(u8, streams, reading) {
  if (streams.some((s) => s.heads.some((h) => nameOf(h.dict.get("Type")) === "XRef" && h.dict.has("Encrypt")))) return true;
  for (let at = u8.indexOf(0x74); at >= 0 && reading.left > 0; at = u8.indexOf(0x74, at + 1)) {
    let k = 1;
    while (k < TRAILER.length && u8[at + k] === TRAILER[k]) k++;
    if (k < TRAILER.length) continue;
    const trailer = boundedValue(u8, at + TRAILER.length, reading);
    if (trailer && trailer.value.dict && trailer.value.dict.has("Encrypt")) return true;
  }
  return false;
}

/**
 * Refuses (`tooLarge`) a PDF whose streams unpack to more than a document's
 * page contents hold: one stream past `streamBytes`, or all of them past
 * `streamsBytes`; a font's program, which the library only parses, past
 * `fontProgramBytes` where nothing else names it and nothing reads it
 * through. Every stream the PDF library may decode while it reads the
 * text is counted, unpacked as the library unpacks it. A stream is passed
 * over only where its dictionary makes it a picture or an attached file and
 * nothing names it where the library decodes whatever it is given (a page's
 * contents, a font's program or maps). A stream whose unpacked size cannot be
 * known here (a picture's codec on a stream that is read, a filter given by
 * an object that cannot be found, a dictionary that cannot be read) is taken
 * as past the bound. An encrypted file's data cannot be unpacked here: there
 * the text bounds of the reading hold.
 *
 * Returns what it counted, `{ streams, skipped, unpacked, read, looked }`:
 * streams unpacked or measured, streams passed over, bytes unpacked, bytes
 * the filters took in, bytes read in looking objects up.
 */
export async function checkPdfStreams(bytes, bounds = PDF_BOUNDS) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const counted = { streams: 0, skipped: 0, unpacked: 0, read: 0 };
  const table = objectTable(u8);
  const ends = endstreamsIn(u8);
  const streams = [];
  for (const s of streamsIn(u8)) {
    if (s) streams.push(s);
    else await aTurn();
  }
  const encrypted = encryptedBy(u8, streams, table.reading);

  // Counts one stream against `bound`, and gives its unpacked bytes when `keep`; past a bound, refuses.
  const count = async (stream, bound, keep) => {
    counted.streams++;
    const end = furthestEnd(u8, stream, table, ends);
    const data = u8.subarray(stream.start, end);
    const chains = stream.heads.map((h) => filterNames(h.dict, table));
    const known = chains.length > 0 && chains.every((c) => c !== UNKNOWN && c.join("/") === chains[0].join("/"));
    const steps = known ? filterSteps(chains[0]) : null;
    const room = Math.min(bound, bounds.streamsBytes - counted.unpacked);
    let size;
    let kept = null;
    if (!steps) size = encrypted ? 0 : Infinity;
    else if (!steps.length) {
      size = data.length;
      kept = data;
    } else if (keep) {
      kept = await unpackedBytes(steps, data, room);
      size = kept ? kept.length : Infinity;
      counted.read += data.length;
    } else {
      const out = await unpackedSize(steps, data, room, end === u8.length);
      size = out.work > TABLE_WORK_PER_BYTE * data.length + (1 << 20) && !encrypted ? Infinity : out.size;
      counted.read += out.read;
    }
    counted.unpacked += Math.min(size, room + 1);
    const overRead = counted.read > READ_PER_BYTE * u8.length + (1 << 26);
    if (size > bound || counted.unpacked > bounds.streamsBytes || overRead) throw tooLarge(counted);
    return kept;
  };

  // Object streams first: the objects packed in them say what the others are.
  let everyObject = !encrypted;
  const packed = [];
  const done = new Set();
  for (const s of streams) {
    const head = s.heads.find((h) => isObjectStream(h.dict));
    if (!head) continue;
    done.add(s);
    const kept = await count(s, bounds.streamBytes, true);
    const n = head.dict.get("N");
    const first = head.dict.get("First");
    if (kept && Number.isInteger(n) && Number.isInteger(first)) {
      table.addObjectStream(kept, n, first);
      packed.push(kept);
    } else everyObject = false;
  }
  // The objects the library decodes whatever they are, named in the file or in its object streams.
  const named = namedObjects();
  for (const where of [u8, ...packed]) {
    const looking = decodedObjects(where, table, named);
    let r = looking.next();
    for (; !r.done; r = looking.next()) await aTurn();
    if (!r.value) everyObject = false;
  }
  const decoded = (num) => named.read.has(num) || named.fontPrograms.has(num);
  // A font's program only where every object the stream may be is named as
  // one and as nothing else (every name in the file seen), and is no form.
  const fontProgramOnly = (h) => everyObject && h.num !== null && named.fontPrograms.has(h.num) && !named.read.has(h.num) && !readThrough(h.dict);
  for (const s of streams) {
    if (done.has(s)) continue;
    const passed = s.heads.length > 0 && s.heads.every((h) => pictureOrFile(h.dict) && (encrypted || (everyObject && h.num !== null && !decoded(h.num))));
    const bound = s.heads.length > 0 && s.heads.every(fontProgramOnly) ? bounds.fontProgramBytes : bounds.streamBytes;
    if (passed) counted.skipped++;
    else await count(s, bound, false);
  }
  counted.looked = table.reading.spent;
  return counted;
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
