import { test } from "node:test";
import assert from "node:assert/strict";
import { CHUNK, chunksToDraw, pendingChunks, nearestBlock, estimatedHeight, fittedMetrics, DEFAULT_METRICS } from "./article-chunks.js";

test("chunksToDraw: a short article at once; a long one near the reader, its reveals and wanted paragraphs", () => {
  const none = new Set();
  const cases = [
    // [shown, prevShown, drawn, wanted, expected]
    [3, 0, none, [], [0]],
    [2 * CHUNK, 0, none, [], [0, CHUNK]],
    [2000, 0, none, [], [0]],
    [2000, 0, none, [1999, 130, -1, 5000], [0, 1984, 128]],
    [2001, 2000, new Set([0]), [], [1984]], // a reveal draws its paragraph's chunk
    [2049, 2048, new Set([0, 1984]), [], [2048]],
    [2000, 2000, new Set([0]), [], []], // nothing new
    [40, 3, new Set([0]), [39], []], // already drawn
    [300, 3, new Set([0]), [299], [256]], // a find reveals far: only its chunk
    [2000, 0, none, [1.5, NaN], [0]],
  ];
  for (const [shown, prev, drawn, wanted, want] of cases) assert.deepEqual(chunksToDraw(shown, prev, drawn, wanted), want, `${shown} after ${prev}, wanted ${wanted}`);
  assert.deepEqual(pendingChunks(300, new Set([0, 128])), [64, 192, 256]);
});

test("nearestBlock: inside the view first, then the nearest; the one below on a tie", () => {
  const blocks = [
    { from: 0, top: 0, height: 100 },
    { from: 64, top: 1000, height: 100 },
    { from: 128, top: 2000, height: 100 },
  ];
  assert.equal(nearestBlock(blocks, 950, 200).from, 64);
  assert.equal(nearestBlock(blocks, 1200, 100).from, 64); // 100 above against 700 below
  assert.equal(nearestBlock(blocks, 1550, 0).from, 128); // 450 either way: reading goes down
  assert.equal(nearestBlock([], 0, 100), null);
});

test("estimated heights follow the metrics fitted to drawn paragraphs", () => {
  // paragraphs of 1 to 6 lines of 60 characters, 30 px lines, 20 px between
  const metrics = { line: 30, perLine: 60, gap: 20 };
  const samples = [1, 2, 3, 4, 5, 6].map((k) => ({ len: (k - 0.5) * 60, height: k * 30, line: 30, gap: 20 }));
  const fitted = fittedMetrics(samples);
  assert.deepEqual(fitted, metrics);
  const paras = samples.map((s) => "x".repeat(s.len));
  assert.equal(estimatedHeight(paras, 0, 6, fitted), samples.reduce((h, s) => h + s.height + 20, 0));
  assert.equal(estimatedHeight(["", null], 0, 2, metrics), 100, "an empty paragraph still takes a line");
  assert.equal(fittedMetrics([]), null);
  assert.equal(fittedMetrics([{ len: 10, height: 0, line: 0, gap: 0 }]), null);
  assert.ok(estimatedHeight(paras, 0, 6) > 0, DEFAULT_METRICS);
});
