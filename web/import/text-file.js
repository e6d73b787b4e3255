// Plain text: decoding whatever encoding a file came in (UTF-16, UTF-8 or the
// Chinese GB 18030 much text from the web uses), and splitting it into
// paragraphs, telling blank-line paragraphs whose lines are merely wrapped
// from texts with one paragraph per line.
import { joinTextFragments } from "./text-join.js";
import { looksLikeHeading } from "./headings.js";

/** The start of a list item or numbered heading in plain text. */
export const TEXT_LIST_RE =
  /^(?:[-–—•·*▪◦●○■□➢►]\s*\S|\d{1,3}[.、)．]\s*\S|[（(][\d一二三四五六七八九十]{1,3}[)）]|[一二三四五六七八九十]{1,3}、|[a-zA-Z][.)]\s+\S|第[一二三四五六七八九十百零〇\d]+[条章节款项编篇回])/;

/** A whole paragraph that is one bracketed line naming a web site: a site's advertisement line. */
export const TEXT_SITE_AD_RE =
  /^[【\[［(（][^】\]］)）]{0,60}(?:www\.|https?:\/\/|\.(?:com|net|org|cc)\b)[^】\]］)）]{0,60}[】\]］)）]$/i;

const SENTENCE_END_RE = /[。！？!?…”」』;；.]["'”’」』)）]*$/;

/**
 * UTF-16 written without a byte-order mark: the zero high bytes of ASCII
 * characters fall on one side of the code units only. Returns "utf-16le",
 * "utf-16be" or "".
 */
function bomlessUtf16(b) {
  if (b.length < 2 || b.length % 2) return "";
  let even = 0;
  let odd = 0;
  for (let i = 0; i < b.length; i += 2) {
    if (b[i] === 0) even++;
    if (b[i + 1] === 0) odd++;
  }
  if (odd === even) return "";
  const [high, low, enc] = odd > even ? [odd, even, "utf-16le"] : [even, odd, "utf-16be"];
  return low * 4 <= high ? enc : "";
}

function strict(encoding, bytes) {
  try {
    return new TextDecoder(encoding, { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

const nulShare = (text) => (text.length ? (text.match(/\u0000/g) || []).length / text.length : 0);

/** A text file's bytes → its text. */
export function decodeTextBytes(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder("utf-16le").decode(b.subarray(2));
  if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder("utf-16be").decode(b.subarray(2));
  const wide = bomlessUtf16(b);
  const utf8 = strict("utf-8", b);
  // UTF-16 of Latin text is valid UTF-8 full of NUL characters; of Chinese text, it is no UTF-8 at all.
  if (wide && (utf8 == null || nulShare(utf8) >= 0.1)) {
    const text = strict(wide, b);
    if (text != null) return text;
  }
  return utf8 ?? strict("gb18030", b) ?? new TextDecoder("utf-8").decode(b);
}

/** The text of a text file (a browser file), decoded as above. */
export async function readTextFile(file) {
  return decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
}

/** A plain-text file's bytes → its paragraphs joined by blank lines (what a .txt file reads as). */
export function plainTextOfBytes(bytes) {
  return textToParagraphs(decodeTextBytes(bytes)).join("\n\n").trim();
}

/** Plain text → its paragraphs. */
export function textToParagraphs(text) {
  const steps = textToParagraphsSteps(text);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// How many lines between two chances for the page to draw.
const LINES_PER_SLICE = 256;

/**
 * `textToParagraphs` as a generator that yields between slices of lines and
 * returns the paragraphs, so a long text can be split while the page keeps
 * drawing (`fileToPlainText`'s `pause`).
 */
export function* textToParagraphsSteps(text) {
  const lines = String(text == null ? "" : text)
    .replace(/^\uFEFF/, "")
    .replace(/\r\n?/g, "\n")
    .split("\n");
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop(); // the final line break ends a line, not a blank one
  const lengths = [];
  for (const l of lines) {
    const n = l.trim().length;
    if (n) lengths.push(n);
  }
  if (!lengths.length) return [];
  const blankSeparated = lines.length - lengths.length >= 0.15 * lengths.length;
  lengths.sort((a, b) => a - b);
  const wrap = lengths[Math.floor(0.9 * lengths.length)] || 1;
  const shortBelow = (blankSeparated ? 0.6 : 0.75) * wrap;

  const paras = [];
  let cur = null;
  let prev = "";
  let n = 0;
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
  return paras.filter((p) => !TEXT_SITE_AD_RE.test(p));
}
