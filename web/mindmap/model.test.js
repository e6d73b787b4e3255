import { test } from "node:test";
import assert from "node:assert/strict";
import {
  cleanMindMap,
  newMapNodeId,
  withMapIds,
  mapBoxWith,
  mapFind,
  mapFindParent,
  mapUpdate,
  layoutMindMap,
  mindMapAsText,
  mapNodeWidth,
  mapNodeX,
  mapBranchColor,
  mapDepth,
  mapDrawable,
  mapLevelOf,
  MAP_BRANCH_COLORS,
  MAP_DEPTH_MAX,
} from "./model.js";

const leaf = (label, extra = {}) => ({ label, detail: "", para: null, children: [], ...extra });
const box = (label, children, extra = {}) => ({ label, detail: "", para: null, children, ...extra });

test("cleaning: a node needs a true label; everything under a dropped one goes too", () => {
  const cases = [
    // [raw, expected label or null]
    [null, null],
    [undefined, null],
    [{}, null],
    [{ label: "" }, null],
    [{ label: null }, null],
    [{ label: 0 }, null],
    [{ label: false }, null],
    ["a text", null],
    [[{ label: "in a list" }], null],
    [{ label: "0" }, "0"],
    [{ label: " " }, " "],
    [{ label: 42 }, "42"],
    [{ label: true }, "true"],
  ];
  for (const [raw, want] of cases) {
    const got = cleanMindMap(raw);
    assert.equal(got === null ? null : got.label, want, JSON.stringify(raw));
  }
  const tree = cleanMindMap({ label: "c", children: [{ label: 0, children: [{ label: "orphan" }] }, { label: "kept" }] });
  assert.deepEqual(tree.children.map((c) => c.label), ["kept"]);
});

test("cleaning: the label is cut at 80 UTF-16 units, never in half a character; the detail is not cut", () => {
  const cases = [
    // [label, expected length, expected ending]
    ["x".repeat(100), 80, "x"],
    ["x".repeat(80), 80, "x"],
    ["  " + "y".repeat(90), 80, "y"], // no trimming
    ["中".repeat(100), 80, "中"],
    ["x".repeat(79) + "😀" + "z", 79, "x"], // the emoji would be cut in half
    ["x".repeat(78) + "😀" + "z", 80, "😀"],
  ];
  for (const [label, len, end] of cases) {
    const got = cleanMindMap({ label }).label;
    assert.equal(got.length, len, label.slice(-4));
    assert.ok(got.endsWith(end), label.slice(-4));
  }
  const long = "d".repeat(500);
  assert.equal(cleanMindMap({ label: "a", detail: long }).detail, long);
});

test("cleaning: each reading of detail and para", () => {
  const paras = [
    // [para, expected]
    [3, 3],
    ["3", 3],
    [" 7 ", 7],
    [2.5, 2.5],
    [true, 1],
    [0, null],
    [-1, null],
    ["abc", null],
    ["", null],
    [null, null],
    [undefined, null],
    [Infinity, null],
    ["Infinity", null],
    [NaN, null],
    [{}, null],
  ];
  for (const [para, want] of paras) assert.equal(cleanMindMap({ label: "a", para }).para, want, String(para));
  assert.equal(cleanMindMap({ label: "a" }).para, null, "a missing para");

  const details = [
    [undefined, ""],
    [null, ""],
    ["", ""],
    [0, ""],
    ["why it matters", "why it matters"],
    [12, "12"],
  ];
  for (const [detail, want] of details) assert.equal(cleanMindMap({ label: "a", detail }).detail, want, String(detail));
});

test("cleaning: nulls are dropped before the first 8 children are taken", () => {
  const named = (n) => Array.from({ length: n }, (_, i) => ({ label: "c" + i }));
  const cases = [
    // [children, expected labels]
    [[...named(2), { label: "" }, ...named(8).map((c) => ({ label: "k" + c.label }))].slice(0, 10), ["c0", "c1", "kc0", "kc1", "kc2", "kc3", "kc4", "kc5"]],
    [[null, { label: null }, ...named(8)], named(8).map((c) => c.label)],
    [named(12), named(8).map((c) => c.label)],
    [[...named(3), "text", 5, null], ["c0", "c1", "c2"]],
    ["not a list", []],
    [{ 0: { label: "x" } }, []],
    [undefined, []],
  ];
  for (const [children, want] of cases) {
    assert.deepEqual(cleanMindMap({ label: "r", children }).children.map((c) => c.label), want, String(JSON.stringify(children)).slice(0, 60));
  }
  // ten children of which two lack a label keep the eight others
  const ten = named(10).map((c, i) => (i === 3 || i === 6 ? { detail: "no label" } : c));
  assert.equal(cleanMindMap({ label: "r", children: ten }).children.length, 8);
});

test("cleaning: foreign fields and ids are dropped, at every depth", () => {
  const raw = {
    id: "m1",
    label: "r",
    color: "red",
    __proto_like: 1,
    children: [{ id: "m2", label: "a", detail: "d", para: 2, x: 9, children: [{ label: "b", collapsed: true }] }],
  };
  assert.deepEqual(cleanMindMap(raw), {
    label: "r",
    detail: "",
    para: null,
    children: [{ label: "a", detail: "d", para: 2, children: [{ label: "b", detail: "", para: null, children: [] }] }],
  });
  // deep trees are not cut here
  let deep = { label: "5" };
  for (let i = 4; i >= 0; i--) deep = { label: String(i), children: [deep] };
  let n = cleanMindMap(deep);
  let depth = 0;
  while (n.children.length) (n = n.children[0]), depth++;
  assert.equal(depth, 5);
});

test("ids: made with a page counter so ids of one millisecond differ; withMapIds keeps ids already there", () => {
  const many = new Set(Array.from({ length: 500 }, newMapNodeId));
  assert.equal(many.size, 500);
  for (const id of many) assert.match(id, /^m[0-9a-z]+$/);

  const tree = box("r", [box("a", [leaf("a1")], { id: "keep" }), { label: "b" }]);
  const ided = withMapIds(tree);
  assert.notEqual(ided, tree);
  assert.equal(ided.children[0].id, "keep");
  assert.ok(ided.id && ided.children[1].id && ided.children[0].children[0].id);
  assert.deepEqual(ided.children[1].children, [], "no children becomes an empty list");
  assert.equal(tree.id, undefined, "the tree given is not changed");
});

test("mapBoxWith: the same box as a spread, fields and their order included", () => {
  const plain = { label: "a", detail: "", para: 3, children: [] };
  const cases = [
    // [box, changes]
    [plain, { children: [1] }],
    [plain, { id: "x", children: [] }],
    [{ ...plain, id: "k" }, { label: "b" }],
    [{ ...plain, id: "k" }, { id: "z", detail: "why" }],
    [{ label: "a", children: [] }, { id: "x" }], // not a plain box
    [{ id: "k", label: "a", detail: "", para: null, children: [] }, { label: "b" }],
    [{ ...plain, extra: 1 }, { label: "b" }],
    [plain, { extra: 2 }],
    [{ ...plain, id: undefined }, { label: "b" }],
  ];
  for (const [box, changes] of cases) {
    const got = mapBoxWith(box, changes);
    const want = { ...box, ...changes };
    assert.deepStrictEqual(got, want);
    assert.deepEqual(Object.keys(got), Object.keys(want), JSON.stringify([box, changes]));
  }
  assert.equal(JSON.stringify(withMapIds({ label: "a", detail: "", para: null, children: [], id: "k" })), '{"label":"a","detail":"","para":null,"children":[],"id":"k"}');
});

const sample = () =>
  withMapIds(
    box("centre", [
      box("A", [leaf("A1"), box("A2", [leaf("A2x")])], { id: "A" }),
      box("B", [leaf("B1", { id: "B1" })], { id: "B" }),
      leaf("C", { id: "C" }),
    ], { id: "r" }),
  );

test("finding: a node and its parent", () => {
  const t = sample();
  const a2x = t.children[0].children[1].children[0];
  const cases = [
    // [id, found label, parent label]
    ["r", "centre", null],
    ["A", "A", "centre"],
    [a2x.id, "A2x", "A2"],
    ["B1", "B1", "B"],
    ["nowhere", null, null],
  ];
  for (const [id, label, parent] of cases) {
    assert.equal(mapFind(t, id)?.label ?? null, label, id);
    assert.equal(mapFindParent(t, id)?.label ?? null, parent, id);
  }
  assert.equal(mapFind(null, "r"), null);
});

test("mapUpdate copies only the path to the changed box and shares the rest", () => {
  const t = sample();
  const a2x = t.children[0].children[1].children[0];

  assert.equal(mapUpdate(t, "nowhere", (n) => ({ ...n, label: "x" })), t, "an unknown id gives the very same tree");

  const deep = mapUpdate(t, a2x.id, (n) => ({ ...n, label: "changed" }));
  assert.notEqual(deep, t);
  assert.equal(mapFind(deep, a2x.id).label, "changed");
  assert.equal(mapFind(t, a2x.id).label, "A2x", "the old tree is untouched");
  const shared = [
    // [path in the new tree, path in the old, same object?]
    [(x) => x.children[1], true], // B
    [(x) => x.children[2], true], // C
    [(x) => x.children[0].children[0], true], // A1
    [(x) => x.children[0], false], // A, on the path
    [(x) => x.children[0].children[1], false], // A2, on the path
  ];
  for (const [at, same] of shared) assert.equal(at(deep) === at(t), same, at.toString());

  const root = mapUpdate(t, "r", (n) => ({ ...n, label: "new centre" }));
  assert.equal(root.label, "new centre");
  assert.equal(root.children, t.children, "the centre's children list is shared");
});

const ids = (layout) => layout.nodes.map((n) => n.id);
const at = (layout, id) => layout.nodes.find((n) => n.id === id);

test("layout: the single walk's rows, columns, path ids and size", () => {
  const cases = [
    {
      name: "a lone centre",
      tree: leaf("c"),
      want: { r: [0, 0] },
      width: 264,
      height: 48,
      links: 0,
    },
    {
      name: "a centre with two leaves",
      tree: box("c", [leaf("a"), leaf("b")]),
      want: { "r.0": [294, 0], "r.1": [294, 48], r: [0, 24] },
      width: 514,
      height: 96,
      links: 2,
    },
    {
      // d3's cluster() would put the centre at the mean of its children, 88
      name: "branches of 2, 1 and 1 leaves",
      tree: box("c", [box("a", [leaf("a1"), leaf("a2")]), box("b", [leaf("b1")]), box("d", [leaf("d1")])]),
      want: { "r.0.0": [544, 0], "r.0.1": [544, 48], "r.0": [294, 24], "r.1": [294, 96], "r.2": [294, 144], r: [0, 84] },
      width: 544 + 196 + 24,
      height: 192,
      links: 7,
    },
    {
      name: "halfway between the first and last child, a half pixel allowed",
      tree: box("c", [box("a", [leaf("a1"), leaf("a2")]), leaf("b")]),
      want: { "r.0": [294, 24], "r.1": [294, 96], r: [0, 60] },
      width: 764,
      height: 144,
      links: 4,
    },
    {
      name: "a parent with three children sits between the first and the last",
      tree: box("c", [leaf("a"), box("b", [leaf("b1"), leaf("b2"), leaf("b3"), leaf("b4")]), leaf("d")]),
      want: { "r.0": [294, 0], "r.1": [294, 120], "r.2": [294, 240], r: [0, 120], "r.1.3": [544, 192] },
      width: 764,
      height: 288,
      links: 7,
    },
    {
      name: "a half pixel, five levels down",
      tree: box("c", [leaf("a1"), box("a2", [leaf("b1"), box("b2", [leaf("c1"), box("c2", [leaf("d1"), box("d2", [leaf("e1"), leaf("e2")])])])])]),
      want: { "r.1.1.1.1": [1044, 216], "r.1.1": [544, 138], "r.1": [294, 93], r: [0, 46.5] },
      width: 1294 + 196 + 24,
      height: 288,
      links: 10,
    },
  ];
  for (const c of cases) {
    const l = layoutMindMap(c.tree, new Set());
    for (const [id, [x, y]] of Object.entries(c.want)) assert.deepEqual([at(l, id)?.x, at(l, id)?.y], [x, y], `${c.name}: ${id}`);
    assert.equal(l.width, c.width, c.name);
    assert.equal(l.height, c.height, c.name);
    assert.equal(l.links.length, c.links, c.name);
  }
  // the example above, checked without the table: the centre is not at the mean of its children
  const l = layoutMindMap(cases[2].tree, new Set());
  assert.equal(at(l, "r").y, 84);
});

test("layout: post-order, links after their parent, ids, parents and branches", () => {
  const t = box("c", [box("a", [leaf("a1")]), leaf("b", { id: "B" }), ...Array.from({ length: 5 }, (_, i) => leaf("x" + i))]);
  const l = layoutMindMap(t);
  assert.deepEqual(ids(l), ["r.0.0", "r.0", "B", "r.2", "r.3", "r.4", "r.5", "r.6", "r"]);
  assert.deepEqual(l.links.map((k) => k.from.id + ">" + k.to.id), ["r.0>r.0.0", "r>r.0", "r>B", "r>r.2", "r>r.3", "r>r.4", "r>r.5", "r>r.6"]);
  assert.deepEqual(l.nodes.map((n) => n.parentId), ["r.0", "r", "r", "r", "r", "r", "r", "r", null]);
  assert.deepEqual(l.nodes.map((n) => n.branch), [0, 0, 1, 2, 3, 4, 5, 6, -1]);
  assert.deepEqual(l.nodes.map((n) => n.depth), [2, 1, 1, 1, 1, 1, 1, 1, 0]);
  assert.equal(at(l, "r.0").node, t.children[0], "the node itself, not a copy");
  // colours: the centre's own, the seventh branch starts the list again, a branch's boxes share it
  assert.deepEqual(l.nodes.map((n) => mapBranchColor(n.branch)), [
    "var(--branch-0)", "var(--branch-0)", "var(--branch-1)", "var(--branch-2)", "var(--branch-3)",
    "var(--branch-4)", "var(--branch-5)", "var(--branch-0)", "var(--branch-root)",
  ]);
  assert.equal(MAP_BRANCH_COLORS.length, 6);
  assert.deepEqual([0, 1, 2, 3].map(mapNodeX), [0, 294, 544, 794]);
  assert.deepEqual([0, 1, 5].map(mapNodeWidth), [240, 196, 196]);
});

test("layout: a fold makes a branch one row, keeps hasKids and narrows the width", () => {
  const t = withMapIds(box("c", [box("deep", [leaf("1"), leaf("2"), leaf("3"), leaf("4"), leaf("5")]), leaf("other")]));
  const deepId = t.children[0].id;
  const open = layoutMindMap(t, new Set());
  const folded = layoutMindMap(t, new Set([deepId]));
  const cases = [
    // [layout, nodes, links, height, width, deep's y]
    [open, 8, 7, 6 * 48, 544 + 196 + 24, 96],
    [folded, 3, 2, 2 * 48, 294 + 196 + 24, 0],
  ];
  for (const [l, n, k, h, w, y] of cases) {
    assert.equal(l.nodes.length, n);
    assert.equal(l.links.length, k);
    assert.equal(l.height, h);
    assert.equal(l.width, w);
    assert.equal(at(l, deepId).y, y);
    assert.equal(at(l, deepId).hasKids, true);
  }
  assert.equal(at(folded, deepId).collapsed, true);
  assert.equal(at(open, deepId).collapsed, false);
  // a fold given as a list of ids works the same
  assert.equal(layoutMindMap(t, [deepId]).nodes.length, 3);
  // folding the centre leaves one row
  const centre = layoutMindMap(t, new Set([t.id]));
  assert.deepEqual([centre.nodes.length, centre.width, centre.height], [1, 264, 48]);
});

test("outline: heading, indent per level, details after an em dash, one line per box", () => {
  const cases = [
    {
      name: "a child with a detail and a grandchild without",
      tree: box("Centre", [box("Child", [leaf("Grandchild")], { detail: "why" })]),
      want: "# Centre\n\n- Child — why\n  - Grandchild\n",
    },
    {
      name: "a lone centre",
      tree: leaf("Only"),
      want: "# Only\n\n",
    },
    {
      name: "line breaks in labels and details, with the white space around them",
      tree: box("Two\nlines", [box("First  \n  second", [leaf("deep\r\nlabel", { detail: "one\n\ntwo" })], { detail: "line\u2028break" })]),
      want: "# Two lines\n\n- First second — line break\n  - deep label — one two\n",
    },
    {
      name: "folding and para are ignored",
      tree: box("c", [box("a", [box("b", [leaf("d", { para: 4 })])], { para: 2 })]),
      want: "# c\n\n- a\n  - b\n    - d\n",
    },
  ];
  for (const c of cases) assert.equal(mindMapAsText(c.tree), c.want, c.name);
  // the tree itself keeps its text
  const t = leaf("Two\nlines");
  mindMapAsText(t);
  assert.equal(t.label, "Two\nlines");
});

// A chain `levels` deep below its centre, the last box a leaf; every box has an id when `withIds`.
function chain(levels, withIds = false) {
  let node = leaf("L" + levels, withIds ? { id: "n" + levels } : {});
  for (let i = levels - 1; i >= 0; i--) node = box("L" + i, [node], withIds ? { id: "n" + i } : {});
  return node;
}

test("cleaning: a reply deeper than the bound is refused whole; what is dropped does not count", () => {
  const extra = (tree, under) => {
    let n = tree;
    while (n.children.length) n = n.children[0];
    n.children.push(...under);
    return tree;
  };
  const cases = [
    // [what, raw, kept?]
    ["at the bound", chain(MAP_DEPTH_MAX), true],
    ["one level past it", chain(MAP_DEPTH_MAX + 1), false],
    ["10,000 levels", chain(10000), false],
    ["a deeper branch without a label", extra(chain(MAP_DEPTH_MAX - 1), [{ label: "", children: [chain(50)] }]), true],
    ["a deeper ninth child", { label: "c", children: [...Array.from({ length: 8 }, (_, i) => leaf("k" + i)), chain(MAP_DEPTH_MAX + 5)] }, true],
    ["a deeper child among the first eight", { label: "c", children: [leaf("k"), chain(MAP_DEPTH_MAX + 5)] }, false],
  ];
  for (const [what, raw, kept] of cases) {
    const got = cleanMindMap(raw);
    assert.equal(got !== null, kept, what);
    if (got) assert.ok(mapDepth(got) <= MAP_DEPTH_MAX, what);
  }
  assert.equal(mapDepth(cleanMindMap(chain(MAP_DEPTH_MAX))), MAP_DEPTH_MAX);
});

test("a stored map is drawable only as a box no deeper than the bound", () => {
  const cases = [
    // [what, root, drawable?]
    ["a lone box", leaf("c"), true],
    ["at the bound", chain(MAP_DEPTH_MAX, true), true],
    ["past it", chain(MAP_DEPTH_MAX + 1, true), false],
    ["10,000 levels", chain(10000, true), false],
    ["no root", null, false],
    ["a text", "centre", false],
    ["a list", [leaf("c")], false],
  ];
  for (const [what, root, drawable] of cases) assert.equal(mapDrawable(root), drawable, what);
  assert.equal(mapDepth(chain(10000)), MAP_DEPTH_MAX + 1, "the count stops once past the bound");
  assert.equal(mapDepth(chain(10000), Infinity), 10000);
});

// An AI's reply of `levels` boxes, each the only child of the one above, as the text it arrives in.
function chainReply(levels) {
  return '{"label":"L0","children":['.repeat(levels) + '{"label":"L' + levels + '"}' + "]}".repeat(levels);
}

test("a deep reply: past the cap it is refused, at the cap every box gets an id, is found, changed, laid out and written out", () => {
  // past the cap, however deep: the cleaning walks it without running out of stack and refuses it
  for (const levels of [MAP_DEPTH_MAX + 1, 10000]) assert.equal(cleanMindMap(JSON.parse(chainReply(levels))), null, levels + " levels");

  // at the cap: what the dialog builds from the reply and does with it
  const cleaned = cleanMindMap(JSON.parse(chainReply(MAP_DEPTH_MAX)));
  assert.equal(mapDepth(cleaned, Infinity), MAP_DEPTH_MAX);
  assert.ok(mapDrawable(cleaned));
  const t = withMapIds(cleaned);
  const seen = new Set();
  for (let n = t; n; n = n.children[0]) seen.add(n.id);
  assert.equal(seen.size, MAP_DEPTH_MAX + 1, "every box has an id of its own");
  let deepest = t;
  while (deepest.children.length) deepest = deepest.children[0];
  assert.equal(mapFind(t, deepest.id), deepest);
  assert.equal(mapFindParent(t, deepest.id).children[0], deepest);
  assert.equal(mapLevelOf(t, deepest.id), MAP_DEPTH_MAX);
  const changed = mapUpdate(t, deepest.id, (n) => ({ ...n, label: "changed" }));
  assert.equal(mapFind(changed, deepest.id).label, "changed");
  assert.equal(mapFind(t, deepest.id).label, "L" + MAP_DEPTH_MAX, "the old tree is untouched");

  const layout = layoutMindMap(t, new Set());
  assert.equal(layout.nodes.length, MAP_DEPTH_MAX + 1);
  assert.equal(layout.nodes[0].node, deepest, "post-order: the deepest box first");
  assert.equal(layout.width, mapNodeX(MAP_DEPTH_MAX) + mapNodeWidth(MAP_DEPTH_MAX) + 24);
  // a fold deep down hides what is under it
  assert.equal(layoutMindMap(t, new Set([mapFindParent(t, deepest.id).id])).nodes.length, MAP_DEPTH_MAX);
  // without ids, each box goes by its path, spelled out to the deepest
  const paths = layoutMindMap(cleaned).nodes.map((n) => n.id);
  assert.deepEqual(paths, Array.from({ length: MAP_DEPTH_MAX + 1 }, (_, i) => "r" + ".0".repeat(MAP_DEPTH_MAX - i)));

  const text = mindMapAsText(t).split("\n");
  assert.equal(text.length, MAP_DEPTH_MAX + 3);
  assert.equal(text[text.length - 2], "  ".repeat(MAP_DEPTH_MAX - 1) + "- L" + MAP_DEPTH_MAX);
});

test("every walk keeps its own list of boxes to visit: a tree 10,000 levels deep runs out of no stack", () => {
  const levels = 10000;
  const t = withMapIds(chain(levels));
  let deepest = t;
  while (deepest.children.length) deepest = deepest.children[0];
  assert.equal(mapDepth(t, Infinity), levels);
  assert.equal(mapFind(t, deepest.id), deepest);
  assert.equal(mapFindParent(t, deepest.id).children[0], deepest);
  assert.equal(mapLevelOf(t, deepest.id), levels);
  assert.equal(mapLevelOf(t, "nowhere"), -1);
  assert.equal(mapFind(mapUpdate(t, deepest.id, (n) => ({ ...n, label: "changed" })), deepest.id).label, "changed");
  assert.equal(mapUpdate(t, "nowhere", (n) => n), t);
  const beside = withMapIds(box("c", [chain(levels), leaf("side")]));
  const edited = mapUpdate(beside, beside.children[0].id, (n) => ({ ...n, label: "x" }));
  assert.equal(edited.children[1], beside.children[1], "the untouched branch is shared");
  assert.equal(layoutMindMap(t, new Set()).nodes.length, levels + 1);
  assert.equal(layoutMindMap(chain(levels)).nodes[0].id.length, 1 + 2 * levels, "a path spelled out at depth");
  assert.equal(mindMapAsText(t).split("\n").length, levels + 3);
});
