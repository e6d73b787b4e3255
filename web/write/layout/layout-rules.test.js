import { test } from "node:test";
import assert from "node:assert/strict";
import { isWide, clampDockPos, dockRect, parseDockPos, panelAnchor, panelWidth, selectionBarPlace, badgeText } from "./layout-rules.js";

test("three columns from 1,180 pixels", () => {
  assert.equal(isWide(1180), true);
  assert.equal(isWide(1179), false);
});

test("the dock stays 8 px inside the window, whatever was stored", () => {
  const win = { width: 800, height: 600 };
  const dock = { width: 100, height: 52 };
  const cases = [
    [[-50, -50], { left: 8, top: 8 }],
    [[5000, 5000], { left: 692, top: 540 }],
    [[300, 200], { left: 300, top: 200 }],
  ];
  for (const [[l, t], want] of cases) assert.deepEqual(clampDockPos(l, t, win, dock), want);
  // a window smaller than the dock: both bounds meet at 8
  assert.deepEqual(clampDockPos(50, 50, { width: 90, height: 40 }, dock), { left: 8, top: 8 });
  // stored in a larger window, drawn inside the new one
  assert.deepEqual(dockRect({ left: 1800, top: 20 }, win, dock), { left: 692, top: 20, width: 100, height: 52 });
  assert.deepEqual(dockRect(null, win, dock), { left: 676, top: 524, width: 100, height: 52 });
});

test("a stored dock position that cannot be read counts as none", () => {
  for (const text of [null, "", "{", "[]", '{"left":"a","top":1}', "null"]) assert.equal(parseDockPos(text), null, String(text));
  assert.deepEqual(parseDockPos('{"left":12,"top":30}'), { left: 12, top: 30 });
});

test("dock panels: right edges lined up, below a dock near the top (never past the bottom), above otherwise", () => {
  const win = { width: 1000, height: 700 };
  const nearTop = panelAnchor(340, { left: 600, top: 190, width: 100, height: 52 }, win);
  assert.deepEqual(nearTop, { left: 360, top: 252, maxHeight: 440 });
  const lower = panelAnchor(340, { left: 600, top: 200, width: 100, height: 52 }, win);
  assert.deepEqual(lower, { left: 360, bottom: 510, maxHeight: 182 });
  // pushed back inside on both sides
  assert.equal(panelAnchor(340, { left: 950, top: 400, width: 100, height: 52 }, win).left, 652);
  assert.equal(panelAnchor(340, { left: 8, top: 400, width: 100, height: 52 }, win).left, 8);
  // the smallest window: a chat panel below a dock at 199 fits above the bottom edge
  const small = panelAnchor(340, { left: 300, top: 199, width: 100, height: 52 }, { width: 720, height: 480 });
  assert.equal(small.top + small.maxHeight, 480 - 8);
  assert.equal(panelWidth(340, 500), 340 > 476 ? 476 : 340);
  assert.equal(panelWidth(340, 360), 336);
  assert.equal(panelWidth(340, 521), 340);
});

test("the formatting bar floats above a selection, or under it near the header", () => {
  const stickyTop = 139;
  const rect = (top, left, width = 100, height = 20) => ({ top, left, width, height, bottom: top + height });
  assert.deepEqual(selectionBarPlace(rect(400, 300), stickyTop, 1200), { top: 354, left: 200 });
  // at most stickyTop + 52 below the top: 8 px under the selection
  assert.deepEqual(selectionBarPlace(rect(191, 300), stickyTop, 1200), { top: 219, left: 200 });
  assert.equal(selectionBarPlace(rect(192, 300), stickyTop, 1200).top, 146);
  assert.equal(selectionBarPlace(rect(400, 0, 10), stickyTop, 1200).left, 8);
  assert.equal(selectionBarPlace(rect(400, 1150, 40), stickyTop, 1200).left, 892);
  assert.equal(selectionBarPlace({ top: 1, left: 1, width: 0, height: 0, bottom: 1 }, stickyTop, 1200), null);
});

test("badges show 9+ above nine", () => {
  assert.deepEqual([1, 9, 10, 31].map(badgeText), ["1", "9", "9+", "9+"]);
});
