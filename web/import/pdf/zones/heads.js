// Running heads and feet told by their place across pages: heads and feet
// holding the page's number, heads repeated over a stretch of pages, heads
// ending with the guide's name, and heads on two pages only that stand where
// the others do or name a section. Each gives a set of lines.
import { squashSpaces } from "../../shared/index.js";
import { URL_RE } from "../addresses.js";
import { furnitureKey, pageEdgeIndexes, LETTER_RE, readsAsSentence, slotOf, headStandsAt } from "./edges.js";

/** The lines of a page level with its highest or its lowest line: its top and bottom bands. */
export function bandLines(lines) {
  let top = -Infinity;
  let bottom = Infinity;
  for (const l of lines) {
    if (l.y > top) top = l.y;
    if (l.y < bottom) bottom = l.y;
  }
  return lines.filter((l) => l.y >= top - 1.5 || l.y <= bottom + 1.5);
}

const ROMAN = [[100, "c"], [90, "xc"], [50, "l"], [40, "xl"], [10, "x"], [9, "ix"], [5, "v"], [4, "iv"], [1, "i"]];
/** A roman numeral's value (up to 199, as front matter runs), or 0 when `s` is none in its one written form. */
function romanValue(s) {
  const t = s.toLowerCase();
  if (!/^[ivxlc]{1,8}$/.test(t)) return 0;
  let n = 0;
  let rest = t;
  for (const [v, r] of ROMAN) {
    while (rest.startsWith(r)) {
      n += v;
      rest = rest.slice(r.length);
    }
  }
  return rest === "" && n < 200 ? n : 0;
}

/** A number standing alone, first or last on a line: "93", "xxvi", "4". */
const PAGE_NUMBER_AT_RE = /^(\d{1,4}|[ivxlc]{1,8}|[IVXLC]{1,8})(?:\s|$)|\s(\d{1,4}|[ivxlc]{1,8}|[IVXLC]{1,8})$/g;

/** The numbers a line opens or ends with, as page numbers could be: [value, "arabic" | "roman", as written]. */
function numbersAtEnds(text) {
  const out = [];
  for (const m of text.matchAll(PAGE_NUMBER_AT_RE)) {
    const token = m[1] || m[2];
    if (/^\d/.test(token)) out.push([Number(token), "arabic", token]);
    else {
      const v = romanValue(token);
      if (v) out.push([v, "roman", token]);
    }
  }
  return out;
}

/**
 * Lines at a page's top or bottom that hold the page's number: a running head
 * or foot with the section's title beside it ("5.8. Handling bugs 37", "32
 * Chapter 5. Managing Packages", "第3节 用户手册 4"), or a roman number of the
 * front matter alone ("xxvi"). A number follows the pages when it differs from
 * the page's place in the file by the same amount on three pages or more (of
 * its kind, arabic or roman): front matter and body each keep their own count.
 * A line with words beside its number is such a head only where it stands
 * where the numbers stand (at one height on three of those pages) and its
 * words are a head's, not a sentence's nor an address: a footnote at a page's
 * foot whose number happens to follow the pages ("3 See the register.", on
 * page 3) is the text's.
 */
export function numberedBandLines(bands) {
  const offsets = new Map();
  const found = [];
  bands.forEach((band, p) => {
    for (const l of band) {
      for (const [value, kind, token] of numbersAtEnds(l.text)) {
        const key = `${kind}${value - p}`;
        found.push([l, key, token]);
        if (!offsets.has(key)) offsets.set(key, new Map());
        const slots = offsets.get(key);
        const slot = slotOf(l.y);
        if (!slots.has(slot)) slots.set(slot, new Set());
        slots.get(slot).add(p);
      }
    }
  });
  const lines = new Set();
  for (const [l, key, token] of found) {
    const slots = offsets.get(key);
    let pages = 0;
    for (const set of slots.values()) pages += set.size;
    if (pages < 3) continue;
    if (bareNumber(l.text, token) || (standsWithItsKind(slots, l.y) && readsAsHeadWords(l.text, token))) lines.add(l);
  }
  return lines;
}

/** Whether a line is its number alone. */
const bareNumber = (text, token) => text.trim() === token;

/** Whether the lines of a number's kind stand at `y` (within a slot) on three pages or more. */
function standsWithItsKind(slots, y) {
  const s = slotOf(y);
  const pages = new Set();
  for (const k of [s - 1, s, s + 1]) for (const p of slots.get(k) || []) pages.add(p);
  return pages.size >= 3;
}

/** Whether the words beside a line's number are a head's: neither a sentence nor an address. */
function readsAsHeadWords(text, token) {
  const words = text.trim() === token ? "" : text.replace(token, "").trim();
  return !readsAsSentence(words) && !HAS_ADDRESS_RE.test(words);
}
const HAS_ADDRESS_RE = new RegExp(URL_RE.source, "i");

/**
 * Lines at a page's top or bottom that repeat at the same height over a
 * stretch of pages: a chapter's title above each of its pages ("The Root
 * Filesystem"). The same words at the same height on three pages or more,
 * covering at least half of the pages from the first to the last of them.
 */
export function repeatedBandLines(bands) {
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
export function headsEndingAlike(pages, lineStep) {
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

/** A text's words only, in lower case: "Appendix A. The survey form" and "APPENDIX A The Survey Form" alike. */
const wordsOf = (text) => squashSpaces(text.toLowerCase().replace(/[^\p{L}\p{N}]+/gu, " ")).trim();

/**
 * Running heads on two pages only, which no rule above counts enough of: the
 * same words at the same height, in the same type, among the edge lines of
 * two pages, where the page furniture stands (another page's running head
 * at that height, in that type: the head of odd pages beside that of even
 * ones), or naming a section of the document (a line of its own elsewhere,
 * in larger or bold type: a small corner head over a short appendix). A
 * sentence is never one.
 */
export function headsOnTwoPages(pages, furniture, bodyHeight) {
  const places = [];
  pages.forEach((lines, p) => {
    for (const l of lines) if (furniture.has(l) && LETTER_RE.test(l.text)) places.push({ p, slot: slotOf(l.y), height: l.height });
  });
  const seen = new Map();
  pages.forEach((lines, p) => {
    for (const i of pageEdgeIndexes(lines)) {
      const l = lines[i];
      if (furniture.has(l) || readsAsSentence(l.text)) continue;
      const words = wordsOf(l.text);
      if (words.length < 4 || !LETTER_RE.test(words)) continue;
      const key = `${words}@${slotOf(l.y)}`;
      if (!seen.has(key)) seen.set(key, []);
      const list = seen.get(key);
      if (!list.some((o) => o.p === p)) list.push({ p, l });
    }
  });
  const heads = new Set();
  const sameType = (a, b) => Math.abs(a - b) <= 0.05 * b;
  for (const list of seen.values()) {
    if (list.length !== 2 || !sameType(list[0].l.height, list[1].l.height)) continue;
    const { l } = list[0];
    const slot = slotOf(l.y);
    const atPlace = places.some((pl) => pl.p !== list[0].p && pl.p !== list[1].p && Math.abs(pl.slot - slot) <= 1 && sameType(pl.height, l.height));
    const names = () =>
      pages.some((lines) => lines.some((o) => o !== l && o !== list[1].l && (o.bold || o.height >= 1.1 * bodyHeight) && o.height > l.height && wordsOf(o.text) === wordsOf(l.text)));
    if (atPlace || (bodyHeight && names())) for (const o of list) heads.add(o.l);
  }
  return heads;
}
