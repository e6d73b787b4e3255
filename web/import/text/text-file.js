// Plain text: decoding whatever encoding a file came in (UTF-16, UTF-8 or the
// Chinese GB 18030 much text from the web uses), and splitting it into
// paragraphs, telling blank-line paragraphs whose lines are merely wrapped
// from texts with one paragraph per line.
import { joinTextFragments, looksLikeHeading, importFailure, SCRIPT_STOPS } from "../shared/index.js";
import { drain, drainSliced } from "../../foundation/page-turn.js";
import { TextPieces } from "../../foundation/text-pieces.js";

/** The start of a list item or numbered heading in plain text. */
export const TEXT_LIST_RE =
  /^(?:[-–—•·*▪◦●○■□➢►]\s*\S|\d{1,3}[.、)．]\s*\S|[（(][\d一二三四五六七八九十]{1,3}[)）]|[一二三四五六七八九十]{1,3}、|[a-zA-Z][.)]\s+\S|第[一二三四五六七八九十百零〇\d]+[条章节款项编篇回])/;

/** A whole paragraph that is one bracketed line naming a web site: a site's advertisement line. */
export const TEXT_SITE_AD_RE =
  /^[【\[［(（][^】\]］)）]{0,60}(?:www\.|https?:\/\/|\.(?:com|net|org|cc)\b)[^】\]］)）]{0,60}[】\]］)）]$/i;

/** A line that ends a sentence, in any script, perhaps inside quotes or brackets. */
const SENTENCE_END_RE = new RegExp(`[。！？!?…”」』;；.${SCRIPT_STOPS}]["'”’»“」』)）]*$`);

// How many bytes are looked at between two chances for the page to draw.
const BYTES_PER_SLICE = 1 << 18;
// How many are decoded (some engines decode a few megabytes a second only).
const DECODE_BYTES_PER_SLICE = 1 << 16;

/**
 * UTF-16 written without a byte-order mark: the zero high bytes of ASCII
 * characters fall on one side of the code units only. Returns "utf-16le",
 * "utf-16be" or "".
 */
function* bomlessUtf16(b) {
  if (b.length < 2 || b.length % 2) return "";
  let even = 0;
  let odd = 0;
  for (let i = 0; i < b.length; i += 2) {
    if (b[i] === 0) even++;
    if (b[i + 1] === 0) odd++;
    if (i % BYTES_PER_SLICE === 0 && i) yield;
  }
  if (odd === even) return "";
  const [high, low, enc] = odd > even ? [odd, even, "utf-16le"] : [even, odd, "utf-16be"];
  return low * 4 <= high ? enc : "";
}

/**
 * The bytes decoded a slice at a time, as the decoded slices; null when
 * `fatal` and they are not of that encoding. The slices are not joined here:
 * a book-length text made one string is copied whole in one go.
 */
function* decodeSteps(encoding, b, fatal) {
  const decoder = new TextDecoder(encoding, { fatal });
  const parts = [];
  try {
    for (let i = 0; i < b.length; i += DECODE_BYTES_PER_SLICE) {
      parts.push(decoder.decode(b.subarray(i, i + DECODE_BYTES_PER_SLICE), { stream: true }));
      yield;
    }
    parts.push(decoder.decode());
  } catch {
    return null;
  }
  return parts;
}

const strict = (encoding, b) => decodeSteps(encoding, b, true);

function nulShare(parts) {
  let n = 0;
  let length = 0;
  for (const text of parts) {
    length += text.length;
    for (let at = text.indexOf("\u0000"); at >= 0; at = text.indexOf("\u0000", at + 1)) n++;
  }
  return length ? n / length : 0;
}

/** The decoded slices of a text file's bytes, whatever their encoding (see `decodeTextBytesSteps`). */
function* decodedParts(b) {
  if (b[0] === 0xff && b[1] === 0xfe) return yield* decodeSteps("utf-16le", b.subarray(2), false);
  if (b[0] === 0xfe && b[1] === 0xff) return yield* decodeSteps("utf-16be", b.subarray(2), false);
  const wide = yield* bomlessUtf16(b);
  const utf8 = yield* strict("utf-8", b);
  // UTF-16 of Latin text is valid UTF-8 full of NUL characters; of Chinese text, it is no UTF-8 at all.
  if (wide && (utf8 == null || nulShare(utf8) >= 0.1)) {
    const parts = yield* strict(wide, b);
    if (parts != null) return parts;
  }
  if (utf8 != null) return utf8;
  return (yield* strict("gb18030", b)) ?? (yield* decodeSteps("utf-8", b, false));
}

const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));

/** `decodeTextBytes` as a generator that yields between slices and returns the text. */
export function* decodeTextBytesSteps(bytes) {
  return (yield* decodedParts(asBytes(bytes))).join("");
}

/**
 * `decodeTextBytesSteps` with the text left as `TextPieces` (the decoded
 * slices, never joined), for `textToParagraphsSteps`.
 */
export function* decodeTextPiecesSteps(bytes) {
  return new TextPieces(yield* decodedParts(asBytes(bytes)));
}

/** A text file's bytes → its text. */
export function decodeTextBytes(bytes) {
  return drain(decodeTextBytesSteps(bytes));
}

/** The text of a text file (a browser file), decoded as above. */
export async function readTextFile(file) {
  return decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
}

// Control characters other than the white space of text (tab, line and page
// breaks), and the replacement character that bytes of no text decode to.
const NOT_TEXT_RE = /[\u0001-\u0008\u000E-\u001F\u007F\uFFFD]/g;
/** Past this share of such characters a decoded "text" is made of bytes that are no text. */
const NOT_TEXT_SHARE = 0.3;

/**
 * Whether a decoded text came from bytes that are no text: a picture, an
 * archive, random bytes. They hold NUL characters, or mostly control and
 * replacement characters; a real text, whatever its encoding, holds neither.
 */
export function* looksBinarySteps(text) {
  // a text in pieces is read a piece at a time, never joined
  const parts = text instanceof TextPieces ? text.pieces : [String(text ?? "")];
  let length = 0;
  for (const s of parts) {
    if (s.indexOf("\u0000") >= 0) return true;
    length += s.length;
  }
  let bad = 0;
  let read = 0;
  for (const s of parts) {
    for (let i = 0; i < s.length; i += BYTES_PER_SLICE) {
      const part = i === 0 && s.length <= BYTES_PER_SLICE ? s : s.slice(i, i + BYTES_PER_SLICE);
      const m = part.match(NOT_TEXT_RE);
      if (m) bad += m.length;
      read += part.length;
      if (read < length) yield;
    }
  }
  return bad > NOT_TEXT_SHARE * length;
}

export const looksBinary = (text) => drain(looksBinarySteps(text));

/** Text files past this size are no document a person reads or looks things up in. */
export const MAX_TEXT_FILE_BYTES = 20 * 1024 * 1024;

/**
 * A plain-text file (a browser file) → its text, read while the page keeps
 * drawing (`pause` is awaited between slices). Refused with the importer's
 * own reasons: past `MAX_TEXT_FILE_BYTES` before a byte is read, and when
 * its bytes are no text. With `utf8` the bytes are read as UTF-8 only; with
 * `pieces` the text comes as `TextPieces` (its decoded slices, never joined).
 */
export async function readPlainTextFile(file, pause, { utf8 = false, pieces = false } = {}) {
  if (Number(file && file.size) > MAX_TEXT_FILE_BYTES) throw importFailure("tooLarge");
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length > MAX_TEXT_FILE_BYTES) throw importFailure("tooLarge");
  // the decoded slices, not joined: a text of megabytes made one string is copied whole in one go
  const parts = utf8 ? await drainSliced(decodeSteps("utf-8", bytes, false), pause) : await drainSliced(decodedParts(asBytes(bytes)), pause);
  const text = new TextPieces(parts);
  if (await drainSliced(looksBinarySteps(text), pause)) throw importFailure("unreadable");
  return pieces ? text : text.toString();
}

/** A plain-text file's bytes → its paragraphs joined by blank lines (what a .txt file reads as). */
export function plainTextOfBytes(bytes) {
  return textToParagraphs(decodeTextBytes(bytes)).join("\n\n").trim();
}

/** Plain text → its paragraphs. */
export function textToParagraphs(text) {
  return drain(textToParagraphsSteps(text));
}

// How many lines between two chances for the page to draw.
const LINES_PER_SLICE = 64;

/**
 * The lines of a text given as parts in order (CR LF and lone CR made line
 * breaks), a part at a time: the unfinished line at a part's end, with a CR
 * that may pair with the next part's LF, is carried over to the next part.
 */
function* linesOf(parts) {
  const lines = [];
  let carry = "";
  for (let k = 0; k < parts.length; k++) {
    let s = carry + parts[k];
    carry = "";
    const last = k === parts.length - 1;
    if (!last) {
      // after the last LF, or a CR that is not the part's last character (no LF follows it)
      const cut = Math.max(s.lastIndexOf("\n"), s.length > 1 ? s.lastIndexOf("\r", s.length - 2) : -1) + 1;
      carry = s.slice(cut);
      s = s.slice(0, cut);
      if (!s) continue;
    }
    const piece = s.replace(/\r\n?/g, "\n").split("\n");
    // a part that ends in a line break ends its last line there; the next part starts the next one
    if (!last) piece.pop();
    for (const l of piece) lines.push(l);
    if (!last) yield;
  }
  return lines;
}

/** A text (a string or `TextPieces`) as parts for `linesOf`, its byte-order mark left out. */
function textParts(text) {
  let parts;
  if (text instanceof TextPieces) parts = text.pieces.slice();
  else {
    const s = String(text == null ? "" : text);
    parts = [];
    for (let at = 0; at < s.length; at += BYTES_PER_SLICE) parts.push(s.slice(at, at + BYTES_PER_SLICE));
  }
  if (parts.length && parts[0].charCodeAt(0) === 0xfeff) parts[0] = parts[0].slice(1);
  return parts.length ? parts : [""];
}

/**
 * `textToParagraphs` as a generator that yields between slices of lines and
 * returns the paragraphs, so a long text can be split while the page keeps
 * drawing (`fileToPlainText`'s `pause`). `text` is a string or `TextPieces`
 * (read part by part, never joined).
 */
export function* textToParagraphsSteps(text) {
  const lines = yield* linesOf(textParts(text));
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop(); // the final line break ends a line, not a blank one
  const lengths = [];
  let n = 0;
  for (const l of lines) {
    if (++n % (4 * LINES_PER_SLICE) === 0) yield;
    const len = l.trim().length;
    if (len) lengths.push(len);
  }
  if (!lengths.length) return [];
  const blankSeparated = lines.length - lengths.length >= 0.15 * lengths.length;
  // sorted as numbers by the engine itself (a comparator called a million times would hold the page)
  const sorted = Float64Array.from(lengths).sort();
  yield;
  const wrap = sorted[Math.floor(0.9 * sorted.length)] || 1;
  const shortBelow = (blankSeparated ? 0.6 : 0.75) * wrap;

  const paras = [];
  let cur = null;
  let prev = "";
  n = 0;
  for (const raw of lines) {
    if (++n % LINES_PER_SLICE === 0) yield;
    const t = raw.trim();
    if (!t) {
      if (cur !== null) paras.push(cur);
      cur = null;
      prev = "";
      continue;
    }
    const starts =
      cur === null ||
      /^(?:\u3000|\t| {2})/.test(raw) ||
      TEXT_LIST_RE.test(t) ||
      prev.length < shortBelow ||
      (!blankSeparated && SENTENCE_END_RE.test(prev)) ||
      looksLikeHeading(t) ||
      looksLikeHeading(prev);
    if (starts) {
      if (cur !== null) paras.push(cur);
      cur = t;
    } else cur = joinTextFragments(cur, t);
    prev = t;
  }
  if (cur !== null) paras.push(cur);
  const kept = [];
  n = 0;
  for (const p of paras) {
    if (++n % (4 * LINES_PER_SLICE) === 0) yield;
    if (!TEXT_SITE_AD_RE.test(p)) kept.push(p);
  }
  return kept;
}
