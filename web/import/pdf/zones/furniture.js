// The furniture a PDF repeats at the top and bottom of its pages (running
// heads and feet, page numbers, a browser's print stamp) told apart from the
// page's text, by its place among a page's lines and by repeating across pages.
import { squashSpaces, percentileOf, medianOf, CLAUSE_END_RE } from "../../shared/index.js";
import { URL_RE } from "../addresses.js";
import { hasNoteMark, markKeys, noteKeyOf } from "../note-marks.js";
import { tableRowIndexes } from "../cells.js";
import { numberedBandLines } from "./page-numbers.js";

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

/** A line that opens in lower case, in any script with case. */
const LOWER_START_RE = /^\p{Ll}/u;
/** A letter of any script: a head's words hold some, a line of numbers and marks none. */
const LETTER_RE = /\p{L}/u;

/** Whether a line reads as a sentence of the text, not as a head or a title: it opens in lower case or ends like a sentence. */
const readsAsSentence = (text) => LOWER_START_RE.test(text) || CLAUSE_END_RE.test(text);

/** A running head's opening words: the first two words of its key. */
function headPrefix(key) {
  return /^\S*(?: \S+)?/.exec(key)[0];
}

/** The height slot a head is counted at: heads drawn within a unit or two of each other share one. */
const slotOf = (y) => Math.round(y / 2);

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

/** Whether a head found by `findRunningHeadPrefixes` stands at `y` (within a slot of where it was counted). */
function headStandsAt(slots, y) {
  const s = slotOf(y);
  return slots.has(s) || slots.has(s - 1) || slots.has(s + 1);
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

/** The lines of a page level with its highest or its lowest line: its top and bottom bands. */
function bandLines(lines) {
  let top = -Infinity;
  let bottom = Infinity;
  for (const l of lines) {
    if (l.y > top) top = l.y;
    if (l.y < bottom) bottom = l.y;
  }
  return lines.filter((l) => l.y >= top - 1.5 || l.y <= bottom + 1.5);
}

/**
 * Lines at a page's top or bottom that repeat at the same height over a
 * stretch of pages: a chapter's title above each of its pages ("The Root
 * Filesystem"). The same words at the same height on three pages or more,
 * covering at least half of the pages from the first to the last of them.
 */
function repeatedBandLines(bands) {
  const seen = new Map();
  bands.forEach((band, p) => {
    for (const l of band) {
      const words = furnitureKey(l.text);
      if (words.length < 4) continue;
      const key = `${words}@${slotOf(l.y)}`;
      if (!seen.has(key)) seen.set(key, []);
      const list = seen.get(key);
      if (list.length && list[list.length - 1].p === p) continue;
      list.push({ p, l });
    }
  });
  const lines = new Set();
  for (const list of seen.values()) {
    if (list.length < 3 || list[list.length - 1].p - list[0].p + 1 > 2 * list.length) continue;
    for (const { l } of list) lines.add(l);
  }
  return lines;
}

/**
 * A page's head: its highest line, with the line right under it when the
 * head wraps onto it (the same type, a line's drop below, and set off from
 * what follows by more space or other type), standing apart from the text
 * under it by a gap wider than the body's line step (`lineStep`, 0 when not
 * known). Null on a page without such a head.
 */
function topHead(lines, lineStep) {
  const top = [];
  for (const l of lines) {
    let k = top.length;
    while (k > 0 && top[k - 1].y < l.y) k--;
    if (k < 3) top.splice(k, 0, l);
    if (top.length > 3) top.pop();
  }
  if (!top.length) return null;
  const [first, second, third] = top;
  const sameType = (a, b) => Math.abs(a.height - b.height) <= 0.05 * a.height;
  const drop = second ? first.y - second.y : 0;
  const wraps =
    second && sameType(first, second) && drop > 0 && drop <= 1.5 * first.height &&
    (!third || !sameType(second, third) || second.y - third.y > 1.3 * drop);
  const head = wraps ? [first, second] : [first];
  const last = head[head.length - 1];
  const below = top[head.length];
  if (below && last.y - below.y < Math.max(1.5 * last.height, 1.25 * lineStep)) return null;
  return { lines: head, text: head.map((l) => l.text).join(" "), y: first.y };
}

/** A head's closing words, the guide's name it ends with: its key's last two words, or null when they are too short to tell. */
function headEnding(text) {
  if (readsAsSentence(text)) return null;
  const words = furnitureKey(text).split(" ");
  if (words.length < 2) return null;
  const end = words.slice(-2).join(" ");
  return end.length >= 8 && LETTER_RE.test(end) ? end : null;
}

/**
 * Running heads whose changing part comes first, the guide's name after it
 * ("Sounding the channel   The Tidewater Handbook"), the title alone on the
 * other pages: page heads that end with the same two words at the same height
 * on as many pages as a repeated line needs, in a document of four pages or
 * more. A head wrapped onto a second line is one head.
 */
function headsEndingAlike(pages, lineStep) {
  const lines = new Set();
  if (pages.length < 4) return lines;
  const need = Math.max(3, Math.ceil(0.4 * pages.length));
  const heads = pages.map((lines) => topHead(lines, lineStep)).map((h) => (h ? { ...h, end: headEnding(h.text) } : null));
  const slots = new Map();
  for (const h of heads) {
    if (!h || !h.end) continue;
    const key = `${h.end}@${slotOf(h.y)}`;
    slots.set(key, (slots.get(key) || 0) + 1);
  }
  const found = new Map();
  for (const [key, n] of slots) {
    if (n < need) continue;
    const at = key.lastIndexOf("@");
    if (!found.has(key.slice(0, at))) found.set(key.slice(0, at), new Set());
    found.get(key.slice(0, at)).add(Number(key.slice(at + 1)));
  }
  for (const h of heads) {
    const at = h && h.end && found.get(h.end);
    if (at && headStandsAt(at, h.y)) for (const l of h.lines) lines.add(l);
  }
  return lines;
}

/**
 * Every page's furniture, as a set of its lines: among the edge lines
 * (`pageEdgeIndexes`), page numbering, lines repeated across the document
 * and running heads' openings at their height; in the top and bottom bands,
 * heads and feet holding the page's number and heads repeated over a stretch
 * of pages; and heads ending with the guide's name (`lineStep`: the body's
 * line step, which a head stands further above the text than). A line of the
 * text is never furniture for opening with a head's words, nor a table's row
 * going on, nor a footnote (`bodyHeight`: the body's type height, which a
 * note's is below; the lines' median when not given).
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
  const body = bodyHeight || medianOf(pages.flat().map((l) => l.height));
  for (const lines of pages) {
    const rows = tableRowIndexes(lines, percentileOf(lines.map((l) => l.xEnd), 0.9));
    lines.forEach((l, i) => {
      if (furniture.has(l) && (goesOnAsTable(lines, i, rows) || isMarkedNote(lines, l, body)) && !looksLikePageFurniture(l.text)) furniture.delete(l);
    });
  }
  return furniture;
}

/**
 * Whether `l` is a footnote of its page (`lines`): in type smaller than the
 * body's, opened by its number, under a line of the text that carries a
 * raised mark of that number. Notes that say the same words but for their
 * numbers ("5 The readings are in the register for 1950, page 21.") recur at
 * the foot of page after page as a running foot does; each is its mark's.
 */
function isMarkedNote(lines, l, bodyHeight) {
  if (!(l.height < 0.88 * bodyHeight) || !hasNoteMark(l.text)) return false;
  const key = noteKeyOf(l.text);
  return !!key && lines.some((m) => m.noteMarks && m.y > l.y && m.noteMarks.some((n) => markKeys(n.mark).includes(key)));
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
