// A PDF page's text, as the PDF library hands it over (a flat list of
// positioned runs), turned back into visual lines; the furniture a PDF repeats
// at the top and bottom of its pages recognised; and lines grouped into
// paragraph blocks by spacing, indent and type size.
//
// Coordinates are the page's own: y grows up the page, so a lower line has a
// smaller y.
import { joinTextFragments, medianOf } from "./text-join.js";

/** Lines at the top and at the bottom of a page that may be furniture. */
export const EDGE_LINES = 3;
const DEFAULT_HEIGHT = 12;

/** The text ends like a sentence (after optional white space). */
export const SENTENCE_END_RE = /[。．.！!？?；;："”』」）)\]】]\s*$/;

/**
 * A browser's print stamp at the start of a line: a date, then a time with
 * optional seconds and AM/PM. The AM/PM must end the word, so a title that
 * starts with "Am…" or "Pm…" keeps its letters.
 */
export const PRINT_STAMP_RE =
  /^\d{1,4}[\/.\-年]\d{1,2}[\/.\-月]\d{1,4}日?[,，]?\s*\d{1,2}\s*[:：]\s*\d{2}(?:\s*[:：]\s*\d{2})?(?:\s*[AaPp]\.?[Mm]\.?(?![A-Za-z]))?/;

/** A web address: the http(s) scheme or "www.", up to white space or a closing mark. */
export const URL_RE = /(?:https?:\/\/|www\.)[^\s<>"'）)】\]]*/gi;

const squash = (s) => s.replace(/\s+/g, " ");

/**
 * A run in smaller type set within the line's own type body: a note mark
 * raised above the baseline, or an index lowered below it. It stays on its
 * line instead of becoming a line (and a paragraph) of its own.
 */
function raisedOrLowered(line, y, h) {
  return h < line.height && y - line.y <= 0.6 * line.height && line.y - y <= 0.35 * line.height;
}

/** One page's text runs → its lines (`PdfLine`: y, x0, xEnd, height, text), in the runs' own order. */
export function pdfItemsToLines(items) {
  const lines = [];
  let cur = null;
  for (const it of items || []) {
    if (!it || typeof it.str !== "string" || !it.str.trim() || !it.transform) continue;
    const t = it.transform;
    const x = Number(t[4]);
    const y = Number(t[5]);
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    const h = Math.abs(Number(t[3])) || Math.abs(Number(it.height)) || DEFAULT_HEIGHT;
    const w = Number(it.width) || 0;
    if (cur && (Math.abs(cur.y - y) <= Math.max(1.5, 0.45 * h) || raisedOrLowered(cur, y, h))) {
      cur.text =
        x - cur.xEnd > 0.28 * h ? squash(joinTextFragments(cur.text, " " + it.str)) : joinTextFragments(cur.text, it.str);
      cur.xEnd = x + w;
      // A note mark raised after the last words is remembered, so it does not hide a sentence end.
      if (h < cur.height && y - cur.y >= 0.15 * cur.height) cur.endMark = (cur.endMark || "") + it.str;
      else delete cur.endMark;
      if (h > cur.height) cur.height = h;
    } else {
      cur = { y, x0: x, xEnd: x + w, height: h, text: it.str };
      lines.push(cur);
    }
  }
  const out = [];
  for (const l of lines) {
    l.text = squash(l.text).trim();
    if (l.endMark !== undefined) {
      l.endMark = squash(l.endMark).trim();
      if (!l.endMark) delete l.endMark;
    }
    if (l.text) out.push(l);
  }
  return out;
}

/**
 * Whether a line or block ends like a sentence, also when a raised note mark
 * (`endMark`) follows the sentence's last mark.
 */
export function endsLikeSentence(item) {
  if (SENTENCE_END_RE.test(item.text)) return true;
  const mark = item.endMark;
  return !!mark && item.text.endsWith(mark) && SENTENCE_END_RE.test(item.text.slice(0, -mark.length));
}

// ---- page furniture ---------------------------------------------------------------

/** A line's text with its numbers made "#", so a page number does not change it. */
export function furnitureKey(text) {
  return String(text || "")
    .toLowerCase()
    .replace(/\d+/g, "#")
    .replace(/\s+/g, " ")
    .trim();
}

const FURNITURE_RES = [
  /^[\s\-–—·]*\d{1,4}[\s\-–—·]*$/, // a bare page number
  /^第\s*\d+\s*页(\s*[,，]?\s*共\s*\d+\s*页)?$/, // 第 3 页，共 9 页
  /^(page\s+)?\d+\s*(of|\/)\s*\d+$/i, // 3 of 9, Page 3/9
  /^page\s+\d+\s+of\s+\d+\b/i, // Page 3 of 9 and more behind it
  PRINT_STAMP_RE,
];

/** Whether a line is page numbering, a print stamp, or nothing but addresses and page counters. */
export function looksLikePageFurniture(text) {
  const t = String(text || "").trim();
  if (FURNITURE_RES.some((re) => re.test(t))) return true;
  const withoutUrls = t.replace(URL_RE, "");
  if (withoutUrls === t) return false;
  return withoutUrls.replace(/\b\d+\s*\/\s*\d+\b/g, "").trim() === "";
}

function edgeIndexes(total) {
  const idx = new Set();
  for (let i = 0; i < Math.min(EDGE_LINES, total); i++) idx.add(i);
  for (let i = Math.max(0, total - EDGE_LINES); i < total; i++) idx.add(i);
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

export function isPageFurniture(line, index, total, repeated) {
  if (!(index < EDGE_LINES || index >= total - EDGE_LINES)) return false;
  return looksLikePageFurniture(line.text) || (!!repeated && repeated.has(furnitureKey(line.text)));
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

// ---- paragraph blocks ------------------------------------------------------------

/**
 * One page's lines (already free of furniture) → paragraph blocks
 * (`ParaBlock`: text, height, lines, x0). `docStats` carries the document's
 * `bodyHeight` and `lineStep`; either may be missing.
 */
export function linesToParaBlocks(lines, docStats = {}) {
  if (!lines || !lines.length) return [];
  const stats = docStats || {};
  const bodyHeight = stats.bodyHeight || medianOf(lines.map((l) => l.height)) || DEFAULT_HEIGHT;

  const steps = [];
  for (let i = 1; i < lines.length; i++) {
    const d = lines[i - 1].y - lines[i].y;
    if (d > 0 && d < 4 * bodyHeight) steps.push(d);
  }
  const candidates = [];
  if (steps.length) candidates.push(medianOf(steps));
  if (stats.lineStep) candidates.push(stats.lineStep);
  const lineStep = candidates.length ? Math.min(...candidates) : 1.4 * bodyHeight;
  const leftMargin = medianOf(lines.map((l) => l.x0));

  const blocks = [];
  let cur = [lines[0]];
  let text = lines[0].text;
  const close = () => {
    const t = text.trim();
    if (!t) return;
    const block = { text: t, height: medianOf(cur.map((l) => l.height)), lines: cur.length, x0: cur[0].x0 };
    const last = cur[cur.length - 1];
    if (last.endMark) block.endMark = last.endMark;
    blocks.push(block);
  };
  for (let i = 1; i < lines.length; i++) {
    const prev = lines[i - 1];
    const line = lines[i];
    const drop = prev.y - line.y;
    const taller = Math.max(line.height, prev.height);
    const breaks =
      drop > 1.45 * lineStep ||
      drop < -bodyHeight ||
      (line.x0 - leftMargin > 0.8 * bodyHeight && endsLikeSentence(prev)) ||
      (taller > 1.25 * bodyHeight && Math.abs(line.height - prev.height) > 0.15 * taller);
    if (breaks) {
      close();
      cur = [line];
      text = line.text;
    } else {
      cur.push(line);
      text = joinTextFragments(text, line.text);
    }
  }
  close();
  return blocks;
}
