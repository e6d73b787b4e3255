import { test } from "node:test";
import assert from "node:assert/strict";
import { withMapIds, mapFind, MAP_DEPTH_MAX } from "./model.js";
import {
  mapIdentity,
  tidyLabel,
  pushHistory,
  blankMapNode,
  canAddChild,
  withChildAdded,
  withSiblingAdded,
  withNodeRemoved,
  withNodeMoved,
  withDetail,
  siblingPlace,
  zoomed,
  scrollToKeep,
  shortcutFor,
} from "./edits.js";

const n = (id, children = [], extra = {}) => ({ id, label: id, detail: "", para: null, children, ...extra });
// r ─ a ─ a1, a2, a3
//   ├ b ─ b1
//   └ c
const tree = () => n("r", [n("a", [n("a1"), n("a2"), n("a3")]), n("b", [n("b1")]), n("c")]);
const labels = (node) => node.children.map((c) => c.id);

test("identity of a map: its createdAt, 1 without one, null without a map", () => {
  const cases = [
    [null, null],
    [undefined, null],
    [{ root: {}, createdAt: 1700000000000 }, 1700000000000],
    [{ root: {} }, 1],
    [{ root: {}, createdAt: null }, 1],
  ];
  for (const [map, want] of cases) assert.equal(mapIdentity(map), want, JSON.stringify(map));
});

test("rename text: white space runs as one blank, trimmed, cut to 120", () => {
  const cases = [
    ["  Offer  and\tacceptance ", "Offer and acceptance"],
    ["first line\nsecond line\r\nthird", "first line second line third"],
    [" \n\t ", ""],
    ["", ""],
    [null, ""],
    ["x".repeat(150), "x".repeat(120)],
    ["x".repeat(119) + "😀", "x".repeat(119)],
    ["要约\u3000与承诺", "要约 与承诺"],
  ];
  for (const [input, want] of cases) assert.equal(tidyLabel(input), want, JSON.stringify(input));
});

test("undo history: at most 100 trees, the oldest dropped first", () => {
  let h = [];
  for (let i = 0; i < 101; i++) h = pushHistory(h, i);
  assert.equal(h.length, 100);
  assert.equal(h[0], 1, "the first change's entry is gone");
  assert.equal(h[99], 100);
  assert.deepEqual(pushHistory([1, 2], 3, 2), [2, 3]);
  const before = [1];
  pushHistory(before, 2);
  assert.deepEqual(before, [1], "the old history is not changed");
});

test("adding a child or a sibling shares what it does not touch", () => {
  const t = tree();
  const box = blankMapNode();
  assert.deepEqual(box, { id: box.id, label: "", detail: "", para: null, children: [] });

  const cases = [
    // [operation, parent whose children change, expected order]
    [() => withChildAdded(t, "a", box), "a", ["a1", "a2", "a3", box.id]],
    [() => withChildAdded(t, "c", box), "c", [box.id]],
    [() => withSiblingAdded(t, "a1", box), "a", ["a1", box.id, "a2", "a3"]],
    [() => withSiblingAdded(t, "a3", box), "a", ["a1", "a2", "a3", box.id]],
    [() => withSiblingAdded(t, "r", box), "r", ["a", "b", "c", box.id]], // the centre has no siblings
  ];
  for (const [op, parent, want] of cases) {
    const next = op();
    assert.deepEqual(labels(mapFind(next, parent)), want, op.toString());
    assert.equal(next.children[1] === t.children[1] || parent === "r", true, "b is shared");
  }
  assert.equal(withSiblingAdded(t, "nowhere", box), t);
  assert.equal(withChildAdded(t, "nowhere", box), t);
});

test("removing a box selects the one in its place, else the one before, else the parent", () => {
  const cases = [
    // [id, selected next, parent, remaining children]
    ["a1", "a2", "a", ["a2", "a3"]],
    ["a2", "a3", "a", ["a1", "a3"]],
    ["a3", "a2", "a", ["a1", "a2"]], // the last child: the new last child
    ["b1", "b", "b", []], // an only child: the parent
    ["c", "b", "r", ["a", "b"]],
    ["a", "b", "r", ["b", "c"]],
  ];
  for (const [id, select, parent, rest] of cases) {
    const t = tree();
    const out = withNodeRemoved(t, id);
    assert.equal(out.select, select, id);
    assert.equal(out.removed.id, id);
    assert.deepEqual(labels(mapFind(out.tree, parent)), rest, id);
    assert.equal(mapFind(t, id).id, id, "the old tree keeps it");
  }
  assert.equal(withNodeRemoved(tree(), "r"), null, "the centre cannot be deleted");
  assert.equal(withNodeRemoved(tree(), "nowhere"), null);
});

test("moving a box swaps it with a sibling, never past the ends or out of its parent", () => {
  const cases = [
    // [id, dir, parent, expected order, same tree?]
    ["a2", -1, "a", ["a2", "a1", "a3"], false],
    ["a2", 1, "a", ["a1", "a3", "a2"], false],
    ["a1", -1, "a", ["a1", "a2", "a3"], true],
    ["a3", 1, "a", ["a1", "a2", "a3"], true],
    ["b1", 1, "b", ["b1"], true],
    ["r", 1, "r", ["a", "b", "c"], true],
    ["c", -1, "r", ["a", "c", "b"], false],
  ];
  for (const [id, dir, parent, want, same] of cases) {
    const t = tree();
    const next = withNodeMoved(t, id, dir);
    assert.equal(next === t, same, id + dir);
    assert.deepEqual(labels(mapFind(next, parent)), want, id + dir);
  }
  const t = tree();
  assert.deepEqual(siblingPlace(t, "a2"), { index: 1, count: 3, parent: t.children[0] });
  assert.deepEqual(siblingPlace(t, "r"), { index: 0, count: 1, parent: null });
});

test("the explanation: trimmed, stored only when it differs, clearing is a change", () => {
  const t = n("r", [n("x", [], { detail: "old" }), { id: "y", label: "y", children: [] }]);
  const cases = [
    // [id, typed, stored detail or the same tree]
    ["x", "  old \n", null],
    ["x", "new", "new"],
    ["x", "  ", ""],
    ["x", "two\nlines", "two\nlines"],
    ["y", "", null], // an absent detail counts as empty
    ["y", " first ", "first"],
    ["nowhere", "z", null],
  ];
  for (const [id, typed, want] of cases) {
    const next = withDetail(t, id, typed);
    if (want === null) assert.equal(next, t, `${id} ${JSON.stringify(typed)}`);
    else assert.equal(mapFind(next, id).detail, want, `${id} ${JSON.stringify(typed)}`);
  }
});

test("zoom: steps of 0.15 between 50 % and 160 %, rounded to two decimals", () => {
  const walk = (dir) => {
    const out = [];
    let s = 1;
    for (let i = 0; i < 5; i++) out.push((s = zoomed(s, dir)));
    return out;
  };
  assert.deepEqual(walk(-1), [0.85, 0.7, 0.55, 0.5, 0.5]);
  assert.deepEqual(walk(1), [1.15, 1.3, 1.45, 1.6, 1.6]);
  assert.equal(zoomed(0.5, 1), 0.65);
});

test("keeping the selection in view: only as far as needed, 40 px inside", () => {
  const view = { scrollLeft: 100, scrollTop: 100, width: 400, height: 300 };
  const cases = [
    // [box, expected { left, top }]
    [{ left: 200, right: 300, top: 200, bottom: 234 }, { left: 100, top: 100 }], // well inside
    [{ left: 120, right: 220, top: 200, bottom: 234 }, { left: 80, top: 100 }], // too near the left
    [{ left: 440, right: 480, top: 200, bottom: 234 }, { left: 120, top: 100 }], // too near the right
    [{ left: 200, right: 300, top: 370, bottom: 404 }, { left: 100, top: 144 }], // below
    [{ left: 0, right: 100, top: 10, bottom: 44 }, { left: 0, top: 0 }], // never below zero
    [{ left: 1000, right: 1500, top: 200, bottom: 234 }, { left: 960, top: 100 }], // wider than the view: its start wins
  ];
  for (const [box, want] of cases) assert.deepEqual(scrollToKeep(box, view), want, JSON.stringify(box));
});

test("keys: what each does, and when nothing answers", () => {
  const sel = { visible: true, centre: false, hasKids: true };
  const base = { tree: true, busy: false, confirm: false, inField: false, onButton: false, editing: false, selected: sel };
  const k = (key, mods = {}) => ({ key, metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, ...mods });
  const cases = [
    // [key, context changes, expected]
    [k("z", { metaKey: true }), {}, "undo"],
    [k("z", { ctrlKey: true }), {}, "undo"],
    [k("Z", { ctrlKey: true, shiftKey: true }), {}, null],
    [k("я", { ctrlKey: true, code: "KeyZ" }), {}, "undo"],
    [k("y", { ctrlKey: true, code: "KeyZ" }), {}, null],
    [k("z", { ctrlKey: true }), { selected: null }, "undo"],
    [k("z", { ctrlKey: true }), { editing: true }, "undo"],
    [k("z", { ctrlKey: true }), { inField: true }, null],
    [k("z", { ctrlKey: true }), { busy: true }, null],
    [k("z", { ctrlKey: true }), { confirm: true }, null],
    [k("z", { ctrlKey: true }), { tree: false }, null],
    [k("Tab"), {}, "addChild"],
    [k("Tab", { shiftKey: true }), {}, null],
    [k("Tab"), { selected: null }, null],
    [k("Tab"), { selected: { ...sel, visible: false } }, null],
    [k("Tab"), { editing: true }, null],
    [k("Tab", { altKey: true }), {}, null],
    [k("Enter"), {}, "addSibling"],
    [k("Enter"), { selected: { ...sel, centre: true } }, "addChild"],
    [k("Enter"), { onButton: true }, null],
    [k("Delete"), {}, "remove"],
    [k("Backspace"), {}, "remove"],
    [k("Delete"), { selected: { ...sel, centre: true } }, null],
    [k("Backspace", { metaKey: true }), {}, null],
    [k("F2"), {}, "rename"],
    [k("Escape"), {}, "clearSelection"],
    [k("Escape"), { selected: null }, null],
    [k("ArrowLeft"), {}, "parent"],
    [k("ArrowLeft"), { selected: { ...sel, centre: true } }, null],
    [k("ArrowRight"), {}, "firstChild"],
    [k("ArrowRight"), { selected: { ...sel, hasKids: false } }, null],
    [k("ArrowUp"), {}, "previous"],
    [k("ArrowDown"), {}, "next"],
    [k("ArrowDown"), { inField: true }, null],
    [k("a"), {}, null],
  ];
  for (const [ev, change, want] of cases) assert.equal(shortcutFor(ev, { ...base, ...change }), want, `${ev.key} ${JSON.stringify(change)}`);
});

test("a box gets a child only while the child stays within the depth bound, also deep in a long chain", () => {
  let t = n("d" + MAP_DEPTH_MAX);
  for (let i = MAP_DEPTH_MAX - 1; i >= 0; i--) t = n("d" + i, [t]);
  const cases = [
    // [id, may add?]
    ["d0", true],
    ["d" + (MAP_DEPTH_MAX - 1), true],
    ["d" + MAP_DEPTH_MAX, false],
    ["nowhere", false],
  ];
  for (const [id, ok] of cases) assert.equal(canAddChild(t, id), ok, id);
  assert.equal(canAddChild(tree(), "b1"), true);
});
