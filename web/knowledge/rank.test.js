import { test } from "node:test";
import assert from "node:assert/strict";
import { RANK_STOP, rankTokens, normText, searchableText, rankIndex, rankIndexOf, rankLibraryParagraphs, prepareRanking } from "./rank.js";
import { makeCorpus, QUERIES } from "../../bench/kb-corpus.mjs";

// ---- a plain transcription of the ranking rules, row by row ----------------------------

function plainTokens(text) {
  const s = String(text).toLowerCase();
  const latin = [];
  const cjk = [];
  let word = "";
  let run = "";
  const endWord = () => {
    if (word && (word.length >= 2 || /[0-9]/.test(word)) && !RANK_STOP.has(word)) latin.push(word);
    word = "";
  };
  const endRun = () => {
    if (run.length === 1) cjk.push(run);
    for (let i = 0; i + 1 < run.length; i++) cjk.push(run[i] + run[i + 1]);
    run = "";
  };
  for (const ch of s) {
    if (/[a-z0-9]/.test(ch)) word += ch;
    else endWord();
    const c = ch.charCodeAt(0);
    if (ch.length === 1 && c >= 0x4e00 && c <= 0x9fff) run += ch;
    else endRun();
  }
  endWord();
  endRun();
  return [...latin, ...cjk];
}

function plainSearchable(doc, i) {
  const tr = doc.translation && doc.translation.paras && doc.translation.paras[i];
  const notes = (doc.annotations || []).filter((a) => a.paraIndex === i).map((a) => a.note + " " + a.quote);
  return doc.paras[i] + " " + (tr ? tr.join(" ") : "") + " " + notes.join(" ");
}

const rowsOf = new WeakMap();
function plainRows(docs) {
  if (rowsOf.has(docs)) return rowsOf.get(docs);
  const rows = [];
  for (const doc of docs) {
    for (let i = 0; i < doc.paras.length; i++) {
      const text = plainSearchable(doc, i);
      const toks = plainTokens(text);
      const tf = new Map();
      for (const t of toks) tf.set(t, (tf.get(t) || 0) + 1);
      rows.push({ doc, i, tf, len: toks.length, norm: text.toLowerCase().replace(/\s+/g, " ") });
    }
  }
  rowsOf.set(docs, rows);
  return rows;
}

function plainRank(docs, terms, likelyIds, opts = {}) {
  const limit = opts.limit ?? 12;
  const perDoc = opts.perDoc ?? 4;
  const exclude = opts.exclude ?? new Set();
  const words = [...new Set(terms.flatMap(plainTokens))];
  if (!words.length) return [];
  const phrases = [...new Set(terms.map((t) => t.toLowerCase().replace(/\s+/g, " ").trim()))].filter((p) => plainTokens(p).length >= 2);
  const rows = plainRows(docs);
  const N = rows.length || 1;
  const avg = rows.reduce((s, r) => s + r.len, 0) / (rows.length || 1) || 1;
  const idf = (w) => {
    const df = rows.filter((r) => r.tf.has(w)).length;
    return Math.log(1 + (N - df + 0.5) / (df + 0.5));
  };
  const idfs = new Map(words.map((w) => [w, idf(w)]));
  const weight = new Map(phrases.map((p) => [p, 0.5 * plainTokens(p).reduce((s, t) => s + idfs.get(t), 0)]));
  const scored = [];
  rows.forEach((r, order) => {
    let score = 0;
    for (const w of words) {
      const f = r.tf.get(w) || 0;
      if (f > 0) score += (idfs.get(w) * f * 2.2) / (f + 1.2 * (0.25 + (0.75 * r.len) / avg));
    }
    for (const p of phrases) if (r.norm.includes(p)) score += weight.get(p);
    if (score > 0 && likelyIds && likelyIds.includes(r.doc.id)) score *= 1.25;
    if (score > 0 && !exclude.has(r.doc.id + ":" + r.i)) scored.push({ r, score, order });
  });
  scored.sort((a, b) => b.score - a.score || a.order - b.order);
  const count = new Map();
  const out = [];
  for (const s of scored) {
    const c = (count.get(s.r.doc) || 0) + 1;
    count.set(s.r.doc, c);
    if (c <= perDoc) out.push({ id: s.r.doc.id, para: s.r.i, score: s.score });
  }
  return out.slice(0, limit);
}

const brief = (hits) => hits.map((h) => ({ id: h.session.id, para: h.para, score: h.score }));

// ---- tokens ---------------------------------------------------------------------------------

test("tokens: Latin words first (stop words and lone letters out, digits kept), then Chinese pairs", () => {
  const cases = [
    ["The Court of Appeal held", ["court", "appeal", "held"]],
    ["a b c 7 x9 and or", ["7", "x9"]],
    ["café naïve", ["caf", "na", "ve"]],
    ["合同解释", ["合同", "同解", "解释"]],
    ["法", ["法"]],
    ["2019年 合同 law", ["2019", "law", "年", "合同"]],
    ["the of and", []],
    ["", []],
  ];
  for (const [text, want] of cases) {
    assert.deepEqual(rankTokens(text), want, text);
    assert.deepEqual(plainTokens(text), want, "transcription: " + text);
  }
  assert.equal(RANK_STOP.size, 76);
});

test("rank-index entries give each paragraph's counts, length and searchable text", () => {
  const doc = {
    id: "r1",
    paras: ["Contract  law\nmatters.", "Other text"],
    translation: { paras: { 0: ["合同法", "很重要"] } },
    annotations: [{ paraIndex: 0, note: "Key point", quote: "Contract" }, { paraIndex: 1, note: "x", quote: "y" }],
  };
  const [first] = rankIndex(doc);
  assert.equal(first.norm, "contract law matters. 合同法 很重要 key point contract");
  assert.deepEqual([...first.tf], [["contract", 2], ["law", 1], ["matters", 1], ["key", 1], ["point", 1], ["合同", 1], ["同法", 1], ["很重", 1], ["重要", 1]]);
  assert.equal(first.len, 10);
  assert.equal(rankIndex(doc), rankIndex(doc), "built once");
  doc.paras.push("A third paragraph");
  assert.equal(rankIndex(doc).length, 3, "built again when the paragraphs changed");
});

// ---- the fast ranking against the plain one ------------------------------------------------

test("ranking equals the plain transcription on a seeded corpus (scores, order, ties, perDoc, exclude, likely)", async () => {
  const docs = makeCorpus({ seed: 11, docs: 40, paras: 1500 });
  // ties: two documents holding the very same paragraphs
  docs.push({ id: "twin-a", kind: "file", title: "Twin A", paras: ["Estoppel by convention binds.", "Nothing here."] });
  docs.push({ id: "twin-b", kind: "file", title: "Twin B", paras: ["Estoppel by convention binds.", "Nothing here."] });
  // a phrase inside longer words
  docs.push({ id: "sub", kind: "file", title: "Sub", paras: ["The subcontract lawyer signed.", "Contract law, then."] });
  docs.push({ id: "empty", kind: "file", title: "Empty", paras: [] });
  // phrases whose first or last word lies inside a longer word, a stop word among them
  docs.push({
    id: "edges",
    kind: "file",
    title: "Edges",
    paras: ["Their contract was void.", "x7 合同法 y", "law 法 court", "法院认为", "Lawyers contracted; contractors lawful.", "one theirs contract"],
  });
  await prepareRanking(docs.slice(0, 10), null);
  const cases = [
    ...QUERIES.map((terms) => [terms, null, {}]),
    [["estoppel convention"], null, {}],
    [["contract law"], null, { limit: 30 }],
    [["contract", "合同"], ["f3", "sub"], {}],
    [["damages"], null, { perDoc: 1, limit: 20 }],
    [["breach damages"], ["r4"], { exclude: new Set(["f0:0", "f0:1", "f1:2", "sub:1"]) }],
    [["the", "a", "of"], null, {}],
    [["x"], null, {}],
    [["7"], null, {}],
    [["ir contract"], null, {}],
    [["7 合同"], null, {}],
    [["w 法 cour"], null, {}],
    [["同法"], null, {}],
    [["ted; contractors law"], null, {}],
    [["lawyers contract"], null, {}],
    [["法 court", "院认"], null, {}],
    [["contract zzqx"], null, {}],
  ];
  for (const [terms, likely, opts] of cases) {
    const want = plainRank(docs, terms, likely, opts);
    const got = brief(rankLibraryParagraphs(docs, terms, likely, opts));
    assert.deepEqual(got, want, JSON.stringify(terms));
  }
});

test("ranking skips phrase tests only where they cannot change what is kept: pieces of real paragraphs as terms, with lifts, caps and exclusions", () => {
  const docs = makeCorpus({ seed: 5, docs: 30, paras: 1200 });
  // phrases a word alone never reaches (inside longer words), and rows whose phrase bonus decides the order
  docs.push({ id: "inside", kind: "file", title: "Inside", paras: ["subcontract lawyers argued", "contract law contract law", "the contract, law"] });
  // twelve excluded rows outscore everything else; past them a long row holding the phrase beats a shorter one without it
  const filler = (n) => Array.from({ length: n }, (_, i) => "filler" + (i % 40)).join(" ");
  for (let i = 0; i < 12; i++) docs.push({ id: "x" + i, kind: "file", title: "X", paras: ["zeugma zeugma zeugma quokka quokka quokka"] });
  docs.push({ id: "pq", kind: "file", title: "PQ", paras: ["zeugma quokka " + filler(300), "quokka " + filler(90) + " zeugma"] });
  let x = 99;
  const rnd = () => (x = (Math.imul(x, 1103515245) + 12345) >>> 0) / 4294967296;
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const cases = [];
  for (let k = 0; k < 60; k++) {
    const doc = pick(docs);
    const p = pick(doc.paras);
    const terms = Array.from({ length: 1 + (k % 3) }, () => {
      const at = Math.floor(rnd() * Math.max(1, p.length - 30));
      return p.slice(at, at + 4 + Math.floor(rnd() * 24));
    });
    const opts = [{}, { perDoc: 1 }, { limit: 1 }, { limit: 5, perDoc: 2 }, { exclude: new Set([doc.id + ":0", doc.id + ":1", "inside:1"]) }][k % 5];
    cases.push([terms, k % 4 === 0 ? [doc.id, pick(docs).id] : null, opts]);
  }
  cases.push([["contract law"], null, {}], [["contract law"], ["inside"], { perDoc: 1 }], [["ract law", "合同"], null, { limit: 3 }]);
  // the best rows excluded: what stands in for them is found past them
  for (const terms of [["contract interpretation"], ["fiduciary duty", "信义义务"], ["合同解释"]]) {
    const best = plainRank(docs, terms, null, { limit: 300, perDoc: 300 });
    cases.push([terms, null, { exclude: new Set(best.map((h) => h.id + ":" + h.para)) }]);
  }
  const twelve = new Set(Array.from({ length: 12 }, (_, i) => "x" + i + ":0"));
  cases.push([["zeugma quokka"], null, { exclude: twelve }], [["zeugma quokka"], ["pq"], { exclude: twelve, limit: 1 }]);
  for (const [terms, likely, opts] of cases) {
    assert.deepEqual(brief(rankLibraryParagraphs(docs, terms, likely, opts)), plainRank(docs, terms, likely, opts), JSON.stringify([terms, likely, opts]));
  }
});

test("ranking: a phrase bonus needs the exact text; perDoc holds back one document's surplus", () => {
  const docs = [
    {
      id: "a",
      paras: ["breach of contract remedies", "contract remedies for breach", "breach of the contract", "contract", "contract", "contract breach"],
    },
    { id: "b", paras: ["contract", "unrelated"] },
  ];
  const hits = rankLibraryParagraphs(docs, ["breach of contract"], null, { perDoc: 4 });
  assert.deepEqual(
    hits.map((h) => h.session.id + ":" + h.para),
    ["a:0", "a:2", "a:5", "a:1", "b:0"],
  );
  assert.ok(hits[0].score > hits[1].score + 0.5 * 0, "only the exact text gets the bonus");
  assert.equal(hits[0].text, "breach of contract remedies");
  assert.equal(hits[0].it.len, 3);
  assert.deepEqual(rankLibraryParagraphs(docs, ["of the"], null), []);
  assert.deepEqual(rankLibraryParagraphs([], ["contract"], null), []);
});

test("ranking: translations and notes count, the paragraph alone is what hits carry", () => {
  const docs = [
    { id: "r", kind: "read", paras: ["The court held the clause void.", "Costs follow."], translation: { paras: { 0: ["法院认定该条款无效。"] } }, annotations: [{ paraIndex: 1, note: "Indemnity point", quote: "Costs" }] },
  ];
  assert.deepEqual(rankLibraryParagraphs(docs, ["条款"], null).map((h) => h.para), [0]);
  assert.deepEqual(rankLibraryParagraphs(docs, ["indemnity"], null).map((h) => h.para), [1]);
  assert.equal(rankLibraryParagraphs(docs, ["indemnity"], null)[0].text, "Costs follow.");
});

test("indexes built in slices while others are built and ranked in between give the same ranking", async () => {
  const docs = makeCorpus({ seed: 23, docs: 12, paras: 900 });
  // a document past 65,535 paragraphs: its rows no longer fit in 16 bits
  const long = { id: "long", kind: "file", title: "Long", paras: Array.from({ length: 70000 }, (_, i) => "filler " + (i % 7)) };
  long.paras[69999] = "needle in the contract law haystack";
  const first = docs.slice(0, 6);
  const rest = [...docs.slice(6), long];
  let turns = 0;
  // every turn the page gets, another ranking builds and uses other indexes at once
  const pause = async () => {
    turns++;
    if (turns % 3 === 0) rankLibraryParagraphs(rest.slice(turns % rest.length, (turns % rest.length) + 2), ["contract law", "合同"], null);
    await null;
  };
  await prepareRanking(first, pause);
  assert.ok(turns > 12, "the build took many slices: " + turns);
  const all = [...first, ...rest];
  for (const terms of [["contract law"], ["合同解释"], ["breach", "damages"], ["needle"]]) {
    assert.deepEqual(brief(rankLibraryParagraphs(all, terms, null, { limit: 20 })), plainRank(all, terms, null, { limit: 20 }), JSON.stringify(terms));
  }
  assert.deepEqual(brief(rankLibraryParagraphs([long], ["needle"], null)).map((h) => h.para), [69999]);
});

test("a long document's index finds a phrase in any paragraph and never holds its whole text as one string", () => {
  const paras = Array.from({ length: 700 }, (_, i) => `Filler paragraph number ${i} about leases.`);
  const edges = [0, 255, 256, 511, 512, 699];
  for (const i of edges) paras[i] = `Paragraph ${i}: the doctrine of Equitable Estoppel applies.`;
  const doc = { id: "long", kind: "file", title: "Long", paras };
  const hits = rankLibraryParagraphs([doc], ["equitable estoppel"], null, { perDoc: 20 });
  assert.deepEqual(hits.map((h) => h.para).sort((a, b) => a - b), edges);
  // each hit's text is its own paragraph's, not a neighbour's
  for (const h of hits) assert.equal(h.it.norm, normText(searchableText(doc, h.para)));
  const whole = paras.join("\n").length;
  const strings = Object.values(rankIndexOf(doc)).flatMap((v) => (Array.isArray(v) ? v : [v])).filter((v) => typeof v === "string");
  assert.ok(strings.length > 1 && strings.every((s) => s.length < whole / 2), "the searchable text is kept in pieces");
});
