// The furniture a PDF repeats at the top and bottom of its pages (running
// heads and feet, page numbers, a browser's print stamp) told apart from the
// page's text, by its place among a page's lines and by repeating across pages.
import { percentileOf } from "../../shared/index.js";
import { URL_RE } from "../addresses.js";
import { tableRowIndexes } from "../cells.js";
import { EDGE_LINES, furnitureKey, edgeIndexes, pageEdgeIndexes, headPrefix, slotOf, headStandsAt, LETTER_RE, readsAsSentence } from "./edges.js";
import { bandLines, numberedBandLines, repeatedBandLines, headsEndingAlike, headsOnTwoPages } from "./heads.js";

export { EDGE_LINES, furnitureKey, pageEdgeIndexes };


/**
 * A browser's print stamp at the start of a line: a date, then a time with
 * optional seconds and AM/PM. The AM/PM must end the word, so a title that
 * starts with "Am…" or "Pm…" keeps its letters.
 */
export const PRINT_STAMP_RE =
  /^\d{1,4}[\/.\-年]\d{1,2}[\/.\-月]\d{1,4}日?[,，]?\s*\d{1,2}\s*[:：]\s*\d{2}(?:\s*[:：]\s*\d{2})?(?:\s*[AaPp]\.?[Mm]\.?(?![A-Za-z]))?/;


const FURNITURE_RES = [
  /^[\s\-–—·]*\d{1,4}[\s\-–—·]*$/, // a bare page number
  /^第\s*\d+\s*页(\s*[,，]?\s*共\s*\d+\s*页)?$/, // 第 3 页，共 9 页
  /^(page\s+)?\d+\s*(of|\/)\s*\d+$/i, // 3 of 9, Page 3/9
  /^page\s+\d+\s+of\s+\d+\b/i, // Page 3 of 9 and more behind it
  PRINT_STAMP_RE,
];

/** The label a browser may print before a page's address ("URL:", "Permalink:"). */
const ADDRESS_LABEL_RE = /(?:\bPerm\.\s*Link|\bPermalink|\bURL|\bLink)\.?\s*[:：]\s*(?=https?:\/\/|www\.)/gi;

/**
 * Whether a line is page numbering, a print stamp, or a printed page's address
 * line: nothing but addresses (each perhaps after its label, "URL:") and the
 * page counter beside them. An address alone, or after its label, is part of
 * the text, at a page's edge too (an entry of a bibliography ends so).
 */
export function looksLikePageFurniture(text) {
  const t = String(text || "").trim();
  if (FURNITURE_RES.some((re) => re.test(t))) return true;
  const withoutUrls = t.replace(ADDRESS_LABEL_RE, "").replace(URL_RE, "");
  if (withoutUrls === t) return false;
  const withoutCounters = withoutUrls.replace(/\b\d+\s*\/\s*\d+\b/g, "");
  return withoutCounters !== withoutUrls && withoutCounters.trim() === "";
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


/**
 * Running heads whose words change with the chapter or section ("User Guide
 * Chapter 2 Graphics", "CHAPTER 3. 工具的配置 3.6. SBUILD"): edge lines that open
 * with the same two words at the same height on as many pages as a repeated
 * line needs, in a document of four pages or more. Gives a map from each such
 * opening (see `headPrefix`) to the height slots it stands at.
 */
export function findRunningHeadPrefixes(pageLines) {
  const pages = pageLines || [];
  const prefixes = new Map();
  // Heads that change with the chapter belong to documents of some length.
  if (pages.length < 4) return prefixes;
  const need = Math.max(3, Math.ceil(0.4 * pages.length));
  const counts = new Map();
  for (const lines of pages) {
    const seen = new Set();
    for (const i of pageEdgeIndexes(lines)) {
      // A head is a title, not a sentence: it neither opens in lower case nor ends like a sentence.
      const text = lines[i].text;
      if (readsAsSentence(text)) continue;
      const prefix = headPrefix(furnitureKey(text));
      if (prefix.length < 4 || !LETTER_RE.test(prefix)) continue;
      const slot = `${prefix}@${slotOf(lines[i].y)}`;
      if (seen.has(slot)) continue;
      seen.add(slot);
      counts.set(slot, (counts.get(slot) || 0) + 1);
    }
  }
  for (const [slot, n] of counts) {
    if (n < need) continue;
    const at = slot.lastIndexOf("@");
    const prefix = slot.slice(0, at);
    if (!prefixes.has(prefix)) prefixes.set(prefix, new Set());
    prefixes.get(prefix).add(Number(slot.slice(at + 1)));
  }
  return prefixes;
}


/**
 * Whether an edge line's text is furniture: page numbering, a repeated line,
 * or a running head's opening at the head's own height (`y`; a line of the
 * text lower down that opens with the head's words is the text's).
 */
export function isFurnitureText(text, repeated, headPrefixes, y) {
  if (looksLikePageFurniture(text)) return true;
  const key = furnitureKey(text);
  if (repeated && repeated.has(key)) return true;
  const slots = headPrefixes && headPrefixes.get(headPrefix(key));
  return !!slots && (y === undefined || headStandsAt(slots, y));
}

/**
 * Every page's furniture, as a set of its lines: among the edge lines
 * (`pageEdgeIndexes`), page numbering, lines repeated across the document
 * and running heads' openings at their height; in the top and bottom bands,
 * heads and feet holding the page's number and heads repeated over a stretch
 * of pages; and heads ending with the guide's name (`lineStep`: the body's
 * line step, which a head stands further above the text than). A line of the
 * text is never furniture for opening with a head's words.
 */
export function findPageFurniture(pageLines, lineStep = 0, bodyHeight = 0) {
  const pages = pageLines || [];
  const repeated = findRepeatedEdgeLines(pages);
  const headPrefixes = findRunningHeadPrefixes(pages);
  const furniture = new Set();
  pages.forEach((lines) => {
    for (const i of pageEdgeIndexes(lines)) {
      if (isFurnitureText(lines[i].text, repeated, headPrefixes, lines[i].y)) furniture.add(lines[i]);
    }
  });
  const bands = pages.map(bandLines);
  for (const l of numberedBandLines(bands)) furniture.add(l);
  for (const l of repeatedBandLines(bands)) furniture.add(l);
  for (const l of headsEndingAlike(pages, lineStep)) furniture.add(l);
  for (const l of headsOnTwoPages(pages, furniture, bodyHeight)) furniture.add(l);
  for (const lines of pages) {
    const rows = tableRowIndexes(lines, percentileOf(lines.map((l) => l.xEnd), 0.9));
    lines.forEach((l, i) => {
      if (furniture.has(l) && goesOnAsTable(lines, i, rows) && !looksLikePageFurniture(l.text)) furniture.delete(l);
    });
  }
  return furniture;
}


/**
 * Whether the line at `i` is a row of a table (of `rows`, the page's) that
 * goes on next to it, a row's step away (two type heights at most). A long
 * table's heading row, repeated at the top of each page it goes on over, and
 * its rows at a page's edges, whose words recur with other numbers, are the
 * table's, not the page's furniture; a running head stands further from the
 * text.
 */
function goesOnAsTable(lines, i, rows) {
  const l = lines[i];
  const near = (k) => rows.has(k) && Math.abs(lines[k].y - l.y) < 2 * l.height;
  return rows.has(i) && (near(i - 1) || near(i + 1));
}

export function isPageFurniture(line, index, total, repeated) {
  if (!(index < EDGE_LINES || index >= total - EDGE_LINES)) return false;
  return isFurnitureText(line.text, repeated);
}

/**
 * Whether `line` is drawn alike, the same words in the same type at the same
 * place, among the edge lines of two other pages or more (of `pageLines`): a
 * watermark ("DRAFT" across each page), never a title, which a journal
 * repeats above its pages, if at all, in other type or at another place.
 */
export function drawnAlikeOnOtherPages(line, pageLines) {
  let alike = 0;
  for (const lines of pageLines) {
    if (lines.includes(line)) continue;
    for (const i of pageEdgeIndexes(lines)) {
      const l = lines[i];
      if (l.text === line.text && Math.abs(l.y - line.y) < 2 && Math.abs(l.height - line.height) < 0.05 * line.height) {
        if (++alike >= 2) return true;
        break;
      }
    }
  }
  return false;
}

/**
 * Whether a line among the first three of the first page, in type larger than
 * the body's, is the title taken back from the furniture: not page numbering,
 * and not drawn alike on other pages (a watermark).
 */
export function keepsTitleLine(line, index, pageIndex, pageLines, bodyHeight) {
  return (
    pageIndex === 0 &&
    index < 3 &&
    line.height >= 1.08 * bodyHeight &&
    !looksLikePageFurniture(line.text) &&
    !drawnAlikeOnOtherPages(line, pageLines)
  );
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
