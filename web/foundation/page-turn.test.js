import { test } from "node:test";
import assert from "node:assert/strict";
import { joinedInSlices } from "./page-turn.js";

test("joined in slices is the list joined at once, with the page's turns between slices", async () => {
  const list = (n) => Array.from({ length: n }, (_, i) => `p${i}`);
  for (const [items, per, turns] of [
    [[], 3, 0],
    [["only"], 3, 1],
    [list(3), 3, 1],
    [list(4), 3, 2],
    [list(10), 3, 4],
    [["", "", "x", ""], 2, 2],
    [list(5000), 2048, 3],
  ]) {
    let pauses = 0;
    const got = await joinedInSlices(items, "\n\n", async () => void pauses++, per);
    assert.equal(got, items.join("\n\n"), `${items.length} items, ${per} a slice`);
    assert.equal(pauses, turns);
  }
});

test("atMostEvery: the first call runs at once, calls within the time run once more at its end, the last call always runs", async () => {
  const { atMostEvery } = await import("./page-turn.js");
  let t = 0;
  const timers = [];
  const runs = [];
  const later = (fn, ms) => {
    const timer = { at: t + ms, fn };
    timers.push(timer);
    return timer;
  };
  const drop = (timer) => timers.splice(timers.indexOf(timer), 1);
  const advance = (to) => {
    for (;;) {
      timers.sort((a, b) => a.at - b.at);
      if (!timers.length || timers[0].at > to) break;
      const timer = timers.shift();
      t = timer.at;
      timer.fn();
    }
    t = to;
  };
  const r = atMostEvery(500, () => runs.push(t), { now: () => t, later, drop });
  r.call(); // at once
  for (const at of [100, 200, 300, 499]) (advance(at), r.call()); // one run, at 500
  advance(900);
  r.call(); // at 900: 400 ms after the last run, so it waits until 1000
  advance(1200);
  r.call(); // 200 ms after the run at 1000: at 1500
  r.cancel();
  advance(3000);
  r.call(); // quiet for long: at once
  assert.deepEqual(runs, [0, 500, 1000, 3000]);
});
