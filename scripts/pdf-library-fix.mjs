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
// the file asks for it: every byte its filters make (Flate, LZW, predictors'
// rows, decryption, Brotli, any chain of them; whether the worker unpacks a
// stream itself or through the platform's inflater), and every byte of page
// contents a page's text is read from, counts against the document's bound
// (`streamsBytes`), and one stream against a stream's (`streamBytes`; a
// font's program, which the library only parses, where a font's descriptor
// names it, against `fontProgramBytes`). Past one, the stream fails before
// the library makes room for more, every later one of the document too, and
// the page's text fails with it even where the library would pass over a
// broken stream: the reader takes that failure (its message starts with
// `PDF_WORK_MARK`) for a file too large to read. The library has no such
// bound of its own: a predictor's row as wide as a file says is made whole,
// and a stream unpacks to whatever it holds. It stays as long as the library
// has none.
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
  "/* Changed for Penmoor (scripts/pdf-library-fix.mjs): a font's own encoding names the codes its ToUnicode map leaves out; the bytes a document's streams make are bounded; a page's text names its fonts; a glyph's name is read past its variant's suffix. */\n";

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
// predictors' rows and decryption), the loop that gathers what the platform's
// inflater gives, and the Brotli decoder's loop over its pieces.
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
// The classes the count is added to: their names stand in both builds.
const CLASSES = ["class DecodeStream extends", "class BrotliStream extends", "class Page{", "class Page {", "async extractTextContent(", "async getContentStream("];

// The count itself, after the library's own code (its classes are declared by then).
const counting = (bounds) => `
;/* Penmoor: the bytes a document's streams make, counted against its bounds. */
const penmoorBounds = ${JSON.stringify({ stream: bounds.streamBytes, fontProgram: bounds.fontProgramBytes, document: bounds.streamsBytes })};
let penmoorBrotli = null;
function penmoorXref(stream) {
  if (stream.penmoorXref === undefined) {
    const own = stream.dict && stream.dict.xref;
    const part = !own && Array.isArray(stream.streams) ? stream.streams.find((s) => s && s.dict && s.dict.xref) : null;
    stream.penmoorXref = own || (part ? part.dict.xref : null);
  }
  return stream.penmoorXref;
}
function penmoorFontProgram(file) {
  for (let at = file; at && typeof at === "object" && !at.penmoorFont; at = at.stream) at.penmoorFont = true;
}
// \`total\`: the bytes \`stream\` has made, or asks room for; \`room\`: the room it makes for them.
function penmoorMade(stream, total, room = total) {
  if (!stream) return;
  const xref = penmoorXref(stream);
  const work = xref ? (xref.penmoorWork ||= { made: 0, over: null }) : null;
  if (work && work.over) throw work.over;
  const held = stream.penmoorRoom || 0;
  if (room > held) {
    stream.penmoorRoom = room;
    if (work) work.made += room - held;
  }
  const bound = stream.penmoorFont ? penmoorBounds.fontProgram : penmoorBounds.stream;
  if (total > bound || (work && work.made > penmoorBounds.document)) {
    const over = new Error(${JSON.stringify(PDF_WORK_MARK)} + (work ? work.made : total));
    if (work) work.over = over;
    throw over;
  }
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
  const readBlock = BrotliStream.prototype.readBlock;
  BrotliStream.prototype.readBlock = function (...args) {
    penmoorBrotli = this;
    try {
      return readBlock.apply(this, args);
    } finally {
      penmoorBrotli = null;
    }
  };
  const contentStream = Page.prototype.getContentStream;
  Page.prototype.getContentStream = async function (...args) {
    const content = await contentStream.apply(this, args);
    if (!(content instanceof DecodeStream) && content && content.length > 0) penmoorMade({ dict: content.dict, penmoorXref: this.xref || null }, content.length);
    return content;
  };
  const extractText = Page.prototype.extractTextContent;
  Page.prototype.extractTextContent = async function (...args) {
    const text = await extractText.apply(this, args);
    const work = this.xref && this.xref.penmoorWork;
    if (work && work.over) throw work.over;
    return text;
  };
}
`;

function boundWork(source, bounds) {
  for (const name of CLASSES.slice(0, 2)) if (!source.includes(name)) throw new Error(`pdf-library-fix: the PDF library's worker has no ${name}`);
  if (!CLASSES.slice(2, 4).some((name) => source.includes(name)) || !CLASSES.slice(4).every((name) => source.includes(name))) {
    throw new Error("pdf-library-fix: the PDF library's worker reads a page otherwise than this correction was written for");
  }
  let out = replaced(source, GROWTH_RE, (whole, _all, requested, _buffer, size) => `${whole}penmoorMade(this,${requested},${size});`);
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
