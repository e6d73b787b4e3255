// Page numbers in the heads and feet of a document's pages: the lines at a
// page's top or bottom that hold a number following the pages, alone or
// beside a head's words (furniture.js asks).
import { CLAUSE_END_RE } from "../../shared/index.js";
import { URL_RE } from "../addresses.js";

/** A line that opens in lower case, in any script with case, or ends like a sentence: a sentence of the text. */
const readsAsSentence = (text) => /^\p{Ll}/u.test(text) || CLAUSE_END_RE.test(text);
/** The height slot a head is counted at: heads drawn within a unit or two of each other share one. */
const slotOf = (y) => Math.round(y / 2);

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

