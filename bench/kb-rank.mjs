// Knowledge-base ranking against MiniSearch, one run on one machine:
// 100,000 seeded paragraphs of English and Chinese, the same tokens, top 12.
// Prints per query the time of each and the ratio, the build times and memory,
// and the cost at 100,000 against 10,000 paragraphs. Repeated queries meet
// the ranker's caches warm, so each query is also timed once as the first
// after an add (a new file of 100 paragraphs joins the library, its own index
// built as the add builds it, then the query): the ranker gathers the
// library's postings afresh, MiniSearch adds the file's rows. Query times are this
// process's CPU time over batches, the three rankers taking turns, so other
// programs on a busy machine neither stretch nor skew them.
//   node --expose-gc bench/kb-rank.mjs
import MiniSearch from "minisearch";
import { makeCorpus, QUERIES } from "./kb-corpus.mjs";
import { rankIndexOf, rankLibraryParagraphs, rankTokens, searchableText } from "../web/knowledge/rank.js";

const gc = () => globalThis.gc && globalThis.gc();
const heap = () => {
  gc();
  return process.memoryUsage().heapUsed + process.memoryUsage().arrayBuffers;
};
const mb = (n) => (n / 1048576).toFixed(1) + " MB";
const now = () => performance.now();
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

const cpuMs = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};

/** Medians of each function's CPU time per call, over batches of about 30 ms, the functions taking turns. */
function timeTogether(fns, runs = 9) {
  const batch = fns.map((fn) => {
    const t = cpuMs();
    fn();
    fn();
    return Math.max(1, Math.ceil(30 / Math.max(0.01, (cpuMs() - t) / 2)));
  });
  const times = fns.map(() => []);
  for (let i = 0; i < runs; i++) {
    fns.forEach((fn, k) => {
      const t = cpuMs();
      for (let j = 0; j < batch[k]; j++) fn();
      times[k].push((cpuMs() - t) / batch[k]);
    });
  }
  return times.map(median);
}

function buildOurs(docs) {
  const before = heap();
  const t = now();
  for (const d of docs) rankIndexOf(d);
  const ms = now() - t;
  return { ms, bytes: heap() - before };
}

function buildMini(docs) {
  const before = heap();
  const t = now();
  const ms = new MiniSearch({
    fields: ["text"],
    storeFields: [],
    tokenize: (text) => rankTokens(text),
    processTerm: (term) => term,
    searchOptions: { tokenize: (text) => rankTokens(text), processTerm: (term) => term, combineWith: "OR" },
  });
  const rows = [];
  let id = 0;
  for (const d of docs) for (let i = 0; i < d.paras.length; i++) rows.push({ id: id++, text: searchableText(d, i) });
  ms.addAll(rows);
  const took = now() - t;
  return { index: ms, ms: took, bytes: heap() - before };
}

const corpus = (paras) => makeCorpus({ seed: 42, docs: Math.round(paras / 100), paras });
const smallDocs = corpus(10000);
const bigDocs = corpus(100000);
const small = buildOurs(smallDocs);
const big = buildOurs(bigDocs);
const mini = buildMini(bigDocs);

console.log(`build, 100,000 paragraphs: ours ${big.ms.toFixed(0)} ms, MiniSearch ${mini.ms.toFixed(0)} ms, ratio ${(big.ms / mini.ms).toFixed(2)} (goal ≤ 2)`);
console.log(`memory, 100,000 paragraphs: ours ${mb(big.bytes)}, MiniSearch ${mb(mini.bytes)}, ratio ${(big.bytes / mini.bytes).toFixed(2)}`);
console.log("\nper query at 100,000 paragraphs (median CPU ms; goal: ratio ≤ 1), and the same query at 10,000");
let worst = 0;
let sumSmall = 0;
let sumBig = 0;
for (const terms of QUERIES) {
  const [s, b, m] = timeTogether([
    () => rankLibraryParagraphs(smallDocs, terms, null),
    () => rankLibraryParagraphs(bigDocs, terms, null),
    () => mini.index.search(terms.join(" ")).slice(0, 12),
  ]);
  sumSmall += s;
  sumBig += b;
  worst = Math.max(worst, b / m);
  const q = terms.join(" | ");
  console.log(`  ${q.padEnd(44)} ours ${b.toFixed(2).padStart(7)}  MiniSearch ${m.toFixed(2).padStart(7)}  ratio ${(b / m).toFixed(2)}   at 10,000 ${s.toFixed(2).padStart(6)}`);
}
console.log(`  worst ratio ${worst.toFixed(2)}`);

// The first query after an add, once per query, each after an add of its
// own; the added file's index is built before the clock starts (the add does
// that, not the query). MiniSearch's add of the same rows is its part of the
// change, so it is counted with its query.
console.log("\nfirst query after an add of 100 paragraphs, at 100,000 (CPU ms), beside the same query repeated");
const added = corpus(100 * QUERIES.length).map((d, k) => ({ ...d, id: "added" + k }));
let library = bigDocs;
let nextRow = 1e7;
let worstFirst = 0;
const firsts = [];
QUERIES.forEach((terms, k) => {
  const doc = added[k % added.length];
  rankIndexOf(doc);
  library = [...library, doc];
  let t = cpuMs();
  rankLibraryParagraphs(library, terms, null);
  const first = cpuMs() - t;
  t = cpuMs();
  mini.index.addAll(doc.paras.map((_, i) => ({ id: nextRow++, text: searchableText(doc, i) })));
  mini.index.search(terms.join(" ")).slice(0, 12);
  const miniFirst = cpuMs() - t;
  const [again] = timeTogether([() => rankLibraryParagraphs(library, terms, null)], 5);
  firsts.push(first);
  worstFirst = Math.max(worstFirst, first / miniFirst);
  const q = terms.join(" | ");
  console.log(`  ${q.padEnd(44)} first ${first.toFixed(2).padStart(7)}  repeated ${again.toFixed(2).padStart(7)}  MiniSearch add+query ${miniFirst.toFixed(2).padStart(7)}  ratio ${(first / miniFirst).toFixed(2)}`);
});
console.log(`  first after an add: median ${median(firsts).toFixed(2)} ms, longest ${Math.max(...firsts).toFixed(2)} ms; worst ratio ${worstFirst.toFixed(2)} (goal ≤ 1)`);
console.log(`\ncost of all queries, 100,000 against 10,000 paragraphs: ${(sumBig / sumSmall).toFixed(2)}× (goal ≤ 10)`);
console.log(`build, 100,000 against 10,000 paragraphs: ${(big.ms / small.ms).toFixed(2)}×`);
