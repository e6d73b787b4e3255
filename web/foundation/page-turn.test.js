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
