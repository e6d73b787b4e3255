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

// One buffer of scores for every ranking, all zero between rankings: a
// ranking notes the rows it gives a score (`touchedRows`, with their documents
// in `touchedDocs`) and sets only those back to zero when done, so its cost
// follows the postings it reads, not the number of paragraphs.
let scores = new Float64Array(0);
let touchedRows = new Int32Array(1024);
let touchedDocs = new Int32Array(1024);
let touchedCount = 0;
function scoreBuffer(rows) {
  if (scores.length < rows) scores = new Float64Array(Math.max(rows, scores.length * 2));
  return scores;
}
function touch(d, r) {
  if (touchedCount === touchedRows.length) {
    const rowsNow = new Int32Array(touchedRows.length * 2);
    rowsNow.set(touchedRows);
    touchedRows = rowsNow;
    const docsNow = new Int32Array(touchedDocs.length * 2);
    docsNow.set(touchedDocs);
    touchedDocs = docsNow;
  }
  touchedDocs[touchedCount] = d;
  touchedRows[touchedCount++] = r;
}
function clearTouched() {
  for (let i = 0; i < touchedCount; i++) scores[touchedRows[i]] = 0;
  touchedCount = 0;
}

// The documents of the last rankings laid out flat: their indexes in order,
// where each one's rows begin, every row's length and document, and the
// postings of each word asked for over all of them (gathered from the
// documents when first asked for), so a ranking reads one array per word
// instead of visiting a thousand documents' arrays scattered in memory. Made
// again when the documents (their indexes) differ from the last ones.
// At most this many postings are kept (8 bytes each); past it they are gathered again.
const POSTINGS_KEPT = 2000000;
// A few are kept, newest first, for callers that rank different sets in turn.
const CORPORA_KEPT = 3;
const corpora = [];

function corpusOf(indexes) {
  const i = corpora.findIndex((c) => c.indexes.length === indexes.length && c.indexes.every((ix, k) => ix === indexes[k]));
  if (i >= 0) {
    const c = corpora[i];
    if (i > 0) corpora.unshift(...corpora.splice(i, 1));
    return c;
  }
  const D = indexes.length;
  const bases = new Int32Array(D + 1);
  let rows = 0;
  let lenSum = 0;
  for (let d = 0; d < D; d++) {
    bases[d] = rows;
    rows += indexes[d].count;
    lenSum += indexes[d].lenSum;
  }
  bases[D] = rows;
  const lens = new Int32Array(rows);
  const docOf = new Int32Array(rows);
  for (let d = 0; d < D; d++) {
    const ix = indexes[d];
    for (let row = 0; row < ix.count; row++) lens[bases[d] + row] = ix.lens[row];
    docOf.fill(d, bases[d], bases[d + 1]);
  }
  const c = { indexes, bases, rows, lenSum, lens, docOf, words: new Map(), kept: 0 };
  corpora.unshift(c);
  corpora.length = Math.min(corpora.length, CORPORA_KEPT);
  return c;
}

/** Token `id`'s postings over the whole corpus: rows (in document order, then row order) and counts; null when none. */
function postingsOf(c, id) {
  if (c.words.has(id)) return c.words.get(id);
  const { indexes, bases } = c;
  const at = new Int32Array(indexes.length);
  let n = 0;
  for (let d = 0; d < indexes.length; d++) {
    const ix = indexes[d];
    const p = placeOf(ix, id);
    at[d] = p;
    if (p >= 0) n += ix.offs[p + 1] - ix.offs[p];
  }
  let m = null;
  if (n) {
    const rows = new Int32Array(n);
    const tfs = new Int32Array(n);
    let k = 0;
    for (let d = 0; d < indexes.length; d++) {
      const p = at[d];
      if (p < 0) continue;
      const ix = indexes[d];
      const base = bases[d];
      for (let j = ix.offs[p], end = ix.offs[p + 1]; j < end; j++, k++) {
        rows[k] = base + ix.rows[j];
        tfs[k] = ix.tfs[j];
      }
    }
    m = { rows, tfs };
  }
  if (c.kept + n > POSTINGS_KEPT) {
    c.words.clear();
    c.kept = 0;
  }
  c.kept += n;
  c.words.set(id, m);
  return m;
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
  const c = corpusOf(list.map(rankIndexOf));
  const { indexes, bases, rows, lenSum } = c;
  const N = rows || 1;
  const avg = rows && lenSum ? lenSum / rows : 1;

  // each word's postings over every document, and its idf
  const idf = new Map();
  const postings = words.map((w) => {
    const id = tokenIdOf(w);
    const m = id === undefined ? null : postingsOf(c, id);
    const df = m ? m.rows.length : 0;
    idf.set(w, Math.log(1 + (N - df + 0.5) / (df + 0.5)));
    return m;
  });

  const score = scoreBuffer(rows);
  try {
    return rankRows(list, c, score, words, postings, idf, phrases, avg, likely, { limit, perDoc, exclude });
  } finally {
    clearTouched();
  }
}

function rankRows(list, c, score, words, postings, idf, phrases, avg, likely, { limit, perDoc, exclude }) {
  const { indexes, bases, lens, docOf } = c;
  const D = list.length;
  touchedCount = 0;
  // every score is above 0 once given (idf and the phrase weight are), so a
  // row still at 0 is met here for the first time
  words.forEach((w, wi) => {
    const m = postings[wi];
    if (!m) return;
    const wIdf = idf.get(w);
    const { rows: postRows, tfs } = m;
    for (let k = 0, end = postRows.length; k < end; k++) {
      const r = postRows[k];
      const f = tfs[k];
      if (score[r] === 0) touch(docOf[r], r);
      score[r] += (wIdf * f * K1_PLUS_1) / (f + K1 * (1 - B + (B * lens[r]) / avg));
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
        const r = base + row;
        if (score[r] === 0) touch(d, r);
        score[r] += weight;
      });
    }
  }

  if (likely) {
    for (let i = 0; i < touchedCount; i++) if (likely.has(list[touchedDocs[i]].id)) score[touchedRows[i]] *= LIKELY_FACTOR;
  }

  // Score first, equal scores in row order: a total order, so what is kept
  // does not depend on the order rows are met in. A document's rows past its
  // perDoc best can never be kept (the walk meets them after its best ones),
  // so each document offers only its best rows, and of those only the first
  // `limit` are put in order.
  const byOrder = (a, b) => score[b] - score[a] || a - b;
  // perDoc as the walk counts it: a whole number caps a document's rows (0 keeps none); anything else none
  const capped = Number.isInteger(perDoc) && perDoc >= 0;
  const bestOf = new Map();
  let offered = 0;
  for (let i = 0; i < touchedCount && perDoc !== 0; i++) {
    const r = touchedRows[i];
    if (!(score[r] > 0)) continue;
    const d = touchedDocs[i];
    let best = bestOf.get(d);
    const full = capped && !!best && best.length === perDoc;
    if (full && byOrder(r, best[best.length - 1]) >= 0) continue;
    if (exclude && exclude.size && exclude.has(list[d].id + ":" + (r - bases[d]))) continue;
    if (!best) bestOf.set(d, (best = []));
    if (!full) offered++;
    let at = full ? best.length - 1 : best.length;
    while (at > 0 && byOrder(r, best[at - 1]) < 0) {
      best[at] = best[at - 1];
      at--;
    }
    best[at] = r;
  }
  // the first `limit` of the offered rows in order (a whole sort only when many are asked for)
  const asked = Math.max(0, limit);
  const keep = Number.isNaN(asked) ? 0 : Math.min(Math.floor(asked), offered);
  const docAt = new Map();
  let top = [];
  if (keep > 64) {
    for (const [d, best] of bestOf) for (const r of best) (docAt.set(r, d), top.push(r));
    top = top.sort(byOrder).slice(0, keep);
  } else if (keep > 0) {
    for (const [d, best] of bestOf) {
      for (const r of best) {
        const full = top.length === keep;
        if (full && byOrder(r, top[keep - 1]) >= 0) break; // the document's later rows come after this one
        docAt.set(r, d);
        let at = full ? keep - 1 : top.length;
        while (at > 0 && byOrder(r, top[at - 1]) < 0) {
          top[at] = top[at - 1];
          at--;
        }
        top[at] = r;
      }
    }
  }

  const out = [];
  for (const r of top) {
    const d = docAt.get(r);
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

