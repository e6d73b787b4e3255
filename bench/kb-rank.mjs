// Knowledge-base ranking against MiniSearch, one run on one machine:
// 100,000 seeded paragraphs of English and Chinese, the same tokens, top 12.
// Prints per query the time of each and the ratio, the build times and memory,
// and the cost at 100,000 against 10,000 paragraphs.
//   node --expose-gc bench/kb-rank.mjs
import MiniSearch from "minisearch";
import { makeCorpus, QUERIES } from "./kb-corpus.mjs";
import { rankIndexOf, rankLibraryParagraphs, rankTokens, searchableText } from "../web/knowledge/rank.js";

const gc = () => globalThis.gc && globalThis.gc();
const heap = () => {
  gc();
  return process.memoryUsage().heapUsed;
};
const mb = (n) => (n / 1048576).toFixed(1) + " MB";
const now = () => performance.now();

function timeIt(fn, runs = 15) {
  fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = now();
    fn();
    times.push(now() - t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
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

function run(paras) {
  const docs = makeCorpus({ seed: 42, docs: Math.round(paras / 100), paras });
  const ours = buildOurs(docs);
  const mini = buildMini(docs);
  const perQuery = QUERIES.map((terms) => {
    const a = timeIt(() => rankLibraryParagraphs(docs, terms, null));
    const b = timeIt(() => mini.index.search(terms.join(" ")).slice(0, 12));
    return { q: terms.join(" | "), ours: a, mini: b };
  });
  return { paras, ours, mini, perQuery };
}

const small = run(10000);
const big = run(100000);

console.log(`build, 100,000 paragraphs: ours ${big.ours.ms.toFixed(0)} ms, MiniSearch ${big.mini.ms.toFixed(0)} ms, ratio ${(big.ours.ms / big.mini.ms).toFixed(2)} (goal ≤ 2)`);
console.log(`memory, 100,000 paragraphs: ours ${mb(big.ours.bytes)}, MiniSearch ${mb(big.mini.bytes)}`);
console.log("\nper query at 100,000 paragraphs (median ms; goal: ratio ≤ 1)");
let worst = 0;
for (const r of big.perQuery) {
  const ratio = r.ours / r.mini;
  worst = Math.max(worst, ratio);
  console.log(`  ${r.q.padEnd(44)} ours ${r.ours.toFixed(2).padStart(7)}  MiniSearch ${r.mini.toFixed(2).padStart(7)}  ratio ${ratio.toFixed(2)}`);
}
console.log(`  worst ratio ${worst.toFixed(2)}`);
const sum = (rs) => rs.reduce((s, r) => s + r.ours, 0);
console.log(`\ncost of all queries, 100,000 against 10,000 paragraphs: ${(sum(big.perQuery) / sum(small.perQuery)).toFixed(2)}× (goal ≤ 10)`);
console.log(`build, 100,000 against 10,000 paragraphs: ${(big.ours.ms / small.ours.ms).toFixed(2)}×`);
