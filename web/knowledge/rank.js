// Ranking knowledge-base paragraphs against search terms: BM25 over every
// paragraph of every document, a bonus for terms of several words found as
// they stand, and a lift for documents the caller believes relevant.
//
// How it stays fast at 100,000 paragraphs. Each document keeps, once built:
//   - postings in typed arrays over interned token ids: for each of its
//     tokens, the paragraphs holding it and the count in each, so a search
//     word touches only those paragraphs;
//   - the searchable texts of all its paragraphs in lower case, white space
//     collapsed, joined by line breaks into one string, with each paragraph's
//     start. The phrase test is a substring test ("subcontract lawyer" holds
//     "contract law"), which postings alone cannot answer; they only narrow
//     it to the paragraphs that could hold the text (rank-index.js).
// The entries `rankIndex` gives (`tf`, `len`, `norm`) are drawn from these on
// demand, so a hundred thousand small maps are never kept, and a ranking
// allocates next to nothing per paragraph.
import { RANK_STOP, rankTokens, normText, searchableText } from "./tokens.js";
import { rankIndexBuilder, rankIndexOf, hasRankIndex, rankIndex, tokenIdOf, placeOf, entryOf, phraseNeeds, phraseRows } from "./rank-index.js";

export { RANK_STOP, rankTokens, normText, searchableText, rankIndexBuilder, rankIndexOf, hasRankIndex, rankIndex };

const K1 = 1.2;
const B = 0.75;
const K1_PLUS_1 = 2.2;
const PHRASE_BONUS = 0.5;
const LIKELY_FACTOR = 1.25;
export const RANK_LIMIT = 12;
export const RANK_PER_DOC = 4;

// ---- ranking --------------------------------------------------------------------------

const collapse = (t) => String(t ?? "").toLowerCase().replace(/\s+/g, " ").trim();

/** The words and phrases of a list of terms, as the ranking uses them. */
export function rankQuery(terms) {
  const list = (Array.isArray(terms) ? terms : []).map((t) => String(t ?? ""));
  const words = [];
  const seen = new Set();
  const phrases = [];
  const seenPhrase = new Set();
  for (const t of list) {
    const toks = rankTokens(t);
    for (const w of toks) {
      if (!seen.has(w)) {
        seen.add(w);
        words.push(w);
      }
    }
    if (toks.length >= 2) {
      const p = collapse(t);
      if (!seenPhrase.has(p)) {
        seenPhrase.add(p);
        phrases.push({ text: p, tokens: toks });
      }
    }
  }
  return { words, phrases };
}

// One buffer of scores for every ranking, cleared before use.
let scores = new Float64Array(0);
function scoreBuffer(rows) {
  if (scores.length < rows) scores = new Float64Array(Math.max(rows, scores.length * 2));
  else scores.fill(0, 0, rows);
  return scores;
}

/**
 * The paragraphs of `docs` best matching `terms`, best first (`RankHit`s:
 * session, para, text, it, score). `likelyIds` (may be absent) lifts those
 * documents; `opts`: `limit` (12), `perDoc` (4), `exclude` (a set of "id:para").
 */
export function rankLibraryParagraphs(docs, terms, likelyIds, opts = {}) {
  const { words, phrases } = rankQuery(terms);
  if (!words.length) return [];
  const limit = opts.limit ?? RANK_LIMIT;
  const perDoc = opts.perDoc ?? RANK_PER_DOC;
  const exclude = opts.exclude || null;
  const likely = likelyIds ? new Set(likelyIds) : null;

  const list = Array.isArray(docs) ? docs : [];
  const D = list.length;
  const indexes = list.map(rankIndexOf);
  const bases = new Int32Array(D + 1);
  let rows = 0;
  let lenSum = 0;
  for (let d = 0; d < D; d++) {
    bases[d] = rows;
    rows += indexes[d].count;
    lenSum += indexes[d].lenSum;
  }
  bases[D] = rows;
  const N = rows || 1;
  const avg = rows && lenSum ? lenSum / rows : 1;

  // each word's place in each document (-1: not there), and its idf
  const idf = new Map();
  const places = words.map((w) => {
    const id = tokenIdOf(w);
    const at = new Int32Array(D).fill(-1);
    let df = 0;
    if (id !== undefined) {
      for (let d = 0; d < D; d++) {
        const ix = indexes[d];
        const p = placeOf(ix, id);
        if (p < 0) continue;
        at[d] = p;
        df += ix.offs[p + 1] - ix.offs[p];
      }
    }
    idf.set(w, Math.log(1 + (N - df + 0.5) / (df + 0.5)));
    return at;
  });

  const score = scoreBuffer(rows);
  const touched = new Uint8Array(D);
  words.forEach((w, wi) => {
    const wIdf = idf.get(w);
    const at = places[wi];
    for (let d = 0; d < D; d++) {
      const p = at[d];
      if (p < 0) continue;
      touched[d] = 1;
      const ix = indexes[d];
      const base = bases[d];
      const { lens, rows: postRows, tfs } = ix;
      for (let k = ix.offs[p], end = ix.offs[p + 1]; k < end; k++) {
        const row = postRows[k];
        const f = tfs[k];
        score[base + row] += (wIdf * f * K1_PLUS_1) / (f + K1 * (1 - B + (B * lens[row]) / avg));
      }
    }
  });

  for (const ph of phrases) {
    let weight = 0;
    for (const t of ph.tokens) weight += idf.get(t);
    weight *= PHRASE_BONUS;
    const needs = phraseNeeds(ph.text);
    if (!needs) continue;
    for (let d = 0; d < D; d++) {
      const base = bases[d];
      phraseRows(indexes[d], ph.text, needs, (row) => {
        score[base + row] += weight;
        touched[d] = 1;
      });
    }
  }

  if (likely) {
    for (let d = 0; d < list.length; d++) {
      if (!likely.has(list[d].id)) continue;
      for (let r = bases[d]; r < bases[d + 1]; r++) if (score[r] > 0) score[r] *= LIKELY_FACTOR;
    }
  }

  // A document's rows past its perDoc best can never be kept (the walk meets
  // them after its best ones), so each document offers only its best rows:
  // the sort then works on a few rows per document, not on every row.
  const byOrder = (a, b) => score[b] - score[a] || a - b;
  const offered = [];
  const best = [];
  for (let d = 0; d < D; d++) {
    if (!touched[d]) continue;
    best.length = 0;
    const id = list[d].id;
    for (let r = bases[d]; r < bases[d + 1]; r++) {
      if (!(score[r] > 0)) continue;
      if (best.length === perDoc && byOrder(r, best[best.length - 1]) >= 0) continue;
      if (exclude && exclude.size && exclude.has(id + ":" + (r - bases[d]))) continue;
      let at = best.length === perDoc ? best.length - 1 : best.length;
      while (at > 0 && byOrder(r, best[at - 1]) < 0) {
        best[at] = best[at - 1];
        at--;
      }
      best[at] = r;
    }
    for (const r of best) offered.push(d, r);
  }
  const picks = [];
  for (let k = 0; k < offered.length; k += 2) picks.push(k);
  picks.sort((x, y) => byOrder(offered[x + 1], offered[y + 1]));

  const out = [];
  for (const k of picks.slice(0, Math.max(0, limit))) {
    const d = offered[k];
    const r = offered[k + 1];
    const doc = list[d];
    const para = r - bases[d];
    out.push({ session: doc, para, text: doc.paras[para], it: entryOf(indexes[d], para), score: score[r] });
  }
  return out;
}

/**
 * Builds the indexes the documents lack, a slice of paragraphs at a time,
 * letting `pause` give the page a turn between slices.
 */
export async function prepareRanking(docs, pause) {
  for (const doc of docs || []) {
    if (hasRankIndex(doc)) continue;
    const b = rankIndexBuilder(doc);
    while (!b.step(64)) if (pause) await pause();
    if (!hasRankIndex(doc)) doc._rank = b.done();
    if (pause) await pause();
  }
}

