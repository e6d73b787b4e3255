// Ranking knowledge-base paragraphs against search terms: BM25 over every
// paragraph of every document, a bonus for terms of several words found as
// they stand, and a lift for documents the caller believes relevant.
//
// How it stays fast at 100,000 paragraphs. Each document keeps, once built:
//   - postings: token → [row, count, row, count, …] for its paragraphs, so a
//     search word touches only the paragraphs that hold it;
//   - the searchable texts of all its paragraphs in lower case, white space
//     collapsed, joined by line breaks into one string, with each paragraph's
//     start, so a phrase is found with one `indexOf` walk per document. The
//     phrase test is a substring test ("subcontract lawyer" holds "contract
//     law"), which postings alone could not answer.
// The entries `rankIndex` gives (`tf`, `len`, `norm`) are drawn from these on
// demand, so a hundred thousand small maps are never kept.
// No DOM and no UI library here.

/** The English words left out of ranking. */
export const RANK_STOP = new Set(
  (
    "the a an of to in on at by for and or is are was were be been it its this that these those with as from which who whom " +
    "what when where how not no but if then than so such any all can may shall will would should could has have had do does " +
    "did into upon under over about between also there their they them our we you your he she his her"
  ).split(" "),
);

const K1 = 1.2;
const B = 0.75;
const K1_PLUS_1 = 2.2;
const PHRASE_BONUS = 0.5;
const LIKELY_FACTOR = 1.25;
export const RANK_LIMIT = 12;
export const RANK_PER_DOC = 4;

const LATIN_RE = /[a-z0-9]+/g;
const CJK_RUN_RE = /[\u4e00-\u9fff]+/g;
const DIGIT_RE = /[0-9]/;

/** The search tokens of `text`: its Latin words (text order), then its Chinese characters and pairs. */
export function rankTokens(text) {
  const s = String(text ?? "").toLowerCase();
  const out = [];
  LATIN_RE.lastIndex = 0;
  for (let m = LATIN_RE.exec(s); m; m = LATIN_RE.exec(s)) {
    const w = m[0];
    if ((w.length >= 2 || DIGIT_RE.test(w)) && !RANK_STOP.has(w)) out.push(w);
  }
  CJK_RUN_RE.lastIndex = 0;
  for (let m = CJK_RUN_RE.exec(s); m; m = CJK_RUN_RE.exec(s)) {
    const run = m[0];
    if (run.length === 1) out.push(run);
    else for (let i = 0; i + 1 < run.length; i++) out.push(run.slice(i, i + 2));
  }
  return out;
}

/** Lower case, every run of white space one space (not trimmed). */
export const normText = (text) => String(text ?? "").toLowerCase().replace(/\s+/g, " ");

/**
 * The searchable text of paragraph `i`: the paragraph, its translated
 * sentences and the notes (with their quotes) on it.
 */
export function searchableText(doc, i) {
  const para = String(doc.paras[i] ?? "");
  const tr = doc.translation && doc.translation.paras ? doc.translation.paras[i] : null;
  const translated = Array.isArray(tr) ? tr.map((t) => String(t ?? "")).join(" ") : "";
  const notes = [];
  if (Array.isArray(doc.annotations)) {
    for (const a of doc.annotations) if (a && a.paraIndex === i) notes.push(String(a.note ?? "") + " " + String(a.quote ?? ""));
  }
  return para + " " + translated + " " + notes.join(" ");
}

// ---- the index of one document --------------------------------------------------------

/** One paragraph's rank-index entry: `tf`, `len`, `norm`, drawn from the document's index. */
class RankEntry {
  constructor(index, row) {
    this._index = index;
    this._row = row;
  }
  get len() {
    return this._index.lens[this._row];
  }
  get norm() {
    const ix = this._index;
    return ix.text.slice(ix.starts[this._row], ix.starts[this._row + 1] - 1);
  }
  get tf() {
    const tf = new Map();
    for (const t of rankTokens(this.norm)) tf.set(t, (tf.get(t) || 0) + 1);
    return tf;
  }
}

/**
 * A builder of one document's index, taking paragraphs in slices:
 * `step(n)` takes up to n more and says whether all are taken; `done()` gives the index.
 */
export function rankIndexBuilder(doc) {
  const n = doc.paras.length;
  const lens = new Int32Array(n);
  const starts = new Int32Array(n + 1);
  const post = new Map();
  const norms = [];
  const counts = new Map();
  let at = 0;
  let offset = 0;
  return {
    step(count) {
      const end = Math.min(n, at + count);
      for (; at < end; at++) {
        const norm = normText(searchableText(doc, at));
        norms.push(norm);
        starts[at] = offset;
        offset += norm.length + 1;
        const toks = rankTokens(norm);
        lens[at] = toks.length;
        counts.clear();
        for (const t of toks) counts.set(t, (counts.get(t) || 0) + 1);
        for (const [t, c] of counts) {
          const list = post.get(t);
          if (list) list.push(at, c);
          else post.set(t, [at, c]);
        }
      }
      return at >= n;
    },
    done() {
      starts[n] = offset;
      const index = { count: n, lens, starts, post, text: norms.join("\n") + "\n", entries: null };
      const entries = new Array(n);
      for (let i = 0; i < n; i++) entries[i] = new RankEntry(index, i);
      index.entries = entries;
      return index;
    },
  };
}

/** The document's index, built now unless it carries one built for its current number of paragraphs. */
export function rankIndexOf(doc) {
  const have = doc._rank;
  if (have && have.count === doc.paras.length) return have;
  const b = rankIndexBuilder(doc);
  b.step(Infinity);
  doc._rank = b.done();
  return doc._rank;
}

/** Whether the document carries an index for its current paragraphs. */
export const hasRankIndex = (doc) => !!doc._rank && doc._rank.count === doc.paras.length;

/** The document's rank-index entries (built once, then kept on the document). */
export function rankIndex(doc) {
  return rankIndexOf(doc).entries;
}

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
  const indexes = list.map(rankIndexOf);
  const bases = new Int32Array(list.length + 1);
  let rows = 0;
  let lenSum = 0;
  indexes.forEach((ix, d) => {
    bases[d] = rows;
    rows += ix.count;
    for (let i = 0; i < ix.count; i++) lenSum += ix.lens[i];
  });
  bases[list.length] = rows;
  const N = rows || 1;
  const avg = rows && lenSum ? lenSum / rows : 1;

  const idf = new Map();
  for (const w of words) {
    let df = 0;
    for (const ix of indexes) {
      const p = ix.post.get(w);
      if (p) df += p.length / 2;
    }
    idf.set(w, Math.log(1 + (N - df + 0.5) / (df + 0.5)));
  }

  const score = new Float64Array(rows);
  for (const w of words) {
    const wIdf = idf.get(w);
    for (let d = 0; d < indexes.length; d++) {
      const ix = indexes[d];
      const p = ix.post.get(w);
      if (!p) continue;
      const base = bases[d];
      const lens = ix.lens;
      for (let k = 0; k < p.length; k += 2) {
        const row = p[k];
        const f = p[k + 1];
        score[base + row] += (wIdf * f * K1_PLUS_1) / (f + K1 * (1 - B + (B * lens[row]) / avg));
      }
    }
  }

  for (const ph of phrases) {
    let weight = 0;
    for (const t of ph.tokens) weight += idf.get(t);
    weight *= PHRASE_BONUS;
    for (let d = 0; d < indexes.length; d++) {
      const { text, starts, count } = indexes[d];
      const base = bases[d];
      let from = 0;
      let row = 0;
      for (;;) {
        const at = text.indexOf(ph.text, from);
        if (at < 0) break;
        // the paragraph the hit lies in (a phrase holds no line break, so it never spans two)
        let lo = row;
        let hi = count - 1;
        while (lo < hi) {
          const mid = (lo + hi + 1) >> 1;
          if (starts[mid] <= at) lo = mid;
          else hi = mid - 1;
        }
        row = lo;
        score[base + row] += weight;
        from = starts[row + 1];
        row++;
        if (row >= count) break;
      }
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
  for (let d = 0; d < list.length; d++) {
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
    out.push({ session: doc, para, text: doc.paras[para], it: indexes[d].entries[para], score: score[r] });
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
    doc._rank = b.done();
    if (pause) await pause();
  }
}
