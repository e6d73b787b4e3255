// Write mode's prompts on a long document against the same at one tenth, in
// one run (not a test; prints ratios and checks each piece against its limit):
//   - the chat's and the judgment call's prompt pieces (document view,
//     reference passages, memory) for a 200,000-character document in 10
//     sections with 5 reference files of 200,000 characters each, against
//     20,000 characters with 5 files of 20,000;
//   - build time, cold (files never cut before) and warm (cut once), in
//     interleaved rounds (1× and 10× one right after the other, the order
//     turning), after a warm-up: the medians, and the median and minimum of
//     the rounds' own ratios; target: 10× at most 15 times 1× (linear, never
//     quadratic);
//   - each piece against its limit: the caret excerpt at most 8,000
//     characters, no section over 12,000 shown whole, passages within the
//     budget, one opening of at most 250 characters per file;
//   - the whole prompt at 10× at most 2 times that at 1×.
// Runs in Node: section plain text comes from a minimal stand-in for the
// page's inert HTML parser (block ends as line breaks, tags dropped).
// Usage: node --expose-gc bench/write-prompt.mjs [--rounds N]
import os from "node:os";

globalThis.DOMParser ??= class {
  parseFromString(html) {
    return { body: { textContent: String(html).replace(/<[^>]*>/g, "") } };
  }
};
const { contextWant, buildDocContext, buildRefFilesContext, caretFocusText, buildMemoryContext, refChunks } = await import("../web/write/ai/ai-context.js");

const rounds = Number(process.argv[process.argv.indexOf("--rounds") + 1]) || 15;
const SMALL = 20000;
const LARGE = 200000;
const WORDS =
  "the court held that estoppel applies where a party relied on a promise made by another and acted to its detriment in reliance contract tenant landlord notice breach remedy damages equity".split(" ");

// A rarer word now and then (letters only), so that passages differ as in real material.
const rare = (n) => "q" + (n % 26 ** 3).toString(26).replace(/[0-9]/g, (d) => "abcdefghij"[d]).padStart(3, "a");

function prose(chars, seed) {
  const out = [];
  let len = 0;
  let k = seed;
  while (len < chars) {
    const w = (k % 9 === 0 ? rare(k * 31) : WORDS[(k * 7 + 3) % WORDS.length]) + (k % 13 === 0 ? ".\n\n" : " ");
    out.push(w);
    len += w.length;
    k++;
  }
  return out.join("").slice(0, chars);
}

let fileSerial = 0;
function fixture(total) {
  const per = total / 10;
  const sections = Array.from({ length: 10 }, (_, i) => ({
    id: "s" + i,
    title: "Part " + (i + 1),
    hint: "",
    text: prose(per - 40, i).split("\n\n").map((p) => "<p>" + p + "</p>").join(""),
  }));
  const refFiles = Array.from({ length: 5 }, (_, i) => ({ id: "f" + fileSerial++ + "-" + i, name: "source-" + i + ".txt", content: prose(total, 100 + i), addedBy: "user" }));
  return { docId: "bench", sections, refFiles };
}

const memory = Array.from({ length: 20 }, (_, i) => ({ id: "m" + i, text: "a note about the person number " + i }));
const at = { caret: { sectionId: "s4", ratio: 0.5 }, activeSectionId: "s4" };
const MESSAGE = "Could you tighten the part about the tenant's notice and the landlord's remedy?";

function prompts(doc) {
  const chatView = buildDocContext(doc, contextWant(doc, at, MESSAGE));
  const chatRefs = buildRefFilesContext(doc, { focus: caretFocusText(doc, at), message: MESSAGE, budget: 6000 });
  const judgeView = buildDocContext(doc, contextWant(doc, at, null));
  const judgeRefs = buildRefFilesContext(doc, { focus: caretFocusText(doc, at), budget: 3000 });
  const mem = buildMemoryContext(memory);
  return {
    chat: { view: chatView, refs: chatRefs, text: mem + "\n\n" + chatView.text + "\n\n" + chatRefs.text },
    judge: { view: judgeView, refs: judgeRefs, text: mem + "\n\n" + judgeView.text + "\n\n" + judgeRefs.text },
  };
}

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// One timed build of both calls' prompts on a fresh fixture (fresh file ids:
// nothing cut yet), or with its files cut once before (`cold` false).
function buildOnce(total, cold) {
  const doc = fixture(total);
  if (!cold) for (const f of doc.refFiles) refChunks(f);
  if (globalThis.gc) globalThis.gc(); // the fixture's garbage is not the build's time
  const t0 = performance.now();
  const out = prompts(doc);
  return { ms: performance.now() - t0, out };
}

// Rounds of 1× and 10× builds one right after the other, the order turning
// each round, so both meet the same machine; each round gives one ratio.
function timeBuilds(cold) {
  const small = [];
  const large = [];
  const ratios = [];
  let outSmall = null;
  let outLarge = null;
  for (let r = 0; r < rounds; r++) {
    const pair = r % 2 ? [[large, LARGE], [small, SMALL]] : [[small, SMALL], [large, LARGE]];
    const got = {};
    for (const [list, total] of pair) {
      const b = buildOnce(total, cold);
      list.push(b.ms);
      got[total] = b;
    }
    outSmall = got[SMALL].out;
    outLarge = got[LARGE].out;
    ratios.push(got[LARGE].ms / got[SMALL].ms);
  }
  return { small: { ms: median(small), out: outSmall }, large: { ms: median(large), out: outLarge }, ratios };
}

function checkLimits(label, p, doc) {
  const problems = [];
  for (const [kind, budget] of [["chat", 6000], ["judge", 3000]]) {
    const { view, refs } = p[kind];
    for (const m of view.text.matchAll(/— excerpt, characters (\d+)–(\d+) of/g)) {
      if (Number(m[2]) - Number(m[1]) > 8000) problems.push(`${kind}: an excerpt of ${Number(m[2]) - Number(m[1])} characters`);
    }
    for (const sec of doc.sections) {
      const whole = view.text.includes("## [" + sec.id + "] " + sec.title + "\n<p>");
      if (whole && sec.text.length > 12000 + 400) problems.push(`${kind}: ${sec.id} shown whole`);
    }
    const passages = [...refs.text.matchAll(/\n\n\[(\d+)\] ([^\n]*(?:\n(?!\n)[^\n]*)*)/g)].reduce((n, m) => n + m[2].length, 0);
    if (passages > budget) problems.push(`${kind}: ${passages} passage characters over ${budget}`);
    const openings = [...refs.text.matchAll(/\[opening\] ([^\n]*)/g)];
    if (openings.length > doc.refFiles.length) problems.push(`${kind}: ${openings.length} openings`);
    for (const o of openings) if (o[1].replace(/…$/, "").length > 250) problems.push(`${kind}: an opening of ${o[1].length}`);
  }
  console.log(`  ${label}: ${problems.length ? "OVER: " + problems.join("; ") : "every piece within its limit"}`);
  return problems.length === 0;
}

// warm the engine on both sizes first, so neither pays for compiling
for (let i = 0; i < 3; i++) {
  buildOnce(SMALL, true);
  buildOnce(LARGE, true);
}
const load = () => (os.loadavg ? os.loadavg().map((x) => x.toFixed(1)).join(" ") : "?");
const loadBefore = load();
const cold = timeBuilds(true);
const warm = timeBuilds(false);
const coldSmall = cold.small;
const coldLarge = cold.large;

console.log(`Write prompts, ${rounds} interleaved rounds, medians (1× = ${SMALL.toLocaleString("en")} characters, 10× = ${LARGE.toLocaleString("en")}; load average ${loadBefore} → ${load()}):`);
const row = (name, t) => {
  const ratio = t.large.ms / t.small.ms;
  const each = median(t.ratios);
  console.log(
    `  ${name}: 1× ${t.small.ms.toFixed(2)} ms, 10× ${t.large.ms.toFixed(2)} ms, ratio of medians ${ratio.toFixed(1)}; the rounds' ratios: median ${each.toFixed(1)}, min ${Math.min(...t.ratios).toFixed(1)} (target ≤ 15) ${each <= 15 ? "ok" : "OVER"}`,
  );
  return each <= 15;
};
let ok = row("cold build", cold);
ok = row("warm build", warm) && ok;
ok = checkLimits("1× pieces", coldSmall.out, fixture(SMALL)) && ok;
ok = checkLimits("10× pieces", coldLarge.out, fixture(LARGE)) && ok;
for (const kind of ["chat", "judge"]) {
  const a = coldSmall.out[kind].text.length;
  const b = coldLarge.out[kind].text.length;
  console.log(`  ${kind} prompt: 1× ${a} characters, 10× ${b}, ratio ${(b / a).toFixed(2)} (target ≤ 2) ${b / a <= 2 ? "ok" : "OVER"}`);
  ok = b / a <= 2 && ok;
}
console.log(ok ? "all within target" : "SOME OVER TARGET");
