// Chapter headings in long text: which lines are headings, splitting a section
// into one section per chapter, chapter references in a message, and the
// headings a section shows in the contents. Pure: HTML is parsed inert.
import { parseInert, readInert, pieceText } from "../document/model.js";

/** A Chinese numbered chapter, volume, part or episode heading at the start of a line. */
export const CHAPTER_CN = /^第\s*[0-9０-９一二三四五六七八九十百千万零〇两]+\s*[章回节卷部篇集幕话]/;
/** A Chinese prologue, preface, epilogue, afterword or extra at the start of a line. */
export const CHAPTER_CN_SPECIAL = /^(楔子|序章|序言|序幕|引子|前言|尾声|终章|后记|番外)/;
/** An English chapter, part or book heading, or a prologue, epilogue or interlude. */
export const CHAPTER_EN =
  /^(chapter|part|book)\s+([0-9]+|[ivxlcdm]+|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty)\b|^(prologue|epilogue|interlude)\b/i;
// A line that ends like a sentence is never a heading.
const SENTENCE_END = /[。！？!?；;，,…」”]$/;
/** A reference to a chapter anywhere in a text (every occurrence). */
export const CHAPTER_REF = /第\s*([0-9０-９]+|[一二三四五六七八九十百千零〇两]+)\s*([章回节卷部篇集幕话])|\b(chapter|part|book)\s+([0-9]+)\b/gi;

const MAX_HEADING = 40;
const MAX_EN_WORDS = 10;

/** Whether one line reads as a chapter heading. */
export function isChapterHeading(line) {
  const s = String(line ?? "").replace(/\s+/g, " ").trim();
  if (!s || s.length > MAX_HEADING) return false;
  if (SENTENCE_END.test(s)) return false;
  if (CHAPTER_CN.test(s) || CHAPTER_CN_SPECIAL.test(s)) return true;
  return CHAPTER_EN.test(s) && s.split(" ").length <= MAX_EN_WORDS;
}

/** The chapter-heading lines of section HTML, in order (trimmed). */
export function chapterHeadingsIn(html) {
  const out = [];
  for (const b of sectionFacts(html)) out.push(...b.lines);
  return out;
}

// ---- a section's top-level blocks ------------------------------------------------------------
//
// Headings are asked for at every keystroke, and the section's HTML is new at
// each one. Parsed and tested whole, a long section costs its whole length
// per key; cut into its top-level blocks, each block's findings are kept by
// its HTML, so a keystroke costs one scan of the tags and the block typed in.

const TAG_RE = /<!--[\s\S]*?-->|<(\/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>/g;
const VOID_TAGS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);

/**
 * The HTML cut at the ends of its top-level elements, as `topLevelBlocks`,
 * with the depth the scan ended at and whether its last piece ended at a cut.
 */
function scanBlocks(s) {
  const blocks = [];
  let depth = 0;
  let from = 0;
  TAG_RE.lastIndex = 0;
  for (let m = TAG_RE.exec(s); m; m = TAG_RE.exec(s)) {
    if (m[2] === undefined) continue; // a comment
    const name = m[2].toLowerCase();
    if (VOID_TAGS.has(name) || m[0].endsWith("/>")) {
      if (depth === 0) {
        blocks.push(s.slice(from, TAG_RE.lastIndex));
        from = TAG_RE.lastIndex;
      }
      continue;
    }
    if (m[1]) {
      depth = Math.max(0, depth - 1);
      if (depth === 0) {
        blocks.push(s.slice(from, TAG_RE.lastIndex));
        from = TAG_RE.lastIndex;
      }
    } else depth++;
  }
  const whole = from === s.length && depth === 0;
  if (from < s.length) blocks.push(s.slice(from));
  return { blocks, whole };
}

/** The HTML cut at the ends of its top-level elements: every piece, joined, is the HTML again. */
export function topLevelBlocks(html) {
  return scanBlocks(String(html ?? "")).blocks;
}

const blockMemo = new Map();
const BLOCK_MEMO_MAX = 50000;

/**
 * What one top-level block gives the contents: `head`, its text when the
 * element reads as a heading (a heading tag, or a chapter-heading line),
 * `lines`, its chapter-heading lines, `chars`, the length of its plain text,
 * and `filled`, whether that holds more than white space; remembered by the
 * block's HTML.
 */
function blockHeads(block) {
  let found = blockMemo.get(block);
  if (found) return found;
  const head = readInert(block, (body) => {
    let found = null;
    for (const el of body.children) {
      const text = (el.textContent || "").replace(/\s+/g, " ").trim();
      if (!text || text.length > MAX_TOC_HEADING) continue;
      if (HEADING_TAG_RE.test(el.tagName) || isChapterHeading(text)) found = found ? [...found, text] : [text];
    }
    return found;
  });
  const plain = pieceText(block);
  const lines = plain
    .split("\n")
    .map((l) => l.trim())
    .filter(isChapterHeading);
  found = { head, lines, chars: plain.length, filled: plain.trim() !== "" };
  if (blockMemo.size >= BLOCK_MEMO_MAX) blockMemo.clear();
  blockMemo.set(block, found);
  return found;
}

const LINE_END_TAGS = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "LI"]);

/** A parsed node's plain text as `stripHtmlToText` gives it: a line break after each line's element and for each BR. */
function plainOfNode(n) {
  if (n.nodeType === 3) return n.data;
  if (n.nodeType !== 1) return "";
  if (n.tagName === "BR") return "\n";
  let s = "";
  for (let c = n.firstChild; c; c = c.nextSibling) s += plainOfNode(c);
  return LINE_END_TAGS.has(n.tagName) ? s + "\n" : s;
}

/** What blockHeads finds, from a block's text before its element, and the element (none for a last run of text). */
function factsOf(before, el) {
  let head = null;
  if (el) {
    const text = (el.textContent || "").replace(/\s+/g, " ").trim();
    if (text && text.length <= MAX_TOC_HEADING && (HEADING_TAG_RE.test(el.tagName) || isChapterHeading(text))) head = [text];
  }
  const plain = before + (el ? plainOfNode(el) : "");
  const lines = plain
    .split("\n")
    .map((l) => l.trim())
    .filter(isChapterHeading);
  return { head, lines, chars: plain.length, filled: plain.trim() !== "" };
}

/**
 * The findings of every block of a long section (`blocks`, cut from `s`)
 * from one reading of the whole, where reading each block apart costs a
 * parse each; null when the blocks and the parsed top-level nodes do not
 * pair up one to one (then each block is read apart).
 */
function factsOfWhole(blocks, s) {
  return readInert(s, (body) => {
    const out = [];
    let before = "";
    let open = false; // nodes met since the last block ended
    for (let n = body.firstChild; n; n = n.nextSibling) {
      if (n.nodeType !== 1) {
        if (n.nodeType === 3) before += n.data;
        open = true;
        continue;
      }
      const block = blocks[out.length];
      const tag = n.tagName.toLowerCase();
      if (block === undefined || !(VOID_TAGS.has(tag) || block.endsWith("</" + tag + ">"))) return null;
      out.push(factsOf(before, n));
      before = "";
      open = false;
    }
    if (open) out.push(factsOf(before, null));
    return out.length === blocks.length ? out : null;
  });
}

/** The text with "&", "<" and ">" escaped (quotes are left as they are). */
export function escapeHtmlBasic(s) {
  return String(s ?? "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/**
 * The section split before each top-level heading block: [{ title, html }],
 * the first part's title null when it had no heading; null with fewer than
 * two heading blocks.
 */
export function splitIntoChapters(html) {
  const body = parseInert(html);
  const parts = [{ title: null, nodes: [] }];
  for (const node of body.childNodes) {
    if (node.nodeType === 1) {
      const text = (node.textContent || "").trim();
      if (isChapterHeading(text)) parts.push({ title: text.replace(/[ \t]+/g, " "), nodes: [] });
      else parts[parts.length - 1].nodes.push(node);
    } else if (node.nodeType === 3 && node.data.trim()) {
      parts[parts.length - 1].nodes.push(node);
    }
  }
  if (parts.length < 3) return null;
  if (!parts[0].nodes.some((n) => (n.textContent || "").trim())) parts.shift();
  return parts.map((p) => ({
    title: p.title,
    html: p.nodes.map((n) => (n.nodeType === 1 ? n.outerHTML : "<p>" + escapeHtmlBasic(n.data.trim()) + "</p>")).join(""),
  }));
}

const CN_DIGITS = { 零: 0, 〇: 0, 一: 1, 二: 2, 两: 2, 三: 3, 四: 4, 五: 5, 六: 6, 七: 7, 八: 8, 九: 9 };
const CN_UNITS = { 十: 10, 百: 100, 千: 1000 };

/** The value of a number written in Chinese numerals (十二 → 12, 一百零五 → 105). */
export function cnNumber(str) {
  let total = 0;
  let digit = 0;
  for (const ch of String(str ?? "")) {
    if (ch in CN_DIGITS) digit = CN_DIGITS[ch];
    else if (ch in CN_UNITS) {
      total += (digit || 1) * CN_UNITS[ch];
      digit = 0;
    }
  }
  return total + digit;
}

const toAsciiDigits = (s) => s.replace(/[０-９]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xff10 + 48));

/** The normalised chapter references of a text: "第4章", "chapter 4", … */
export function chapterKeys(text) {
  const keys = new Set();
  for (const m of String(text ?? "").matchAll(CHAPTER_REF)) {
    if (m[1] !== undefined) {
      const n = /^[0-9０-９]+$/.test(m[1]) ? parseInt(toAsciiDigits(m[1]), 10) : cnNumber(m[1]);
      keys.add("第" + n + m[2]);
    } else {
      keys.add(m[3].toLowerCase() + " " + Number(m[4]));
    }
  }
  return keys;
}

/** For each chapter-heading line of a plain text: { title, keys, start, end }. */
export function chapterSpans(plain) {
  const text = String(plain ?? "");
  const spans = [];
  let offset = 0;
  for (const line of text.split("\n")) {
    const title = line.trim();
    if (isChapterHeading(title)) spans.push({ title, keys: chapterKeys(title), start: offset, end: text.length });
    offset += line.length + 1;
  }
  for (let i = 0; i + 1 < spans.length; i++) spans[i].end = spans[i + 1].start;
  return spans;
}

const HEADING_TAG_RE = /^H[1-4]$/;
const MAX_TOC_HEADING = 80;

// The findings of the sections asked for last. The contents, its dots and the
// chapter hint all ask about the same HTML in one drawing; and a keystroke
// changes one place of a long section, so its findings are those of the
// version before, but for the blocks between the first and the last changed
// character: only those are cut and looked at again.
let lastFacts = { html: null, facts: [] };
const longFacts = []; // { html, ends, facts } of long sections, the latest first
const LONG_HTML = 20000;
const LONG_KEPT = 4;

// (pieces compared whole: the engine compares two strings at memory speed,
// but a string's startsWith or endsWith a character at a time)

/** How many characters `a` and `b` share at their start (at most `max`). */
function sharedStart(a, b, max) {
  let i = 0;
  for (const step of [65536, 4096, 256]) {
    while (i + step <= max && a.slice(i, i + step) === b.slice(i, i + step)) i += step;
  }
  while (i < max && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

/** How many characters `a` and `b` share at their end (at most `max`). */
function sharedEnd(a, b, max) {
  let i = 0;
  for (const step of [65536, 4096, 256]) {
    while (i + step <= max && a.slice(a.length - i - step, a.length - i) === b.slice(b.length - i - step, b.length - i)) i += step;
  }
  while (i < max && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}

/** The findings of `s` made from those of an earlier version `was`, or null when too little of it stayed. */
function factsFrom(was, s) {
  const max = Math.min(was.html.length, s.length);
  const head = sharedStart(was.html, s, max);
  const tail = sharedEnd(was.html, s, max - head);
  if (head + tail < max / 2) return null;
  const { ends, facts } = was;
  const delta = s.length - was.html.length;
  // the blocks wholly inside the unchanged start, and from the first wholly inside the unchanged end
  let keepHead = 0;
  while (keepHead < ends.length && ends[keepHead] <= head) keepHead++;
  let keepTail = ends.length;
  while (keepTail > keepHead && (keepTail - 1 === 0 ? 0 : ends[keepTail - 2]) >= was.html.length - tail) keepTail--;
  const from = keepHead ? ends[keepHead - 1] : 0;
  const to = keepTail > 0 && keepTail <= ends.length - 1 ? ends[keepTail - 1] + delta : s.length;
  const middle = scanBlocks(s.slice(from, to));
  // the piece scanned anew must end where a kept block begins, as a whole scan would cut it
  if (!middle.whole && to !== s.length) return null;
  const newEnds = ends.slice(0, keepHead);
  let at = from;
  for (const b of middle.blocks) newEnds.push((at += b.length));
  for (let i = keepTail; i < ends.length; i++) newEnds.push(ends[i] + delta);
  return { html: s, ends: newEnds, facts: facts.slice(0, keepHead).concat(middle.blocks.map(blockHeads), facts.slice(keepTail)) };
}

function longSectionFacts(s) {
  let found = longFacts.find((x) => x.html === s) || null;
  if (!found) {
    for (const was of longFacts) if ((found = factsFrom(was, s))) break;
  }
  if (!found) {
    const blocks = topLevelBlocks(s);
    const ends = [];
    let at = 0;
    for (const b of blocks) ends.push((at += b.length));
    found = { html: s, ends, facts: factsOfWhole(blocks, s) || blocks.map(blockHeads) };
  }
  const i = longFacts.indexOf(found);
  if (i >= 0) longFacts.splice(i, 1);
  longFacts.unshift(found);
  if (longFacts.length > LONG_KEPT) longFacts.length = LONG_KEPT;
  return found.facts;
}

/**
 * The findings of a long section gathered a piece at a time, for one built a
 * piece at a time: `add(piece)` for each piece in order (each ending where a
 * top-level block ends), then `keep(html)` with the section's HTML, which
 * are the pieces joined (anything else keeps nothing), so that asking about
 * it costs no reading of the whole.
 */
export function sectionFactsInPieces() {
  const pieces = [];
  const ends = [];
  const facts = [];
  let at = 0;
  return {
    add(piece) {
      const blocks = topLevelBlocks(piece);
      const found = factsOfWhole(blocks, piece) || blocks.map(blockHeads);
      for (let i = 0; i < blocks.length; i++) {
        ends.push((at += blocks[i].length));
        facts.push(found[i]);
      }
      pieces.push(piece);
    },
    keep(html) {
      const s = String(html ?? "");
      if (s.length < LONG_HTML || s.length !== at || pieces.join("") !== s) return;
      const i = longFacts.findIndex((x) => x.html === s);
      if (i >= 0) longFacts.splice(i, 1);
      longFacts.unshift({ html: s, ends, facts });
      if (longFacts.length > LONG_KEPT) longFacts.length = LONG_KEPT;
    },
  };
}

/** What each top-level block of a section gives (see blockHeads), in order. */
function sectionFacts(html) {
  const s = String(html ?? "");
  if (lastFacts.html !== s) lastFacts = { html: s, facts: s.length >= LONG_HTML ? longSectionFacts(s) : topLevelBlocks(s).map(blockHeads) };
  return lastFacts.facts;
}

/** The length of a section's plain text (`stripHtmlToText`) and whether it holds more than white space. */
export function sectionTextSize(html) {
  let chars = 0;
  let filled = false;
  for (const b of sectionFacts(html)) {
    chars += b.chars;
    filled = filled || b.filled;
  }
  return { chars, filled };
}

/** The headings a section shows in the contents list: its heading elements, then its chapter-heading lines. */
export function pageHeadings(html) {
  const seen = new Set();
  const list = [];
  const add = (text) => {
    if (seen.has(text)) return;
    seen.add(text);
    list.push(text);
  };
  const blocks = sectionFacts(html);
  for (const b of blocks) if (b.head) b.head.forEach(add);
  for (const b of blocks) b.lines.forEach(add);
  return list;
}
