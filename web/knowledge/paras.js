// A file's text as knowledge-base paragraphs, and the find box's search
// (every word must occur). No DOM and no UI library here.
import { drain } from "./slices.js";
import { TextPieces } from "../foundation/text-pieces.js";

const SHORT = 60;
const LONG = 1600;
const CUT_AT = 1200;
const CUT_AFTER = 500;
const ENDS = new Set([".", "。", "!", "！", "?", "？"]);
const MARKS = ["。", ". ", "；", "; ", "\n"];

// A line holding nothing but white space (as \s reads it).
const BLANK_LINE_RE = /^\s*$/;
// how many lines, and how many cuts of a long block, between two chances for the page to draw
const LINES_PER_SLICE = 800;
const CUTS_PER_SLICE = 400;

/**
 * The paragraph rule as a generator that yields now and then (between slices
 * of lines and blocks) and returns the list of paragraphs. Short blocks
 * (headings, short lines) are joined to what follows; long ones are cut near
 * a sentence end. `text` is a string or `TextPieces`, read a piece at a time
 * and never joined: a block is made of its own lines only.
 */
export function* kbSplitParasSteps(text) {
  const out = [];
  let carried = "";
  let cuts = 0;
  // one block (trimmed), as the text's blocks between blank lines come
  function* block(raw) {
    let b = raw.trim();
    if (!b) return;
    if (carried) {
      b = carried + "\n" + b;
      carried = "";
    }
    if (b.length < SHORT && !ENDS.has(b[b.length - 1])) {
      carried = b;
      return;
    }
    while (b.length > LONG) {
      if (++cuts % CUTS_PER_SLICE === 0) yield;
      let cut = CUT_AT;
      for (const mark of MARKS) {
        const at = b.lastIndexOf(mark, CUT_AT);
        if (at > CUT_AFTER) {
          cut = at + mark.length;
          break;
        }
      }
      const part = b.slice(0, cut).trim();
      if (part) out.push(part);
      b = b.slice(cut).trim();
    }
    if (b) out.push(b);
  }
  // The blocks between blank lines, as split(/\n\s*\n/) gives them once
  // trimmed (empty ones left out): the lines between lines of nothing but
  // white space, the text's line breaks kept inside each.
  const parts = text instanceof TextPieces ? text.pieces : [String(text ?? "")];
  let lines = [];
  let open = []; // the line a piece ended inside, in its parts
  let seen = 0;
  function* line(l) {
    if (BLANK_LINE_RE.test(l)) {
      if (lines.length) yield* block(lines.join("\n"));
      lines = [];
    } else lines.push(l);
    if (++seen % LINES_PER_SLICE === 0) yield;
  }
  for (const piece of parts) {
    const cut = piece.split("\n");
    for (let i = 0; i < cut.length - 1; i++) {
      open.push(cut[i]);
      yield* line(open.length === 1 ? open[0] : open.join(""));
      open = [];
    }
    if (cut[cut.length - 1]) open.push(cut[cut.length - 1]);
    yield;
  }
  yield* line(open.join(""));
  if (lines.length) yield* block(lines.join("\n"));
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
