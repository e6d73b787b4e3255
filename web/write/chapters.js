// Chapter headings in long text: which lines are headings, splitting a section
// into one section per chapter, chapter references in a message, and the
// headings a section shows in the contents. Pure: HTML is parsed inert.
import { parseInert, plainTextOf } from "./model.js";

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
  return plainTextOf(html)
    .split("\n")
    .map((l) => l.trim())
    .filter(isChapterHeading);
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

/** The headings a section shows in the contents list. */
export function pageHeadings(html) {
  const list = [];
  for (const el of parseInert(html).children) {
    const text = (el.textContent || "").replace(/\s+/g, " ").trim();
    if (!text || text.length > MAX_TOC_HEADING || list.includes(text)) continue;
    if (HEADING_TAG_RE.test(el.tagName) || isChapterHeading(text)) list.push(text);
  }
  for (const span of chapterSpans(plainTextOf(html))) if (!list.includes(span.title)) list.push(span.title);
  return list;
}
