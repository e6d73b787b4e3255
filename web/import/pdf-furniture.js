// The furniture a PDF repeats at the top and bottom of its pages (running
// heads and feet, page numbers, a browser's print stamp) told apart from the
// page's text, by its place among a page's lines and by repeating across pages.
import { squashSpaces } from "./text-join.js";
import { URL_RE } from "./pdf-lines.js";

/** Lines at the top and at the bottom of a page that may be furniture. */
export const EDGE_LINES = 3;

/**
 * A browser's print stamp at the start of a line: a date, then a time with
 * optional seconds and AM/PM. The AM/PM must end the word, so a title that
 * starts with "Am…" or "Pm…" keeps its letters.
 */
export const PRINT_STAMP_RE =
  /^\d{1,4}[\/.\-年]\d{1,2}[\/.\-月]\d{1,4}日?[,，]?\s*\d{1,2}\s*[:：]\s*\d{2}(?:\s*[:：]\s*\d{2})?(?:\s*[AaPp]\.?[Mm]\.?(?![A-Za-z]))?/;

/** A line's text with its numbers made "#", so a page number does not change it. */
export function furnitureKey(text) {
  return squashSpaces(String(text || "").toLowerCase().replace(/\d+/g, "#")).trim();
}

const FURNITURE_RES = [
  /^[\s\-–—·]*\d{1,4}[\s\-–—·]*$/, // a bare page number
  /^第\s*\d+\s*页(\s*[,，]?\s*共\s*\d+\s*页)?$/, // 第 3 页，共 9 页
  /^(page\s+)?\d+\s*(of|\/)\s*\d+$/i, // 3 of 9, Page 3/9
  /^page\s+\d+\s+of\s+\d+\b/i, // Page 3 of 9 and more behind it
  PRINT_STAMP_RE,
];

/**
 * Whether a line is page numbering, a print stamp, or a printed page's address
 * line: nothing but addresses and the page counter beside them. An address
 * alone is part of the text, at a page's edge too.
 */
export function looksLikePageFurniture(text) {
  const t = String(text || "").trim();
  if (FURNITURE_RES.some((re) => re.test(t))) return true;
  const withoutUrls = t.replace(URL_RE, "");
  if (withoutUrls === t) return false;
  const withoutCounters = withoutUrls.replace(/\b\d+\s*\/\s*\d+\b/g, "");
  return withoutCounters !== withoutUrls && withoutCounters.trim() === "";
}

function edgeIndexes(total) {
  const idx = new Set();
  for (let i = 0; i < Math.min(EDGE_LINES, total); i++) idx.add(i);
  for (let i = Math.max(0, total - EDGE_LINES); i < total; i++) idx.add(i);
  return idx;
}

/**
 * The indexes of a page's lines that may be furniture: the first and the last
 * three in the content's order, and the top and the bottom line on the page
 * (a running head the typesetter drew after the text stands first on the page
 * but in the middle of its content).
 */
export function pageEdgeIndexes(lines) {
  const idx = edgeIndexes(lines.length);
  let top = -1;
  let bottom = -1;
  lines.forEach((l, i) => {
    if (top < 0 || l.y > lines[top].y) top = i;
    if (bottom < 0 || l.y < lines[bottom].y) bottom = i;
  });
  if (top >= 0) idx.add(top).add(bottom);
  return idx;
}

/** The keys of edge lines that recur on enough pages to be running heads or feet. */
export function findRepeatedEdgeLines(pageLines) {
  const pages = pageLines || [];
  const need = Math.max(3, Math.ceil(0.4 * pages.length));
  const counts = new Map();
  for (const lines of pages) {
    const seen = new Set();
    for (const i of edgeIndexes(lines.length)) {
      const key = furnitureKey(lines[i].text);
      if (key.length < 4 || seen.has(key)) continue;
      seen.add(key);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
  }
  const repeated = new Set();
  for (const [key, n] of counts) if (n >= need) repeated.add(key);
  return repeated;
}

/** A running head's opening words: the first two words of its key. */
function headPrefix(key) {
  return /^\S*(?: \S+)?/.exec(key)[0];
}

/**
 * Running heads whose words change with the chapter or section ("User Guide
 * Chapter 2 Graphics", "CHAPTER 3. 工具的配置 3.6. SBUILD"): edge lines that open
 * with the same two words at the same height on as many pages as a repeated
 * line needs, in a document of four pages or more. Gives a set of such
 * openings (see `headPrefix`).
 */
export function findRunningHeadPrefixes(pageLines) {
  const pages = pageLines || [];
  const prefixes = new Set();
  // Heads that change with the chapter belong to documents of some length.
  if (pages.length < 4) return prefixes;
  const need = Math.max(3, Math.ceil(0.4 * pages.length));
  const counts = new Map();
  for (const lines of pages) {
    const seen = new Set();
    for (const i of pageEdgeIndexes(lines)) {
      // A head is a title, not a sentence: it neither opens in lower case nor ends like a sentence.
      const text = lines[i].text;
      if (/^[a-z]/.test(text) || /[.,;:!?。，；：！？]$/.test(text)) continue;
      const prefix = headPrefix(furnitureKey(text));
      if (prefix.length < 4 || !/[a-z\u3400-\u9fff]/.test(prefix)) continue;
      const slot = `${prefix}@${Math.round(lines[i].y / 2)}`;
      if (seen.has(slot)) continue;
      seen.add(slot);
      counts.set(slot, (counts.get(slot) || 0) + 1);
    }
  }
  for (const [slot, n] of counts) if (n >= need) prefixes.add(slot.slice(0, slot.lastIndexOf("@")));
  return prefixes;
}

/** Whether an edge line's text is furniture: page numbering, a repeated line, or a running head's opening. */
export function isFurnitureText(text, repeated, headPrefixes) {
  if (looksLikePageFurniture(text)) return true;
  const key = furnitureKey(text);
  return (!!repeated && repeated.has(key)) || (!!headPrefixes && headPrefixes.has(headPrefix(key)));
}

export function isPageFurniture(line, index, total, repeated) {
  if (!(index < EDGE_LINES || index >= total - EDGE_LINES)) return false;
  return isFurnitureText(line.text, repeated);
}

/** The page title a browser prints after its date stamp at the top of the first page; "" when none. */
export function printedTitleFrom(pageLines) {
  const first = (pageLines && pageLines[0]) || [];
  for (const line of first.slice(0, EDGE_LINES)) {
    const m = PRINT_STAMP_RE.exec(line.text);
    if (!m) continue;
    const rest = line.text.slice(m[0].length).trim();
    if (rest.length >= 4) return rest;
  }
  return "";
}
