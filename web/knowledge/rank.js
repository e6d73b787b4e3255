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
// A ranking first scores the words over every document's postings, laid out
// flat. Phrase texts are then tested only in rows that could still be kept:
// from the scores known so far it takes a floor the last kept row is sure to
// reach, and a row whose best possible score lies below it is never looked
// at again (boundedPhrases). The hits and scores are the same as testing
// every row.
import { RANK_STOP, rankTokens, normText, searchableText } from "./tokens.js";
import { rankIndexBuilder, rankIndexOf, hasRankIndex, rankIndex, tokenIdOf, placeOf, entryOf, phraseNeeds, phraseRows, rowText } from "./rank-index.js";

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
// per row, which of the first 8 words it holds (bit i: word i), cleared with the scores
let wordBits = new Uint8Array(0);
let touchedRows = new Int32Array(1024);
let touchedDocs = new Int32Array(1024);
let touchedCount = 0;
function scoreBuffer(rows) {
  if (scores.length < rows) {
    scores = new Float64Array(Math.max(rows, scores.length * 2));
    wordBits = new Uint8Array(scores.length);
  }
  return scores;
}
function touch(d, r) {
  if (touchedCount === touchedRows.length) grow();
  touchedDocs[touchedCount] = d;
  touchedRows[touchedCount++] = r;
}
function grow() {
  const rowsNow = new Int32Array(touchedRows.length * 2);
  rowsNow.set(touchedRows);
  touchedRows = rowsNow;
  const docsNow = new Int32Array(touchedDocs.length * 2);
  docsNow.set(touchedDocs);
  touchedDocs = docsNow;
}
function clearTouched() {
  for (let i = 0; i < touchedCount; i++) scores[touchedRows[i]] = wordBits[touchedRows[i]] = 0;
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
  // narrow arrays where they fit: a ranking sweeps them, and at 100,000 rows every byte per row is cache
  let longest = 0;
  for (const ix of indexes) for (let row = 0; row < ix.count; row++) if (ix.lens[row] > longest) longest = ix.lens[row];
  const lens = longest <= 0xffff ? new Uint16Array(rows) : new Int32Array(rows);
  const docOf = D <= 0xffff ? new Uint16Array(rows) : new Int32Array(rows);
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
  let wide = false;
  for (let d = 0; d < indexes.length; d++) {
    const ix = indexes[d];
    const p = placeOf(ix, id);
    at[d] = p;
    if (p >= 0) {
      n += ix.offs[p + 1] - ix.offs[p];
      if (!(ix.tfs instanceof Uint16Array)) wide = true;
    }
  }
  let m = null;
  if (n) {
    const rows = new Int32Array(n);
    const tfs = wide ? new Int32Array(n) : new Uint16Array(n);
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
    const bit = wi < 8 ? 1 << wi : 0;
    while (touchedRows.length < touchedCount + postRows.length) grow();
    const tRows = touchedRows;
    const tDocs = touchedDocs;
    let t = touchedCount;
    for (let k = 0, end = postRows.length; k < end; k++) {
      const r = postRows[k];
      const f = tfs[k];
      if (score[r] === 0) {
        tDocs[t] = docOf[r];
        tRows[t++] = r;
      }
      score[r] += (wIdf * f * K1_PLUS_1) / (f + K1 * (1 - B + (B * lens[r]) / avg));
      wordBits[r] |= bit;
    }
    touchedCount = t;
  });

  const lifted = likely ? Uint8Array.from(list, (doc) => (likely.has(doc.id) ? 1 : 0)) : null;
  const asked = Math.max(0, limit);
  const keep = Number.isNaN(asked) ? 0 : Math.floor(asked);
  const pick = { perDoc, exclude, keep };
  // a score the last kept row is sure to reach (0: none known); rows below it need no more thought
  let floor = 0;

  if (phrases.length) {
    const weights = phrases.map((ph) => {
      let weight = 0;
      for (const t of ph.tokens) weight += idf.get(t);
      return weight * PHRASE_BONUS;
    });
    floor = boundedPhrases(list, c, score, words, phrases, weights, lifted, pick);
    if (!floor) {
      phrases.forEach((ph, pi) => {
        const weight = weights[pi];
        const needs = phraseNeeds(ph.text);
        if (!needs) return;
        for (let d = 0; d < D; d++) {
          const base = bases[d];
          phraseRows(indexes[d], ph.text, needs, (row) => {
            const r = base + row;
            if (score[r] === 0) touch(d, r);
            score[r] += weight;
          });
        }
      });
      liftRows(score, lifted);
      floor = floorOf(list, c, score, pick);
    }
  } else {
    liftRows(score, lifted);
    floor = floorOf(list, c, score, pick);
  }

  const { top, docAt } = bestRows(list, c, score, pick, floor);
  const out = [];
  for (const r of top) {
    const d = docAt.get(r);
    const doc = list[d];
    const para = r - bases[d];
    out.push({ session: doc, para, text: doc.paras[para], it: entryOf(indexes[d], para), score: score[r] });
  }
  return out;
}

function liftRows(score, lifted) {
  if (!lifted) return;
  for (let i = 0; i < touchedCount; i++) if (lifted[touchedDocs[i]]) score[touchedRows[i]] *= LIKELY_FACTOR;
}

// While phrase bonuses are weighed, by touched place: the words' scores, the
// highest scores rows could reach, and the places still open to a bonus.
let wordScores = new Float64Array(1024);
let highest = new Float64Array(1024);
let open = new Int32Array(1024);
// per document, how many of its rows the running floor's set holds (marked by generation)
let heldGen = new Int32Array(0);
let held = new Int32Array(0);
let heldNow = 0;

/**
 * The phrase bonuses without testing every paragraph that could hold a
 * phrase, when that cannot change what is kept. A row's final score lies
 * between its words' score (lifted) and that plus every phrase's weight
 * (lifted). Any rows with known scores, at most perDoc of a document and none
 * excluded, give a floor under the last kept score: their `keep`-th best.
 * Rows are tested best possible score first, the floor rising with them, and
 * the walk ends at the first row that cannot reach it; a row below the floor
 * can be neither kept nor push out a row that is. Rows found by phrases alone
 * count only when every phrase's weight together can reach the floor; then,
 * and when fewer rows than asked hold the words, this gives up (false, scores
 * as the words left them) and every candidate is tested the full way. The
 * rows it does test get exactly the sums the full way makes, in the same order
 * (words, then each phrase, then the lift).
 */
function boundedPhrases(list, c, score, words, phrases, weights, lifted, pick) {
  const { keep, perDoc, exclude } = pick;
  if (keep < 1 || keep > 64 || perDoc === 0) return 0;
  // What a row must hold for each phrase: the words among its needs that are
  // whole tokens (bits over the first 8 words). A phrase needing none of the
  // words may stand in rows no word reached ("loose"); one no row can hold
  // (no needs) is left out, as the full way leaves it.
  const bitOf = new Map();
  words.forEach((w, wi) => {
    const id = tokenIdOf(w);
    if (wi < 8 && id !== undefined) bitOf.set(id, 1 << wi);
  });
  const live = [];
  const needBits = [];
  let loose = 0;
  phrases.forEach((ph, p) => {
    const needs = phraseNeeds(ph.text);
    if (!needs) return;
    let bits = 0;
    for (const ids of needs) if (ids.length === 1 && bitOf.has(ids[0])) bits |= bitOf.get(ids[0]);
    live.push(p);
    needBits.push(bits);
    if (!bits) loose += weights[p];
  });
  const n = touchedCount;
  if (wordScores.length < n) {
    const size = Math.max(n, wordScores.length * 2);
    wordScores = new Float64Array(size);
    highest = new Float64Array(size);
    open = new Int32Array(size);
    order = new Int32Array(size);
  }
  for (let i = 0; i < n; i++) {
    const r = touchedRows[i];
    const v = score[r];
    wordScores[i] = v;
    if (lifted && lifted[touchedDocs[i]]) score[r] = v * LIKELY_FACTOR;
  }
  const { indexes, bases } = c;
  const cap = capOf(perDoc);
  const excluded = (d, row) => !!exclude && exclude.size > 0 && exclude.has(list[d].id + ":" + row);
  // the floor the words alone give
  let floor = floorOf(list, c, score, pick);
  if (floor > 0) {
    // the rows that could reach it, in bands of their highest scores, highest first
    let m = 0;
    let top = 0;
    for (let i = 0; i < n; i++) {
      const has = wordBits[touchedRows[i]];
      let h = wordScores[i];
      for (let q = 0; q < live.length; q++) if ((has & needBits[q]) === needBits[q]) h += weights[live[q]];
      h = h * (lifted && lifted[touchedDocs[i]] ? LIKELY_FACTOR : 1) * (1 + 1e-12);
      highest[i] = h;
      if (h >= floor) {
        open[m++] = i;
        if (h > top) top = h;
      }
    }
    const span = top - floor;
    const bandOf = (h) => (span > 0 ? Math.min(BANDS - 1, Math.floor(((top - h) / span) * BANDS)) : 0);
    bandStart.fill(0);
    for (let j = 0; j < m; j++) bandStart[bandOf(highest[open[j]]) + 1]++;
    for (let b = 0; b < BANDS; b++) bandStart[b + 1] += bandStart[b];
    bandFill.set(bandStart.subarray(0, BANDS));
    for (let j = 0; j < m; j++) {
      const i = open[j];
      order[bandFill[bandOf(highest[i])]++] = i;
    }
    rowFloor.reset(keep, cap, list.length);
    for (let b = 0; b < BANDS; b++) {
      if ((top - (b * span) / BANDS) * (1 + 1e-9) < floor) break;
      for (let j = bandStart[b], end = bandStart[b + 1]; j < end; j++) {
        const i = order[j];
        if (highest[i] < floor) continue;
        const d = touchedDocs[i];
        const r = touchedRows[i];
        const ix = indexes[d];
        const row = r - bases[d];
        const text = rowText(ix, row);
        let s = wordScores[i];
        for (let q = 0; q < live.length; q++) {
          const p = live[q];
          if (text.includes(phrases[p].text)) s += weights[p];
        }
        const v = lifted && lifted[d] ? s * LIKELY_FACTOR : s;
        score[r] = v;
        if (rowFloor.wants(v, d) && !excluded(d, row)) {
          rowFloor.put(v, d);
          if (rowFloor.floor() * SAFE > floor) floor = rowFloor.floor() * SAFE;
        }
      }
    }
  }
  if (!(floor > 0) || loose * (lifted ? LIKELY_FACTOR : 1) * (1 + 1e-12) >= floor) {
    for (let i = 0; i < n; i++) score[touchedRows[i]] = wordScores[i];
    return 0;
  }
  return floor;
}

const SAFE = 1 - 1e-9; // room for rounding: a bound is never trusted to the last bit
const capOf = (perDoc) => (Number.isInteger(perDoc) && perDoc >= 0 ? perDoc : Infinity);

/** A floor under the last kept score, from the scores as they stand (0 when fewer rows than asked have one). */
function floorOf(list, c, score, { keep, perDoc, exclude }) {
  if (keep < 1 || keep > 64 || perDoc === 0) return 0;
  const { bases } = c;
  wordFloor.reset(keep, capOf(perDoc), list.length);
  for (let i = 0; i < touchedCount; i++) {
    const d = touchedDocs[i];
    const r = touchedRows[i];
    const v = score[r];
    if (v > 0 && wordFloor.wants(v, d) && !(exclude && exclude.size && exclude.has(list[d].id + ":" + (r - bases[d])))) wordFloor.put(v, d);
  }
  return wordFloor.floor() * SAFE;
}

const BANDS = 256;
const bandStart = new Int32Array(BANDS + 1);
const bandFill = new Int32Array(BANDS);
let order = new Int32Array(1024);

/**
 * Rows with known scores, at most `cap` of a document (and, as the caller
 * sees to, none excluded): a set the kept rows can only better, so its
 * `keep`-th best score is a floor under the last kept one.
 */
class FloorSet {
  constructor() {
    this.scores = new Float64Array(64);
    this.docs = new Int32Array(64);
    this.gen = new Int32Array(0);
    this.held = new Int32Array(0);
    this.now = 0;
  }
  reset(keep, cap, docCount) {
    this.keep = keep;
    this.cap = cap;
    this.size = 0;
    if (this.gen.length < docCount) {
      this.gen = new Int32Array(Math.max(docCount, this.gen.length * 2));
      this.held = new Int32Array(this.gen.length);
      this.now = 0;
    }
    if (++this.now >= 0x7ffffff0) {
      this.gen.fill(0);
      this.now = 1;
    }
  }
  /** Whether a row of document `d` scoring `v` would join. */
  wants(v, d) {
    if (this.size === this.keep && !(v > this.scores[this.keep - 1])) return false;
    return this.gen[d] !== this.now || this.held[d] < this.cap;
  }
  put(v, d) {
    if (this.gen[d] !== this.now) {
      this.gen[d] = this.now;
      this.held[d] = 0;
    }
    let at = this.size;
    if (at === this.keep) this.held[this.docs[--at]]--;
    else this.size++;
    while (at > 0 && this.scores[at - 1] < v) {
      this.scores[at] = this.scores[at - 1];
      this.docs[at] = this.docs[at - 1];
      at--;
    }
    this.scores[at] = v;
    this.docs[at] = d;
    this.held[d]++;
  }
  /** The `keep`-th best score, 0 while fewer are held. */
  floor() {
    return this.size === this.keep ? this.scores[this.keep - 1] : 0;
  }
}
const wordFloor = new FloorSet();
const rowFloor = new FloorSet();

/**
 * The rows kept, best first: each document offers its `perDoc` best rows
 * (none excluded), and of those the first `keep` are taken. Rows scoring
 * below `floor` (see floorOf) are passed over: they can be neither kept nor
 * push out a row that is.
 */
function bestRows(list, c, score, { perDoc, exclude, keep: asked }, floor) {
  const { bases } = c;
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
    const v = score[r];
    if (!(v > 0) || v < floor) continue;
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
  // the first `keep` of the offered rows in order (a whole sort only when many are asked for)
  const keep = Math.min(asked, offered);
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
  return { top, docAt };
}

/**
 * Builds the indexes the documents lack, a slice of paragraphs at a time,
 * letting `pause` give the page a turn between slices.
 */
export async function prepareRanking(docs, pause) {
  for (const doc of docs || []) {
    if (hasRankIndex(doc)) continue;
    const b = rankIndexBuilder(doc);
    while (!b.step(16)) if (pause) await pause();
    if (!hasRankIndex(doc)) doc._rank = b.done();
    if (pause) await pause();
  }
}

