// Mind-map layout speed, in Node:
//   - `layoutMindMap` on a generated tree of 2,000 boxes (up to 8 children
//     each, four levels below the centre) against the same function on a
//     20-box tree (target: at most 200 × the small tree's time, that is
//     roughly linear in the number of boxes);
//   - against d3-hierarchy's `hierarchy()` plus `tree()` on the same large
//     tree (target: no slower). d3-hierarchy cannot give the map's own
//     positions (it packs subtrees together; `cluster()` puts a parent at the
//     mean of its children); it is only the yardstick here;
//   - on a map without ids 2,000 levels deep (each box the only child of the
//     one above, every box then named by its path from the centre) against
//     one 1,000 levels deep (target: at most 3 ×, that is close to linear in
//     the depth: a path spelled out anew for each box made it 4 × and more).
//
//   node bench/mindmap-layout.mjs [--rounds N]
//
// The three are measured in interleaved rounds so a busy machine slows all
// of them alike; each sample is the fastest of several short batches (see
// `sample`). Printed: the ratios of the medians, and the median and minimum
// of the rounds' own ratios. Not part of `make test`.
import os from "node:os";
import { hierarchy, tree as d3tree } from "d3-hierarchy";
import { layoutMindMap, withMapIds, MAP_ROW, MAP_GAP } from "../web/mindmap/model.js";

const args = process.argv.slice(2);
const at = args.indexOf("--rounds");
const ROUNDS = at >= 0 ? Number(args[at + 1]) : 31;

// A small deterministic generator, so every run lays out the same trees.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/**
 * A tree of exactly `size` boxes, filled level by level, at most `levels`
 * below the centre, 6 to 8 children per box (2,000 boxes need about 6.5 a box
 * in four levels), the last level cut where the count is reached.
 */
function makeTree(size, levels, seed) {
  const rnd = random(seed);
  const root = { label: "Centre", detail: "", para: null, children: [] };
  let count = 1;
  let level = [root];
  for (let depth = 1; depth <= levels && count < size; depth++) {
    const next = [];
    for (const parent of level) {
      const n = 6 + Math.floor(rnd() * 3);
      for (let i = 0; i < n && count < size; i++, count++) {
        const child = { label: `Box ${count}`, detail: rnd() < 0.3 ? "A one-sentence explanation." : "", para: 1 + Math.floor(rnd() * 40), children: [] };
        parent.children.push(child);
        next.push(child);
      }
      if (count >= size) break;
    }
    level = next;
  }
  if (count !== size) throw new Error(`the generator made ${count} boxes, not ${size}`);
  return withMapIds(root);
}

const countBoxes = (n) => 1 + n.children.reduce((s, c) => s + countBoxes(c), 0);
const depthOf = (n) => (n.children.length ? 1 + Math.max(...n.children.map(depthOf)) : 0);

const big = makeTree(2000, 4, 7);
const small = makeTree(20, 4, 11);

/** A map without ids, `levels` deep: each box the only child of the one above. */
function makeChain(levels) {
  let node = { label: "Deepest", detail: "", para: null, children: [] };
  for (let i = levels - 1; i >= 0; i--) node = { label: `Box ${i}`, detail: "", para: null, children: [node] };
  return node;
}
const deep = makeChain(2000);
const half = makeChain(1000);
const folded = new Set();

// One sample: the fastest of several batches, each repeating the work for at
// least a millisecond, as time per run. On a machine shared with other work a
// batch that was held up by the scheduler only ever runs slower, so the
// fastest batch is the one that measured the work itself; the small tree
// runs hundreds of times per batch, so the timer's grain does not count.
function sample(fn, batches = 12, minMs = 1) {
  let best = Infinity;
  let sink = 0;
  for (let b = 0; b < batches; b++) {
    let runs = 0;
    const start = performance.now();
    let elapsed = 0;
    do {
      sink += fn();
      runs++;
      elapsed = performance.now() - start;
    } while (elapsed < minMs);
    best = Math.min(best, elapsed / runs);
  }
  if (sink < 0) console.log(sink); // keeps the work from being thrown away
  return best;
}

const ours = (t) => () => layoutMindMap(t, folded).nodes.length;
const layoutD3 = d3tree().nodeSize([MAP_ROW, 196 + MAP_GAP]);
const theirs = (t) => () => layoutD3(hierarchy(t, (d) => d.children)).descendants().length;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// warm-up, so the compiler has settled before anything counts
for (let i = 0; i < 5; i++) {
  sample(ours(big));
  sample(ours(small));
  sample(theirs(big));
  sample(ours(deep));
  sample(ours(half));
}

const loadAverage = () => (os.loadavg ? os.loadavg().map((x) => x.toFixed(1)).join(" ") : "?");
const loadBefore = loadAverage();
const times = { big: [], small: [], d3: [], deep: [], half: [] };
const ratios = { small: [], d3: [], deep: [] };
for (let r = 0; r < ROUNDS; r++) {
  // the order turns each round, so none of the three always runs first
  const order = [
    ["big", ours(big)],
    ["small", ours(small)],
    ["d3", theirs(big)],
    ["deep", ours(deep)],
    ["half", ours(half)],
  ];
  for (let i = 0; i < r % order.length; i++) order.push(order.shift());
  const t = {};
  for (const [name, fn] of order) times[name].push((t[name] = sample(fn)));
  ratios.small.push(t.big / t.small);
  ratios.d3.push(t.big / t.d3);
  ratios.deep.push(t.deep / t.half);
}

const us = (ms) => (ms * 1000).toFixed(1) + " µs";
const mBig = median(times.big);
const mSmall = median(times.small);
const mD3 = median(times.d3);
console.log(`mind-map layout, ${ROUNDS} interleaved rounds after a warm-up (medians; load average ${loadBefore} → ${loadAverage()})`);
console.log(`  trees: ${countBoxes(big)} boxes (${depthOf(big)} levels below the centre), ${countBoxes(small)} boxes`);
console.log(`  layoutMindMap, ${countBoxes(big)} boxes:  ${us(mBig)}`);
console.log(`  layoutMindMap, ${countBoxes(small)} boxes:    ${us(mSmall)}`);
console.log(`  d3 hierarchy() + tree(), ${countBoxes(big)} boxes: ${us(mD3)}`);
console.log(`  layoutMindMap, no ids, 2,000 / 1,000 levels deep: ${us(median(times.deep))} / ${us(median(times.half))}`);
const line = (label, r, each, target) =>
  console.log(
    `  ${label} ${r.toFixed(2)} ×, the rounds' ratios: median ${median(each).toFixed(2)} ×, min ${Math.min(...each).toFixed(2)} ×  (target at most ${target} ×) ${r <= target ? "met" : "MISSED"}`,
  );
line("2,000 boxes / 20 boxes:", mBig / mSmall, ratios.small, 200);
line("layoutMindMap / d3:     ", mBig / mD3, ratios.d3, 1);
line("2,000 / 1,000 levels:   ", median(times.deep) / median(times.half), ratios.deep, 3);
