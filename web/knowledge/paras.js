// A file's text as knowledge-base paragraphs, and the find box's search
// (every word must occur). No DOM and no UI library here.
import { drain } from "./slices.js";

const SHORT = 60;
const LONG = 1600;
const CUT_AT = 1200;
const CUT_AFTER = 500;
const ENDS = new Set([".", "。", "!", "！", "?", "？"]);
const MARKS = ["。", ". ", "；", "; ", "\n"];
// how many blocks between two chances for the page to draw
const BLOCKS_PER_SLICE = 400;

/**
 * The paragraph rule as a generator that yields now and then (between slices
 * of blocks) and returns the list of paragraphs. Short blocks (headings,
 * short lines) are joined to what follows; long ones are cut near a sentence end.
 */
export function* kbSplitParasSteps(text) {
  const out = [];
  const s = String(text ?? "");
  // the blocks between blank lines, found a slice at a time (as split(/\n\s*\n/) gives them)
  const blankLine = /\n\s*\n/g;
  let carried = "";
  for (let k = 0, from = 0; from >= 0; k++) {
    if (k % BLOCKS_PER_SLICE === BLOCKS_PER_SLICE - 1) yield;
    const m = blankLine.exec(s);
    let block = (m ? s.slice(from, m.index) : s.slice(from)).trim();
    from = m ? m.index + m[0].length : -1;
    if (!block) continue;
    if (carried) {
      block = carried + "\n" + block;
      carried = "";
    }
    if (block.length < SHORT && !ENDS.has(block[block.length - 1])) {
      carried = block;
      continue;
    }
    while (block.length > LONG) {
      let cut = CUT_AT;
      for (const mark of MARKS) {
        const at = block.lastIndexOf(mark, CUT_AT);
        if (at > CUT_AFTER) {
          cut = at + mark.length;
          break;
        }
      }
      const part = block.slice(0, cut).trim();
      if (part) out.push(part);
      block = block.slice(cut).trim();
    }
    if (block) out.push(block);
  }
  if (carried) out.push(carried);
  return out;
}

/** A file's stored text → its list of paragraph texts. */
export function kbSplitParas(text) {
  return drain(kbSplitParasSteps(text));
}

/** The find box's words: the query in lower case split at white space. */
export const findWords = (query) =>
  String(query ?? "")
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean);

// How many paragraphs between two chances for the page to draw while finding.
const PARAS_PER_SLICE = 1000;

// A document's paragraphs in lower case, made once and kept on it.
function* lowerParasSteps(doc) {
  if (doc._lower && doc._lower.length === doc.paras.length) return doc._lower;
  const lower = [];
  for (let i = 0; i < doc.paras.length; i++) {
    if (i % PARAS_PER_SLICE === PARAS_PER_SLICE - 1) yield;
    lower.push(String(doc.paras[i] ?? "").toLowerCase());
  }
  doc._lower = lower;
  return lower;
}

/**
 * The find box's search: the documents whose title or paragraphs hold every
 * word of `query` (`KbFindResult`: doc, hits, titleHit), title hits first,
 * then by number of paragraph hits, equal ones in the documents' order.
 */
export function kbFind(docs, query) {
  return drain(kbFindSteps(docs, query));
}

/** `kbFind` as a generator that yields between slices of paragraphs (the page draws meanwhile). */
export function* kbFindSteps(docs, query) {
  const words = findWords(query);
  if (!words.length) return [];
  const out = [];
  let seen = 0;
  for (const doc of docs || []) {
    const title = String(doc.title ?? "").toLowerCase();
    const titleHit = words.every((w) => title.includes(w));
    const hits = [];
    const lower = yield* lowerParasSteps(doc);
    for (let i = 0; i < lower.length; i++) {
      if (++seen % PARAS_PER_SLICE === 0) yield;
      const p = lower[i];
      let all = true;
      for (const w of words) {
        if (!p.includes(w)) {
          all = false;
          break;
        }
      }
      if (all) hits.push(i);
    }
    if (titleHit || hits.length) out.push({ doc, hits, titleHit });
  }
  return out
    .map((r, i) => [r, i])
    .sort((a, b) => (b[0].titleHit ? 1 : 0) - (a[0].titleHit ? 1 : 0) || b[0].hits.length - a[0].hits.length || a[1] - b[1])
    .map(([r]) => r);
}
