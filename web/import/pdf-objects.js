// A PDF's objects as its bytes stand, read only as far as its bounds need
// (pdf-bounds.js): its streams (each one's dictionary and where its data lies,
// found as the PDF library finds them, also in a file whose table is broken),
// the objects a value refers to (in the file or in its object streams), and
// the objects named where the library decodes whatever it is given: a page's
// contents, a font's program and maps, a Type 3 font's glyphs; those named
// only as a font's program apart.

const enc = (s) => Array.from(s, (c) => c.charCodeAt(0));
const STREAM = enc("stream");
const OBJ = enc("obj");
const END = enc("end");
/** Bytes searched between two turns for the page. */
const SCAN_SLICE = 2 * 1024 * 1024;
/** How deep values nest before a dictionary is taken as unreadable. */
const MAX_DEPTH = 64;

const isWhite = (c) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09 || c === 0x0c || c === 0x00;
const isDelim = (c) => c === 0x28 || c === 0x29 || c === 0x3c || c === 0x3e || c === 0x5b || c === 0x5d || c === 0x7b || c === 0x7d || c === 0x2f || c === 0x25;
const isDigit = (c) => c >= 0x30 && c <= 0x39;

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

// ---- values ----------------------------------------------------------------------------------

class Unreadable extends Error {}

function skipSpace(u8, pos, end) {
  while (pos < end) {
    const c = u8[pos];
    if (isWhite(c)) pos++;
    else if (c === 0x25) {
      while (pos < end && u8[pos] !== 0x0a && u8[pos] !== 0x0d) pos++;
    } else break;
  }
  return pos;
}

function hexValue(c) {
  if (c >= 0x30 && c <= 0x39) return c - 0x30;
  if (c >= 0x41 && c <= 0x46) return c - 0x37;
  if (c >= 0x61 && c <= 0x66) return c - 0x57;
  return -1;
}

// A regular word from `pos`: a name's text (its #xx written out, as the
// library reads it), a number or a keyword.
function word(u8, pos, end, isName) {
  let text = "";
  while (pos < end && !isWhite(u8[pos]) && !isDelim(u8[pos])) {
    const c = u8[pos];
    if (isName && c === 0x23 && pos + 2 < end) {
      const hi = hexValue(u8[pos + 1]);
      const lo = hexValue(u8[pos + 2]);
      if (hi >= 0 && lo >= 0) {
        text += String.fromCharCode((hi << 4) | lo);
        pos += 3;
        continue;
      }
    }
    text += String.fromCharCode(c);
    pos++;
  }
  return { text, pos };
}

const NUMBER_RE = /^[+-]?(?:\d+\.?\d*|\.\d+)$/;
const INTEGER_RE = /^\d+$/;

/**
 * One value at `pos` (white space and comments before it skipped):
 * `{ value, pos }` with the value a number, `{ name }`, `{ ref, gen }`,
 * `{ array }`, `{ dict }` (a Map, a later key over an earlier one as the
 * library reads it) or `{ other }` (strings, keywords). Throws Unreadable
 * where the bytes hold no value.
 */
function valueAt(u8, pos, end, depth = 0) {
  if (depth > MAX_DEPTH) throw new Unreadable();
  pos = skipSpace(u8, pos, end);
  if (pos >= end) throw new Unreadable();
  const c = u8[pos];
  if (c === 0x2f) {
    const w = word(u8, pos + 1, end, true);
    return { value: { name: w.text }, pos: w.pos };
  }
  if (c === 0x3c && u8[pos + 1] === 0x3c) {
    const dict = new Map();
    pos += 2;
    for (;;) {
      pos = skipSpace(u8, pos, end);
      if (pos >= end) throw new Unreadable();
      if (u8[pos] === 0x3e && u8[pos + 1] === 0x3e) return { value: { dict }, pos: pos + 2 };
      const key = valueAt(u8, pos, end, depth + 1);
      pos = key.pos;
      // (a key that is no name is passed over, as the library does)
      if (!key.value || typeof key.value.name !== "string") continue;
      const after = skipSpace(u8, pos, end);
      if (u8[after] === 0x3e && u8[after + 1] === 0x3e) return { value: { dict }, pos: after + 2 };
      const v = valueAt(u8, pos, end, depth + 1);
      dict.set(key.value.name, v.value);
      pos = v.pos;
    }
  }
  if (c === 0x5b) {
    const array = [];
    pos++;
    for (;;) {
      pos = skipSpace(u8, pos, end);
      if (pos >= end) throw new Unreadable();
      if (u8[pos] === 0x5d) return { value: { array }, pos: pos + 1 };
      const v = valueAt(u8, pos, end, depth + 1);
      array.push(v.value);
      pos = v.pos;
    }
  }
  if (c === 0x28) {
    let level = 0;
    for (; pos < end; pos++) {
      const b = u8[pos];
      if (b === 0x5c) pos++;
      else if (b === 0x28) level++;
      else if (b === 0x29 && --level === 0) return { value: { other: true }, pos: pos + 1 };
    }
    throw new Unreadable();
  }
  if (c === 0x3c) {
    const close = u8.subarray(pos, end).indexOf(0x3e);
    if (close < 0) throw new Unreadable();
    return { value: { other: true }, pos: pos + close + 1 };
  }
  if (c === 0x3e || c === 0x5d || c === 0x29 || c === 0x7b || c === 0x7d) throw new Unreadable();
  const w = word(u8, pos, end, false);
  if (!w.text) throw new Unreadable();
  if (INTEGER_RE.test(w.text)) {
    // `num gen R` is a reference
    const g = skipSpace(u8, w.pos, end);
    const gen = word(u8, g, end, false);
    if (INTEGER_RE.test(gen.text)) {
      const r = skipSpace(u8, gen.pos, end);
      const kw = word(u8, r, end, false);
      if (kw.text === "R") return { value: { ref: Number(w.text), gen: Number(gen.text) }, pos: kw.pos };
    }
    return { value: Number(w.text), pos: w.pos };
  }
  if (NUMBER_RE.test(w.text)) return { value: Number(w.text), pos: w.pos };
  return { value: { other: w.text }, pos: w.pos };
}

/** The value at `pos`, or undefined where the bytes hold none. */
function readValue(u8, pos, end = u8.length) {
  try {
    return valueAt(u8, pos, end).value;
  } catch (err) {
    if (err instanceof Unreadable || err instanceof RangeError) return undefined;
    throw err;
  }
}

/** Every reference within `value`, into `into`. */
function refsIn(value, into = []) {
  if (!value || typeof value !== "object") return into;
  if (typeof value.ref === "number") into.push(value.ref);
  else if (value.array) for (const v of value.array) refsIn(v, into);
  else if (value.dict) for (const v of value.dict.values()) refsIn(v, into);
  return into;
}

// ---- streams ---------------------------------------------------------------------------------

// Whether a word that reaches `at` ends there (white space, a delimiter or the file's end follows).
const endsWord = (u8, at) => at >= u8.length || isWhite(u8[at]) || isDelim(u8[at]);

// The "obj" keywords in u8[from, to), last first, back to an "endobj" (an
// object's head comes after the end of the one before): each where it opens
// an object, with the object's number where it stands.
function* objHeadsBefore(u8, from, to) {
  const region = u8.subarray(from, to);
  for (let j = to - 1; j >= from + 2; j--) {
    j = region.lastIndexOf(0x6a, j - from) + from;
    if (j < from + 2) return;
    const at = j - 2;
    if (u8[at] !== 0x6f || u8[at + 1] !== 0x62 || !endsWord(u8, at + 3)) continue;
    if (matchesAt(u8, at - END.length, END)) return;
    const before = at > 0 ? u8[at - 1] : 0x20;
    if (!(isWhite(before) || isDelim(before) || isDigit(before))) continue;
    yield { at, num: numberBefore(u8, at) };
  }
}

// The object's number of "num gen obj" ending at `objAt` (null when it does not stand so).
function numberBefore(u8, objAt) {
  let p = objAt - 1;
  while (p >= 0 && isWhite(u8[p])) p--;
  let g = p;
  while (g >= 0 && isDigit(u8[g])) g--;
  if (g === p) return null;
  let q = g;
  while (q >= 0 && isWhite(u8[q])) q--;
  if (q === g) return null;
  let n = q;
  while (n >= 0 && isDigit(u8[n])) n--;
  if (n === q || q - n > 10) return null;
  if (n >= 0 && !isWhite(u8[n]) && !isDelim(u8[n])) return null;
  let num = 0;
  for (let k = n + 1; k <= q; k++) num = num * 10 + (u8[k] - 0x30);
  return num;
}

/** Bytes read in the tries at one stream's dictionary, for each byte before it back to the keyword before, before it is taken as unreadable. */
const HEAD_READS_PER_BYTE = 8;

/**
 * The streams of the PDF in `u8`, with null yielded between slices of the
 * search: each `{ heads, start, keyword }`: the dictionaries it may have, each
 * `{ num, dict }` (the object's number, null where it does not stand, and the
 * dictionary as a Map), where its data begins (after the line that holds
 * "stream", as the library takes it) and where that keyword stands. Every
 * "obj" before the keyword (back to the keyword before it) whose dictionary
 * ends right at the keyword is one of its heads, as the library may read the
 * object from any of them. No heads: its dictionary cannot be read. Keywords
 * inside other streams' data are looked at too: the library may be pointed
 * at an object there.
 */
export function* streamsIn(u8) {
  let from = 0;
  let after = 0;
  // the next line feed and carriage return, found once for all keywords (they come in order)
  let lf = -1;
  let cr = -1;
  const found = (at) => (at < 0 ? u8.length : at);
  const lineEndFrom = (p) => {
    if (lf < p) lf = found(u8.indexOf(0x0a, p));
    if (cr < p) cr = found(u8.indexOf(0x0d, p));
    return Math.min(lf, cr);
  };
  for (;;) {
    const at = yield* seek(u8, STREAM, from);
    if (at < 0) return;
    from = at + STREAM.length;
    if (matchesAt(u8, at - END.length, END) || !endsWord(u8, at + STREAM.length)) continue;
    const before = at > 0 ? u8[at - 1] : 0x20;
    if (!(isWhite(before) || isDelim(before))) continue;
    const heads = [];
    let reads = 0;
    let readable = true;
    for (const head of objHeadsBefore(u8, after, at)) {
      const from = head.at + OBJ.length;
      let read = null;
      try {
        read = valueAt(u8, from, at);
      } catch {
        // not this one
      }
      reads += (read ? read.pos : at) - from;
      if (read && read.value.dict && skipSpace(u8, read.pos, at) === at) heads.push({ num: head.num, dict: read.value.dict });
      if (reads > HEAD_READS_PER_BYTE * (at - after)) {
        readable = false;
        break;
      }
    }
    const previous = after;
    after = at;
    // a keyword after no dictionary at all is no stream's
    if (!heads.length && !mayFollowDict(u8, at, previous)) continue;
    let start = lineEndFrom(at + STREAM.length);
    if (u8[start] === 0x0d) {
      start++;
      if (u8[start] === 0x0a) start++;
    } else if (u8[start] === 0x0a) start++;
    yield { heads: readable ? heads : [], start, keyword: at };
  }
}

// Whether the keyword at `at` may follow a dictionary's end: ">>" before it,
// with white space and comments between (a line holding a "%" is taken as a
// comment from its first "%").
function mayFollowDict(u8, at, floor) {
  let p = at - 1;
  for (;;) {
    let eol = -1;
    while (p >= floor && isWhite(u8[p])) {
      if (u8[p] === 0x0a || u8[p] === 0x0d) eol = p;
      p--;
    }
    if (p >= floor + 1 && u8[p] === 0x3e && u8[p - 1] === 0x3e) return true;
    if (eol < 0) return false;
    let lineStart = p;
    while (lineStart > floor && u8[lineStart - 1] !== 0x0a && u8[lineStart - 1] !== 0x0d) lineStart--;
    const percent = u8.subarray(lineStart, p + 1).indexOf(0x25);
    if (percent < 0) return false;
    p = lineStart + percent - 1;
  }
}

const ENDSTREAM_FORMS = [enc("endstream"), enc("endsteam"), enc("endstrea")];

/** Where the file's "endstream" keywords stand (and the misspellings the library accepts), in order. */
export function endstreamsIn(u8) {
  const at = [];
  for (let p = 0; ; p++) {
    p = u8.indexOf(0x65, p);
    if (p < 0) return at;
    if (matchesAt(u8, p, ENDSTREAM_FORMS[0])) at.push(p);
    else if (ENDSTREAM_FORMS.slice(1).some((form) => matchesAt(u8, p, form) && isWhite(u8[p + form.length]))) at.push(p);
  }
}

/**
 * Where a stream's data ends as the library finds it from `start`: with a
 * `length` followed by "endstream", there; else at the first "endstream" (or
 * its misspellings the library accepts, `ends` from `endstreamsIn`); -1 when
 * there is none.
 */
export function dataEnd(u8, start, length, ends) {
  if (Number.isInteger(length) && length >= 0 && start + length <= u8.length) {
    const p = skipSpace(u8, start + length, u8.length);
    if (matchesAt(u8, p, ENDSTREAM_FORMS[0])) return start + length;
  }
  let lo = 0;
  let hi = ends.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid] < start) lo = mid + 1;
    else hi = mid;
  }
  return lo < ends.length ? ends[lo] : -1;
}

// ---- objects ---------------------------------------------------------------------------------

/**
 * Every object of the file by its number, as each of its definitions reads
 * (a file changed in place may define one twice): in the file's own bytes,
 * found by their "num gen obj", and in its object streams once they are
 * added (`addObjectStream`). `lookup(num)` → the values (an empty list for
 * an object defined nowhere), each `{ value, stream }` (stream: whether a
 * stream's data follows the value); null once the bytes read in looking
 * objects up pass a few times the file's size (a file made to be read over
 * and over): then nothing more can be told of any object.
 */
export function objectTable(u8) {
  let heads = null;
  const packed = new Map();
  const known = new Map();
  const reading = { left: 8 * u8.length + (1 << 22), spent: 0 };
  const index = () => {
    heads = new Map();
    for (let at = 0; ; at++) {
      at = u8.indexOf(0x6f, at);
      if (at < 0) break;
      if (!matchesAt(u8, at, OBJ) || !endsWord(u8, at + 3) || matchesAt(u8, at - 3, END)) continue;
      const before = at > 0 ? u8[at - 1] : 0x20;
      if (!(isWhite(before) || isDelim(before) || isDigit(before))) continue;
      const num = numberBefore(u8, at);
      if (num === null) continue;
      if (!heads.has(num)) heads.set(num, []);
      heads.get(num).push(at + 3);
    }
  };
  return {
    reading,
    lookup(num) {
      if (reading.left <= 0) return null;
      if (known.has(num)) return known.get(num);
      if (!heads) index();
      const out = [];
      for (const pos of heads.get(num) || []) {
        const read = boundedValue(u8, pos, reading);
        if (reading.left <= 0) return null;
        if (read === undefined) continue;
        const next = skipSpace(u8, read.pos, u8.length);
        out.push({ value: read.value, stream: matchesAt(u8, next, STREAM) });
      }
      for (const value of packed.get(num) || []) out.push({ value, stream: false });
      known.set(num, out);
      return out;
    },
    /** The objects packed in an object stream: its unpacked bytes and its dictionary's /N and /First. */
    addObjectStream(bytes, n, first) {
      let pos = 0;
      const pairs = [];
      for (let i = 0; i < n; i++) {
        const num = readValue(bytes, pos, Math.min(bytes.length, pos + 64));
        pos = skipPast(bytes, pos);
        const offset = readValue(bytes, pos, Math.min(bytes.length, pos + 64));
        pos = skipPast(bytes, pos);
        if (!Number.isInteger(num) || !Number.isInteger(offset)) break;
        pairs.push([num, offset]);
      }
      for (const [num, offset] of pairs) {
        const read = boundedValue(bytes, first + offset, reading);
        if (read === undefined) continue;
        if (!packed.has(num)) packed.set(num, []);
        packed.get(num).push(read.value);
        known.delete(num);
      }
      return pairs.length;
    },
  };
}

/**
 * The value at `pos` as `{ value, pos }` (undefined where there is none),
 * read no further than `reading.left` bytes allow, which it spends.
 */
export function boundedValue(u8, pos, reading) {
  const end = Math.min(u8.length, pos + Math.max(0, reading.left));
  try {
    const read = valueAt(u8, pos, end);
    reading.left -= read.pos - pos;
    reading.spent += read.pos - pos;
    return read;
  } catch (err) {
    if (!(err instanceof Unreadable || err instanceof RangeError)) throw err;
    reading.left -= end - pos;
    reading.spent += end - pos;
    return undefined;
  }
}

// Past one plain word (a number) at `pos`.
function skipPast(u8, pos) {
  pos = skipSpace(u8, pos, u8.length);
  while (pos < u8.length && !isWhite(u8[pos]) && !isDelim(u8[pos])) pos++;
  return pos;
}

// ---- what the library decodes whatever it is ---------------------------------------------

// Keys whose objects the library decodes for a page's text whatever their own
// dictionary says: a page's contents, a font's program, its maps of codes to
// characters and glyphs, a Type 3 font's glyph procedures.
const DECODED_KEYS = new Set(["Contents", "FontFile", "FontFile2", "FontFile3", "ToUnicode", "Encoding", "UseCMap", "CIDToGIDMap", "CharProcs"]);
// Of those, the keys of a font's program: the library measures and parses it
// as a font, never reads it through as operators or a map.
const FONT_PROGRAM_KEYS = new Set(["FontFile", "FontFile2", "FontFile3"]);

/** Where `decodedObjects` gathers the numbers it finds. */
export function namedObjects() {
  return {
    /** named under a font's program's key */
    fontPrograms: new Set(),
    /** named under any other of those keys */
    read: new Set(),
    /** the objects whose parts were looked at, by what names them */
    opened: new Set(),
  };
}

/**
 * The numbers of the objects named in `u8` under those keys, into `named`
 * (from `namedObjects`; a font's program into `named.fontPrograms`, the rest
 * into `named.read`): the references in each one's value, and in the arrays
 * and dictionaries those refer to, two steps deep (a page's contents given as
 * an array of streams, a Type 3 font's procedures in a dictionary of their
 * own). `table` gives the objects referred to. Yields null between slices of
 * the search; returns false where it could not read them all (the bytes it
 * may read in looking are spent, as `table` counts them), else true.
 */
export function* decodedObjects(u8, table, named) {
  let slice = SCAN_SLICE;
  for (let at = 0; ; at++) {
    at = u8.indexOf(0x2f, at);
    if (at < 0) return true;
    if (at >= slice) {
      yield null;
      slice = at + SCAN_SLICE;
    }
    const c = u8[at + 1];
    // every key above begins with C, E, F, T or U (or is written with a #)
    if (c !== 0x43 && c !== 0x45 && c !== 0x46 && c !== 0x54 && c !== 0x55 && c !== 0x23) continue;
    const w = word(u8, at + 1, Math.min(u8.length, at + 128), true);
    if (!DECODED_KEYS.has(w.text)) continue;
    const read = boundedValue(u8, w.pos, table.reading);
    if (table.reading.left <= 0) return false;
    if (read === undefined) continue;
    const kind = FONT_PROGRAM_KEYS.has(w.text) ? "fontPrograms" : "read";
    for (const num of refsIn(read.value)) if (!addWithParts(num, kind, table, named, 2)) return false;
  }
}

function addWithParts(num, kind, table, named, depth) {
  named[kind].add(num);
  const opening = kind + " " + num;
  if (depth === 0 || named.opened.has(opening)) return true;
  named.opened.add(opening);
  const defs = table.lookup(num);
  if (!defs) return false;
  for (const def of defs) {
    if (def.stream) continue;
    for (const inner of refsIn(def.value)) if (!addWithParts(inner, kind, table, named, depth - 1)) return false;
  }
  return true;
}
