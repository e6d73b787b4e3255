// Four corrections of the pinned PDF library (pdfjs-dist 5.7.284), made to its
// worker's source wherever that is loaded: the page's build copies the worker
// through them (scripts/build.mjs, so the page, the knowledge base's worker
// and the desktop program get them), and the Node tests and benches load it
// through them (tests/support/import/pdf-library.js).
//
// The first: a simple font with a ToUnicode map that names only some of
// its codes, and with no encoding in the PDF beside its own program's, gets no
// character for the other codes: the library lets the font's built-in
// encoding name a code's character only when the font has no map at all, and
// otherwise keeps the bare code. dvipdfmx writes such maps for the old TeX
// fonts (Computer Modern as Type 1C), naming only "ff" and "ffi"; "fi" (code
// 12) and "fl" (13), whose glyph names any reader knows, then come out as form
// feed and carriage return, which the text extraction reads as a space inside
// the word ("speci es", "class le"). Corrected, a code the map leaves out takes
// its character from the glyph name the font gives it, as the library already
// does for a font without a map; a code the map names keeps the map's.
//
// It can go when the pinned library reads such fonts by itself: drop
// `fixFontMaps` from `fixPdfWorker`, and the ligature test of
// web/import/pdf-words.test.js (the york-thesis fixture) still passes.
//
// The second bounds the work a document can make the library do, wherever
// the file asks for it, counted where the library does it and each time it
// does it: every byte its filters unpack (Flate, LZW, predictors' rows,
// decryption, Brotli, any chain of them; by the worker itself or through the
// platform's inflater), once, as it is made; every byte it parses, each time
// it parses it (page contents, each form each time it is drawn, Type3 glyph
// procedures, patterns, annotations' appearances, fonts' programs and CMaps);
// and what it keeps with a document's fonts (their programs, glyphs' operator
// lists, the codes a CMap's ranges map, the widths a CID font's ranges give).
// A stream is held to a stream's bound before room is made for it, a CMap
// and a font's widths to bounds no real font reaches, and the document to
// bounds that grow with its pages read and its size (`PDF_BOUNDS`), and to
// its time, looked at as it goes. Past one, the work fails, every later
// count of the document too, and the page's text fails with it even where
// the library would pass over a broken stream or font: the reader takes that
// failure (its message starts with `PDF_WORK_MARK`) for a file too large to
// read. The library has no such bounds of its own: a predictor's row as wide
// as a file says is made whole, a stream unpacks to whatever it holds, a
// range of codes or widths is filled however wide, and a form is parsed as
// often as it is drawn. It stays as long as the library has none.
//
// The third names each font of a page's text: the style the library gives
// with a page's text for each of its fonts says only whether it is a serif,
// sans-serif or monospaced face; it now also carries the font's own name as
// the PDF gives it (`baseFont`, "ABCDEF+Calibri-Bold", "CMBX10"), by which the
// reader tells type set bold. It can go when the library gives the name.
import { PDF_BOUNDS, PDF_WORK_MARK } from "../web/import/pdf/library/bounds.js";

// In `adjustType1ToUnicode(properties, builtInEncoding)`: the early return for a
// font with a map of its own, and the loop over the built-in encoding's codes.
// Written for both the readable and the minified build (their names differ).
const FONT_MAP_RE =
  /(function adjustType1ToUnicode\((\w+),\s*(\w+)\)\s*\{\s*if\s*\(\2\.isInternalFont\)\s*\{?\s*return;\s*\}?\s*)if\s*\(\2\.hasIncludedToUnicodeMap\)\s*\{?\s*return;\s*\}?([^]*?for\s*\(const (\w+) in \3\)\s*\{)/g;

const NOTE =
  "/* Changed for Penmoor (scripts/pdf-library-fix.mjs): a font's own encoding names the codes its ToUnicode map leaves out; what a document makes the library build and parse, and its time, are bounded; a page's text names its fonts; a glyph's name is read past its variant's suffix. */\n";

// `re` replaced by `by` at exactly `count` places of `source`, else a throw
// (the correction is then to be looked at again, not silently left out).
function replaced(source, re, by, count = 1) {
  const found = [...source.matchAll(re)].length;
  if (found !== count) throw new Error(`pdf-library-fix: the PDF library's worker is not the one this correction was written for (${found} places found for ${re.source.slice(0, 40)}…)`);
  return source.replace(re, by);
}

// Where the library makes a font's style for a page's text.
const TEXT_STYLE_RE = /(fontFamily:\s*(\w+)\.fallbackName,)/g;

const nameFonts = (source) => replaced(source, TEXT_STYLE_RE, (whole, _all, font) => `${whole}baseFont:${font}.name,`);

const fixFontMaps = (source) =>
  replaced(source, FONT_MAP_RE, (_, head, props, _encoding, loop, code) => `${head}${loop}if(${props}.hasIncludedToUnicodeMap&&${props}.toUnicode.has(${code}))continue;`);

// Where the library makes a stream's bytes, in the readable and the minified
// build: its decode streams' one growth of their buffer (every filter, the
// predictors' rows and decryption: the room asked for is held to a stream's
// bound before it is made), the loop that gathers what the platform's
// inflater gives, and the Brotli decoder's loop over its pieces. What each
// filter's block unpacks is counted after it (below).
const GROWTH_RE = /(ensureBuffer\((\w+)\)\s*\{\s*const (\w+)\s*=\s*this\.buffer;\s*if\s*\(\2\s*<=\s*\3\.byteLength\)\s*\{?\s*return \3;?\s*\}?\s*let (\w+)\s*=\s*this\.minBufferLength;\s*(?:while\s*\(\4\s*<\s*\2\)|for\s*\(;\4<\2;\))\s*\{?\s*\4\s*\*=\s*2;?\s*\}?)/g;
const INFLATED_RE = /(for\s*await\s*\(const (\w+) of \w+\)\s*\{\s*\w+\.push\(\2\);\s*(\w+)\s*\+=\s*\2\.byteLength;?)/g;
const BROTLI_RE = /((\w+)\s*\+=\s*(\w+)\.outputUsed;)(\s*if\s*\(\3\.outputUsed\s*<\s*16384\))/g;
// Where the packed bytes are handed to the platform's inflater, all at once:
// an inflater may unpack a whole piece it is given before anything is read,
// so they go in small pieces, each as the one before is taken.
const INFLATER_INPUT_RE = /(new DecompressionStream\(\w+\)[^;]*;[^]{0,120}?)(\w+)\.write\((\w+)\)\.then\(/g;
// Where a font's descriptor gives its program: the stream (and the filters
// under it) taken there is read as a font, and held to a font's bound.
const FONT_FILE_RE = /((\w+)\s*=\s*\w+\.get\("FontFile",\s*"FontFile2",\s*"FontFile3"\);)/g;
// The classes and methods the count is added to: their names stand in both builds.
// The library's decode streams: those a page's text may unpack, whose every
// block is counted, and those of pictures, which it never unpacks.
const DECODERS = ["Ascii85Stream", "AsciiHexStream", "BrotliStream", "DecryptStream", "FlateStream", "LZWStream", "PredictorStream", "RunLengthStream", "StreamsSequenceStream"];
const PICTURE_DECODERS = ["CCITTFaxStream", "Jbig2Stream", "JpegStream", "JpxStream"];
const NAMED = [
  "class DecodeStream extends",
  "class BrotliStream extends",
  "class Stream extends",
  "class BaseStream",
  "class Dict",
  "class CMap{|class CMap {",
  "class CMapFactory",
  "class EvaluatorPreprocessor",
  "class PartialEvaluator",
  "class Page{|class Page {",
  "async extractTextContent(",
  "extractWidths(",
  "async getTextContent(",
  "async getOperatorList(",
  "mapBfRangeToArray(",
];

// The count itself, after the library's own code (its classes are declared by then).
const counting = (bounds) => `
;/* Penmoor: what a document makes the library build and parse, and its time, counted against its bounds. */
const penmoorBounds = ${JSON.stringify({
  stream: bounds.streamBytes,
  fontProgram: bounds.fontProgramBytes,
  made: [bounds.streamsBytes, bounds.streamsBytesPerPage, bounds.streamsBytesPerFileByte],
  parsed: [bounds.parseBytes, bounds.parseBytesPerPage, bounds.parseBytesPerFileByte],
  kept: bounds.keptBytes,
  opBytes: bounds.opBytes,
  mapEntryBytes: bounds.mapEntryBytes,
  widthEntryBytes: bounds.widthEntryBytes,
  mapEntries: bounds.mapEntries,
  widthEntries: bounds.widthEntries,
  time: [bounds.timeMs, bounds.pageMs, bounds.mbMs / 1048576],
})};
const penmoorMark = ${JSON.stringify(PDF_WORK_MARK)};
let penmoorBrotli = null;
let penmoorMapWork = null;
function penmoorXref(stream) {
  if (stream.penmoorXref === undefined) {
    const own = stream.dict && stream.dict.xref;
    const part = !own && Array.isArray(stream.streams) ? stream.streams.find((s) => s && s.dict && s.dict.xref) : null;
    stream.penmoorXref = own || (part ? part.dict.xref : null);
  }
  return stream.penmoorXref;
}
// One document's count (kept on its table of objects): the bytes made,
// parsed and kept, the pages read, the file's size and since when.
function penmoorWorkOf(xref) {
  if (!xref || typeof xref !== "object") return null;
  if (!xref.penmoorWork) {
    const file = xref.stream && typeof xref.stream.length === "number" ? xref.stream.length : 0;
    xref.penmoorWork = { made: 0, parsed: 0, kept: 0, pages: 0, file, start: Date.now(), over: null };
  }
  return xref.penmoorWork;
}
// A bound that grows with the document: [at first, per page read, per byte of the file].
const penmoorGrown = (work, [first, perPage, perByte]) => first + perPage * work.pages + perByte * work.file;
const penmoorEnd = (work) => work.start + penmoorGrown(work, penmoorBounds.time);
// Past a bound: the document fails, now and at every later count.
function penmoorStop(work, single) {
  const counted = work ? { unpacked: work.made, parsed: work.parsed, kept: work.kept, single, ms: Date.now() - work.start, pages: work.pages } : { unpacked: 0, parsed: 0, kept: 0, single, ms: 0, pages: 0 };
  const over = new Error(penmoorMark + JSON.stringify(counted));
  if (work) work.over = over;
  return over;
}
// \`made\` bytes unpacked, \`parsed\` bytes parsed and \`kept\` bytes kept for
// \`work\`'s document (null: none known), and \`single\`, the count of one
// thing (a stream's bytes, a map's codes), against its \`bound\`; the
// document's time is looked at too.
function penmoorCount(work, made, parsed, kept, single = 0, bound = Infinity) {
  if (work && work.over) throw work.over;
  if (single > bound) throw penmoorStop(work, single);
  if (!work) return;
  work.made += made;
  work.parsed += parsed;
  work.kept += kept;
  if (
    work.made > penmoorGrown(work, penmoorBounds.made) ||
    work.parsed > penmoorGrown(work, penmoorBounds.parsed) ||
    work.kept > penmoorBounds.kept ||
    Date.now() > penmoorEnd(work)
  ) {
    throw penmoorStop(work, single);
  }
}
function penmoorClock(work) {
  if (work && (work.over || Date.now() > penmoorEnd(work))) throw work.over || penmoorStop(work, 0);
}
// A font's program, which the library keeps with the font once it has parsed it.
function penmoorFontProgram(file) {
  for (let at = file; at && typeof at === "object" && !at.penmoorFont; at = at.stream) at.penmoorFont = true;
  if (file && typeof file === "object") penmoorParse(null, file, 1);
}
// Room for \`requested\` bytes asked by \`stream\`, held to a stream's bound before it is made.
function penmoorRoom(stream, requested) {
  const work = penmoorWorkOf(penmoorXref(stream));
  if (work && work.over) throw work.over;
  const bound = stream.penmoorFont ? penmoorBounds.fontProgram : penmoorBounds.stream;
  if (requested > bound) throw penmoorStop(work, requested);
}
// \`total\`: the bytes \`stream\` has made so far; each counts once,
// as kept where it is a font's program, and as parsed too where the stream
// is parsed as it unpacks (with what the list it is parsed into keeps).
function penmoorMade(stream, total) {
  if (!stream) return;
  const held = stream.penmoorBytes || 0;
  const more = total > held ? total - held : 0;
  if (more) stream.penmoorBytes = total;
  const parse = stream.penmoorParse;
  const kept = (stream.penmoorFont ? more : 0) + (parse ? more * parse.kept : 0);
  const bound = stream.penmoorFont ? penmoorBounds.fontProgram : penmoorBounds.stream;
  penmoorCount(penmoorWorkOf(penmoorXref(stream)), more, parse ? more : 0, kept, total, bound);
}
function penmoorLength(stream) {
  try {
    const n = stream.length;
    return typeof n === "number" && n > 0 ? n : 0;
  } catch {
    return 0;
  }
}
// \`stream\` about to be parsed for \`xref\`'s document (or, \`kept\` bytes for
// each byte, held as a font's program): what it holds counts now; what a
// decode stream unpacks from now on counts as it is made.
function penmoorParse(xref, stream, kept = 0) {
  if (!stream || typeof stream !== "object") return;
  if (xref && stream.penmoorXref === undefined) stream.penmoorXref = xref;
  const work = penmoorWorkOf(xref || penmoorXref(stream));
  if (stream instanceof DecodeStream) {
    stream.penmoorParse = { kept: stream.penmoorFont ? 0 : kept };
    const now = stream.penmoorBytes || 0;
    penmoorCount(work, 0, now, now * kept);
    return;
  }
  const length = penmoorLength(stream);
  penmoorCount(work, 0, length, length * kept, length, stream.penmoorFont ? penmoorBounds.fontProgram : penmoorBounds.stream);
}
// The codes a CID font's widths (\`per\` numbers a width) give, as the library reads them.
function penmoorWidths(xref, list, per) {
  let n = 0;
  if (!Array.isArray(list)) return 0;
  for (let i = 0; i < list.length; i++) {
    const start = xref.fetchIfRef(list[i++]);
    if (!Number.isInteger(start)) break;
    const code = xref.fetchIfRef(list[i]);
    if (Array.isArray(code)) n += Math.ceil(code.length / per);
    else if (Number.isInteger(code)) {
      n += code >= start ? code - start + 1 : 0;
      i += per;
    } else break;
  }
  return n;
}
// Packed bytes into the platform's inflater a piece at a time: at most a
// piece's worth (some MB at the most packed) is unpacked past a bound.
async function penmoorWrite(writer, bytes) {
  for (let at = 0; at < bytes.length; at += 16384) {
    await writer.ready;
    await writer.write(bytes.subarray(at, at + 16384));
  }
}
{
  for (const decoder of [${DECODERS.join(", ")}]) {
    const readBlock = decoder.prototype.readBlock;
    decoder.prototype.readBlock = function (...args) {
      try {
        return readBlock.apply(this, args);
      } finally {
        penmoorMade(this, this.bufferLength);
      }
    };
  }
  const readBlock = BrotliStream.prototype.readBlock;
  BrotliStream.prototype.readBlock = function (...args) {
    penmoorBrotli = this;
    try {
      return readBlock.apply(this, args);
    } finally {
      penmoorBrotli = null;
    }
  };
  // Every stream parsed as operators, each time: for a page's text (its
  // contents, each form each time it is drawn) and into lists (a Type3
  // font's glyphs, patterns, annotations' appearances), which are kept.
  for (const [name, kept] of [["getTextContent", false], ["getOperatorList", true]]) {
    const parse = PartialEvaluator.prototype[name];
    PartialEvaluator.prototype[name] = async function (params) {
      const stream = params && params.stream;
      if (stream) {
        penmoorParse(this.xref, stream);
        // its operators kept (its dictionary goes with its bytes wherever the library takes them)
        if (kept && stream.dict instanceof Dict && stream.dict !== Dict.empty) stream.dict.penmoorKept = penmoorWorkOf(this.xref);
      }
      return parse.call(this, params);
    };
  }
  // Each operator read into a list that is kept, as it is read; and the
  // time, looked at as the operators are read.
  const read = EvaluatorPreprocessor.prototype.read;
  EvaluatorPreprocessor.prototype.read = function (operation) {
    if (this.penmoorKept === undefined) {
      const stream = this.parser && this.parser.lexer && this.parser.lexer.stream;
      this.penmoorKept = (stream && stream.dict && stream.dict.penmoorKept) || null;
    }
    if (this.penmoorKept) penmoorCount(this.penmoorKept, 0, 0, penmoorBounds.opBytes);
    else if ((this.penmoorOps = (this.penmoorOps || 0) + 1) >= 4096) {
      this.penmoorOps = 0;
      penmoorClock(this.parser && this.parser.xref ? penmoorWorkOf(this.parser.xref) : null);
    }
    return read.call(this, operation);
  };
  const extractText = Page.prototype.extractTextContent;
  Page.prototype.extractTextContent = async function (...args) {
    const work = penmoorWorkOf(this.xref);
    penmoorClock(work);
    const text = await extractText.apply(this, args);
    if (work) {
      if (work.over) throw work.over;
      work.pages++;
    }
    return text;
  };
  // A CMap stream parsed, and each code its ranges map (the CMap the call
  // makes is made, and its stream parsed, before the call's first wait).
  const createMap = CMapFactory.create;
  CMapFactory.create = async function (params) {
    let encoding = params && params.encoding;
    if (!(encoding instanceof BaseStream)) return createMap.call(this, params);
    const xref = penmoorXref(encoding);
    penmoorParse(xref, encoding);
    if (encoding.isAsync) {
      const bytes = await encoding.asyncGetBytes();
      if (bytes) encoding = new Stream(bytes, 0, bytes.length, encoding.dict);
    }
    penmoorMapWork = penmoorWorkOf(xref);
    try {
      return createMap.call(this, { ...params, encoding });
    } finally {
      penmoorMapWork = null;
    }
  };
  const span = (low, high) => (high >= low ? high - low + 1 : 0);
  for (const [name, codes] of [
    ["mapCidRange", span],
    ["mapBfRange", span],
    ["mapBfRangeToArray", (low, high, array) => Math.min(span(low, high), Array.isArray(array) ? array.length : 0)],
  ]) {
    const map = CMap.prototype[name];
    CMap.prototype[name] = function (low, high, dst) {
      if (this.penmoorWork === undefined) this.penmoorWork = penmoorMapWork;
      const n = codes(low, high, dst);
      this.penmoorCodes = (this.penmoorCodes || 0) + n;
      penmoorCount(this.penmoorWork, 0, 0, n * penmoorBounds.mapEntryBytes, this.penmoorCodes, penmoorBounds.mapEntries);
      return map.call(this, low, high, dst);
    };
  }
  const widths = PartialEvaluator.prototype.extractWidths;
  PartialEvaluator.prototype.extractWidths = function (dict, descriptor, properties) {
    if (properties && properties.composite && dict instanceof Dict) {
      const work = penmoorWorkOf(this.xref);
      for (const [key, per] of properties.vertical ? [["W", 1], ["W2", 3]] : [["W", 1]]) {
        const n = penmoorWidths(this.xref, dict.get(key), per);
        penmoorCount(work, 0, 0, n * penmoorBounds.widthEntryBytes, n, penmoorBounds.widthEntries);
      }
    }
    return widths.call(this, dict, descriptor, properties);
  };
}
`;

function boundWork(source, bounds) {
  for (const names of NAMED) {
    if (!names.split("|").some((name) => source.includes(name))) throw new Error(`pdf-library-fix: the PDF library's worker has no ${names}: it reads a document otherwise than this correction was written for`);
  }
  const decoders = [...source.matchAll(/class (\w+) extends DecodeStream\b/g)].map((m) => m[1]).sort();
  if (decoders.join() !== [...DECODERS, ...PICTURE_DECODERS].sort().join()) throw new Error(`pdf-library-fix: the PDF library's decode streams are not the ones this correction was written for (${decoders.join(", ")})`);
  let out = replaced(source, GROWTH_RE, (whole, _all, requested) => `${whole}penmoorRoom(this,${requested});`);
  out = replaced(out, INFLATED_RE, (whole, _all, _chunk, total) => `${whole}penmoorMade(this,${total});`);
  out = replaced(out, INFLATER_INPUT_RE, (_, head, writer, bytes) => `${head}penmoorWrite(${writer},${bytes}).then(`);
  out = replaced(out, BROTLI_RE, (_, add, total, _state, test) => `${add}penmoorMade(penmoorBrotli,${total});${test}`);
  out = replaced(out, FONT_FILE_RE, (whole, _all, file) => `${whole}penmoorFontProgram(${file});`);
  return out + counting(bounds);
}

/**
 * The PDF library's worker `source` (its text) with the four corrections made,
 * the work bounded by `bounds` (`PDF_BOUNDS`'s `streamBytes`,
 * `fontProgramBytes` and `streamsBytes`). Throws when the source is not the
 * one they were written for.
 */
export function fixPdfWorker(source, bounds = PDF_BOUNDS) {
  return NOTE + nameVariantGlyphs(boundWork(nameFonts(fixFontMaps(source)), bounds));
}

// The fourth reads a glyph's name as the Adobe Glyph List says, past the
// suffix of a variant: "uni0E48.low" and "uni0E31.left" (the tone marks and
// vowels a Thai font sets lower or further left), "a.sc", "one.oldstyle" name
// the characters of "uni0E48", "uni0E31", "a" and "one". The library takes
// such a name for none and gives the bare code, which a TIS-620 font's codes
// make Latin-1 letters ("è" for the tone mark): a simple font whose encoding
// gives those names, with no character map or one that leaves their codes
// out (as Ghostscript writes one), read so. Corrected, a code whose name the
// library reads as nothing takes the character of the name before its first
// period. It can go when the library reads variant names by itself.
const VARIANT_NAMES = `
;/* Penmoor: a glyph's name read past its variant's suffix. */
{
  const simpleToUnicode = PartialEvaluator.prototype._simpleFontToUnicode;
  PartialEvaluator.prototype._simpleFontToUnicode = function (properties, forceGlyphs) {
    const toUnicode = simpleToUnicode.call(this, properties, forceGlyphs);
    const names = (properties.defaultEncoding || []).slice();
    for (const code in properties.differences) names[code] = properties.differences[code];
    const bases = [];
    let any = false;
    for (const code in names) {
      const name = names[code];
      const dot = typeof name === "string" ? name.indexOf(".") : -1;
      if (dot > 0 && toUnicode[code] === undefined) {
        bases[code] = name.slice(0, dot);
        any = true;
      }
    }
    if (!any) return toUnicode;
    const more = simpleToUnicode.call(this, { ...properties, defaultEncoding: [], baseEncodingName: null, differences: bases }, forceGlyphs);
    for (const code in more) if (toUnicode[code] === undefined) toUnicode[code] = more[code];
    return toUnicode;
  };
}
`;

function nameVariantGlyphs(source) {
  if (!/class PartialEvaluator\s*\{/.test(source) || !/_simpleFontToUnicode\(\w+,\s*\w+\s*=\s*(?:false|!1)\)\s*\{/.test(source)) {
    throw new Error("pdf-library-fix: the PDF library's worker reads a simple font's glyph names otherwise than this correction was written for");
  }
  return source + VARIANT_NAMES;
}
