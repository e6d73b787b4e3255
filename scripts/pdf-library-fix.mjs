// One correction of the pinned PDF library (pdfjs-dist 5.7.284), made to its
// worker's source wherever that is loaded: the page's build copies the worker
// through it (scripts/build.mjs, so the page, the knowledge base's worker and
// the desktop program get it), and the Node tests and benches load it through
// it (tests/support/import/pdf-library.js).
//
// What it corrects: a simple font with a ToUnicode map that names only some of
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
// It can go when the pinned library reads such fonts by itself: drop the call
// in both places, and the ligature test of web/import/pdf-words.test.js (the
// york-thesis fixture) still passes.

// In `adjustType1ToUnicode(properties, builtInEncoding)`: the early return for a
// font with a map of its own, and the loop over the built-in encoding's codes.
// Written for both the readable and the minified build (their names differ).
const FONT_MAP_RE =
  /(function adjustType1ToUnicode\((\w+),\s*(\w+)\)\s*\{\s*if\s*\(\2\.isInternalFont\)\s*\{?\s*return;\s*\}?\s*)if\s*\(\2\.hasIncludedToUnicodeMap\)\s*\{?\s*return;\s*\}?([^]*?for\s*\(const (\w+) in \3\)\s*\{)/g;

const NOTE = "/* Changed for Penmoor (scripts/pdf-library-fix.mjs): a font's own encoding names the codes its ToUnicode map leaves out. */\n";

/**
 * The PDF library's worker `source` (its text) with the correction made.
 * Throws when the source is not the one it was written for (the correction is
 * then to be looked at again, not silently left out).
 */
export function fixPdfWorker(source) {
  const found = [...source.matchAll(FONT_MAP_RE)].length;
  if (found !== 1) throw new Error(`pdf-library-fix: the PDF library's worker is not the one this correction was written for (${found} places found)`);
  return NOTE + source.replace(FONT_MAP_RE, (_, head, props, _encoding, loop, code) => `${head}${loop}if(${props}.hasIncludedToUnicodeMap&&${props}.toUnicode.has(${code}))continue;`);
}
