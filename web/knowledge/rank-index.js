// One document's rank index, built once and kept on the document: postings in
// typed arrays over token ids interned for the page, the lower-case
// searchable texts in pieces of a few hundred paragraphs, and the entries
// `rankIndex` gives.
// Built in slices when asked, so a long file never holds the page in one piece.
// No DOM, no UI library.
import { RANK_STOP, rankTokens, normText, searchableText } from "./tokens.js";

// Tokens are interned once for the page: every document's postings hold small
// numbers, not strings, and the same word in a thousand documents is one
// string. A document's postings are typed arrays: its distinct token ids
// (`ids`, found through the open-addressed `table`), where each one's postings
// begin (`offs`), and per posting the paragraph (`rows`) and the count there
// (`tfs`).

const tokenIds = new Map();
const tokenList = [];
const idOf = (t) => {
  let id = tokenIds.get(t);
  if (id === undefined) {
    id = tokenList.length;
    tokenIds.set(t, id);
    tokenList.push(t);
  }
  return id;
};

/** The id of a token some document holds, or undefined. */
export const tokenIdOf = (t) => tokenIds.get(t);

// Scratch space by token id for counting the tokens of one paragraph (done in
// one piece, so builders taking turns never see each other's marks): `mark`
// says which paragraph last saw the id, `slot` where its count is.
let mark = new Int32Array(1024);
let slot = new Int32Array(1024);
let markGen = 0;
function roomFor(id) {
  if (id < mark.length) return;
  let size = mark.length;
  while (size <= id) size *= 2;
  const m = new Int32Array(size);
  m.set(mark);
  const s = new Int32Array(size);
  s.set(slot);
  mark = m;
  slot = s;
}
const nextGen = () => {
  if (markGen >= 0x7ffffff0) {
    mark.fill(0);
    markGen = 0;
  }
  return ++markGen;
};

/** A growable list of 32-bit integers. */
class IntList {
  constructor(size = 256) {
    this.a = new Int32Array(size);
    this.n = 0;
  }
  push(v) {
    if (this.n === this.a.length) {
      const b = new Int32Array(this.a.length * 2);
      b.set(this.a);
      this.a = b;
    }
    this.a[this.n++] = v;
  }
}

// How many integers one chunk of a `ChunkList` holds: a multiple of three, so
// that a (place, row, count) triple never lies across two chunks.
const CHUNK = 3 << 15;

/**
 * A list of 32-bit integers kept in chunks: it grows without copying what it
 * holds (a long document's postings run to millions, and each doubling of one
 * array would copy them all in one go).
 */
class ChunkList {
  constructor() {
    this.chunks = [];
    this.n = 0;
  }
  push(v) {
    const at = this.n % CHUNK;
    if (at === 0) this.chunks.push(new Int32Array(CHUNK));
    this.chunks[this.chunks.length - 1][at] = v;
    this.n++;
  }
}

const paraIds = new IntList();
const paraCounts = new IntList();

const fitting = (max, n) => (max <= 0xffff ? new Uint16Array(n) : new Int32Array(n));

// A document's token table: open addressing over its distinct ids, each slot
// holding the id's place in `ids` plus one (0: empty).
const hashOf = (id, bits) => Math.imul(id, 0x9e3779b1) >>> (32 - bits);

/** The place of token `id` among the document's ids, or -1. */
export function placeOf(ix, id) {
  const { table, bits, ids } = ix;
  const mask = table.length - 1;
  for (let h = hashOf(id, bits); ; h = (h + 1) & mask) {
    const v = table[h];
    if (v === 0) return -1;
    if (ids[v - 1] === id) return v - 1;
  }
}

/** The entry of row `row`, made when first asked for. */
export function entryOf(index, row) {
  let list = index.entries;
  if (!list) list = index.entries = new Array(index.count);
  return list[row] || (list[row] = new RankEntry(index, row));
}

// How many paragraphs' searchable texts one piece of an index's `texts` holds,
// joined by line breaks; `starts` counts their places as if all were joined so.
const ROW_PIECE = 256;

/** The lower-case searchable text of paragraph `row` of a document's index. */
export function rowText(ix, row) {
  const base = ix.starts[row - (row % ROW_PIECE)];
  return ix.texts[Math.floor(row / ROW_PIECE)].slice(ix.starts[row] - base, ix.starts[row + 1] - 1 - base);
}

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
    return rowText(this._index, this._row);
  }
  get tf() {
    const tf = new Map();
    for (const t of rankTokens(this.norm)) tf.set(t, (tf.get(t) || 0) + 1);
    return tf;
  }
}

/**
 * A builder of one document's index, in slices: `step(n)` does about n
 * paragraphs' worth of work and says whether all is done; `done()` finishes
 * what is left and gives the index. Each slice's work is bounded, the final
 * assembly included, so a long file never holds the page in one piece.
 */
export function rankIndexBuilder(doc) {
  const n = doc.paras.length;
  const lens = new Int32Array(n);
  const starts = new Int32Array(n + 1);
  const pieces = []; // the lower-case searchable texts, joined a few hundred at a time
  let chunk = [];
  let localOf = new Map(); // token id → its place in this document, while building
  const localIds = new IntList();
  const counts = new IntList(); // postings per place
  const triples = new ChunkList(); // place, row, count — in row order
  let lenSum = 0;
  let maxTf = 0;
  let at = 0;
  let offset = 0;
  // the assembly, after the paragraphs
  let phase = 0;
  let k = 0;
  let ids = null;
  let offs = null;
  let fill = null;
  let table = null;
  let bits = 0;
  let rows = null;
  let tfs = null;
  let index = null;

  const paragraphs = (budget) => {
    const end = Math.min(n, at + budget);
    for (; at < end; at++) {
      const norm = normText(searchableText(doc, at));
      chunk.push(norm);
      if (chunk.length === ROW_PIECE) {
        pieces.push(chunk.join("\n"));
        chunk = [];
      }
      starts[at] = offset;
      offset += norm.length + 1;
      const toks = rankTokens(norm);
      lens[at] = toks.length;
      lenSum += toks.length;
      const g = nextGen();
      paraIds.n = 0;
      paraCounts.n = 0;
      for (const t of toks) {
        const id = idOf(t);
        roomFor(id);
        if (mark[id] === g) paraCounts.a[slot[id]]++;
        else {
          mark[id] = g;
          slot[id] = paraIds.n;
          paraIds.push(id);
          paraCounts.push(1);
        }
      }
      for (let i = 0; i < paraIds.n; i++) {
        const id = paraIds.a[i];
        let local = localOf.get(id);
        if (local === undefined) {
          local = localIds.n;
          localOf.set(id, local);
          localIds.push(id);
          counts.push(0);
        }
        counts.a[local]++;
        const c = paraCounts.a[i];
        if (c > maxTf) maxTf = c;
        triples.push(local);
        triples.push(at);
        triples.push(c);
      }
    }
    return at >= n;
  };

  // The postings grouped by token, a bounded amount of work at a time.
  const assemble = (budget) => {
    let work = budget * 64;
    const D = localIds.n;
    while (work > 0) {
      if (phase === 0) {
        if (k === 0) {
          localOf = null;
          ids = localIds.a.slice(0, D);
          offs = new Int32Array(D + 1);
          bits = 4;
          while (1 << bits < D * 2) bits++;
          table = new Int32Array(1 << bits);
        }
        // each token's first posting, and the table of tokens
        const mask = table.length - 1;
        for (; k < D && work > 0; k++, work--) {
          offs[k + 1] = offs[k] + counts.a[k];
          let h = hashOf(ids[k], bits);
          while (table[h] !== 0) h = (h + 1) & mask;
          table[h] = k + 1;
        }
        if (k >= D) {
          fill = offs.slice(0, D);
          rows = fitting(n, offs[D]);
          tfs = fitting(maxTf, offs[D]);
          phase = 1;
          k = 0;
        }
      } else if (phase === 1) {
        const total = triples.n;
        while (k < total && work > 0) {
          const t = triples.chunks[Math.floor(k / CHUNK)];
          const end = Math.min(total - (k - (k % CHUNK)), CHUNK);
          for (let i = k % CHUNK; i < end && work > 0; i += 3, k += 3, work--) {
            const p = fill[t[i]]++;
            rows[p] = t[i + 1];
            tfs[p] = t[i + 2];
          }
        }
        if (k >= total) phase = 2;
      } else {
        if (chunk.length) pieces.push(chunk.join("\n"));
        chunk = [];
        starts[n] = offset;
        // the texts stay in their pieces of ROW_PIECE paragraphs: joined, a
        // long document's would be copied whole in one step
        index = { count: n, lens, starts, lenSum, ids, offs, table, bits, rows, tfs, texts: pieces.slice(), entries: null };
        pieces.length = 0;
        triples.chunks = counts.a = localIds.a = fill = null;
        phase = 3;
        return true;
      }
    }
    return false;
  };

  return {
    step(count) {
      if (at < n) {
        paragraphs(count);
        return false;
      }
      if (phase < 3) return assemble(count);
      return true;
    },
    done() {
      while (!this.step(1 << 20));
      return index;
    },
  };
}

/** The document's index, built now unless it carries one built for its current number of paragraphs. */
export function rankIndexOf(doc) {
  const have = doc._rank;
  if (have && have.count === doc.paras.length) return have;
  doc._rank = rankIndexBuilder(doc).done();
  return doc._rank;
}

/** Whether the document carries an index for its current paragraphs. */
export const hasRankIndex = (doc) => !!doc._rank && doc._rank.count === doc.paras.length;

/** The document's rank-index entries (built once, then kept on the document). */
export function rankIndex(doc) {
  const ix = rankIndexOf(doc);
  if (!ix.entries) ix.entries = new Array(ix.count);
  for (let i = 0; i < ix.count; i++) entryOf(ix, i);
  return ix.entries;
}


// ---- where a phrase can stand ---------------------------------------------------------
//
// A phrase counts where it is a substring of a paragraph's searchable text, so
// "contract law" counts inside "subcontract lawyer" and its first and last
// words need not be tokens of that paragraph. What must hold there: a Latin
// word of the phrase with other characters of the phrase on both sides is a
// whole word of the paragraph too; one that opens the phrase ends a word of the
// paragraph, one that closes it begins one; pairs of Chinese characters are
// pairs of the paragraph, and a lone character inside the phrase stands alone
// there too. Only paragraphs meeting all of these are tested for the text.

const LATIN_RUN = /[a-z0-9]+/g;
const CJK_RUN = /[\u4e00-\u9fff]+/g;
const keptWord = (w) => (w.length >= 2 || /[0-9]/.test(w)) && !RANK_STOP.has(w);

// "<word" → the known tokens ending with word, ">word" → those beginning with it.
const edgeSets = new Map();
function tokensAtEdge(key) {
  let e = edgeSets.get(key);
  if (!e) {
    if (edgeSets.size > 2000) edgeSets.clear();
    e = { ids: [], upTo: 0 };
    edgeSets.set(key, e);
  }
  const word = key.slice(1);
  const ends = key[0] === "<";
  for (; e.upTo < tokenList.length; e.upTo++) {
    const t = tokenList[e.upTo];
    if (ends ? t.endsWith(word) : t.startsWith(word)) e.ids.push(e.upTo);
  }
  return e.ids;
}

/**
 * What a paragraph must hold to contain phrase `p` (lower case, white space
 * collapsed, trimmed): a list of needs, each a list of token ids of which the
 * paragraph holds at least one; null when no paragraph can hold it.
 */
export function phraseNeeds(p) {
  const needs = [];
  const exact = (t) => {
    const id = tokenIds.get(t);
    if (id === undefined) return false;
    needs.push([id]);
    return true;
  };
  LATIN_RUN.lastIndex = 0;
  for (let m = LATIN_RUN.exec(p); m; m = LATIN_RUN.exec(p)) {
    const w = m[0];
    if (!keptWord(w)) continue;
    const opens = m.index === 0;
    const closes = m.index + w.length === p.length;
    if (!opens && !closes) {
      if (!exact(w)) return null;
    } else if (opens !== closes) {
      // the paragraph's word may be longer; a stop word that longer word could be gives no need
      const stop = [...RANK_STOP].some((s) => (opens ? s.endsWith(w) : s.startsWith(w)) && s !== w);
      if (stop) continue;
      const ids = tokensAtEdge((opens ? "<" : ">") + w);
      if (!ids.length) return null;
      needs.push(ids);
    }
  }
  CJK_RUN.lastIndex = 0;
  for (let m = CJK_RUN.exec(p); m; m = CJK_RUN.exec(p)) {
    const run = m[0];
    if (run.length > 1) {
      for (let i = 0; i + 1 < run.length; i++) if (!exact(run.slice(i, i + 2))) return null;
    } else if (m.index > 0 && m.index + 1 < p.length) {
      if (!exact(run)) return null;
    }
  }
  return needs;
}

// Per paragraph of the document at hand: which ranking step last saw it
// (`seen`), and how many of the phrase's needs it met then (`met`).
let seen = new Int32Array(0);
let met = new Int32Array(0);
let seenGen = 0;

/**
 * Calls `hit(row)` once for every paragraph of the document whose searchable
 * text contains `p`, given its needs (see phraseNeeds): only paragraphs that
 * meet every need have their text tested.
 */
export function phraseRows(ix, p, needs, hit) {
  const { count, offs, rows } = ix;
  const holds = (row) => rowText(ix, row).includes(p);
  if (!needs.length) {
    for (let row = 0; row < count; row++) if (holds(row)) hit(row);
    return;
  }
  // each need's places here, fewest postings first
  const here = [];
  for (const ids of needs) {
    const places = [];
    let sum = 0;
    for (const id of ids) {
      const at = placeOf(ix, id);
      if (at < 0) continue;
      places.push(at);
      sum += offs[at + 1] - offs[at];
    }
    if (!places.length) return;
    here.push({ places, sum });
  }
  here.sort((a, b) => a.sum - b.sum);
  if (seen.length < count) {
    seen = new Int32Array(Math.max(count, seen.length * 2));
    met = new Int32Array(seen.length);
  }
  if (++seenGen >= 0x7ffffff0) {
    seen.fill(0);
    seenGen = 1;
  }
  const g = seenGen;
  here.forEach(({ places }, i) => {
    for (const at of places) {
      for (let k = offs[at], end = offs[at + 1]; k < end; k++) {
        const row = rows[k];
        if (i === 0) {
          if (seen[row] !== g) {
            seen[row] = g;
            met[row] = 1;
          }
        } else if (seen[row] === g && met[row] === i) met[row] = i + 1;
      }
    }
  });
  const all = here.length;
  for (const at of here[0].places) {
    for (let k = offs[at], end = offs[at + 1]; k < end; k++) {
      const row = rows[k];
      if (met[row] !== all) continue;
      met[row] = 0; // tested once
      if (holds(row)) hit(row);
    }
  }
}
