// The mind-map tree as plain values: cleaning a tree an AI wrote, node ids,
// finding and changing one node, the left-to-right layout, the Markdown
// outline and the branch colours. Nothing here draws, stores or calls an AI.
//
// A tree never changes in place: `mapUpdate` copies only the nodes on the path
// to the changed box and hands back every other branch as the very same
// object, so the dialog's undo history can keep whole trees cheaply.
//
// Every walk over a tree keeps its own list of the boxes still to visit
// instead of calling itself: a tree is outside input (an AI's reply, a stored
// record), and a walk that recursed once per level ran out of the engine's
// stack on a tree a few thousand levels deep. A map also goes at most
// `MAP_DEPTH_MAX` levels below its centre: a deeper reply is refused when it
// is cleaned, the dialog adds no box below that level, and a stored map
// deeper than that is one the dialog does not draw.

/**
 * One box of a map.
 * @typedef {object} MindMapNode
 * @property {string} [id]       absent in a tree fresh from `cleanMindMap`
 * @property {string} label      never empty in a cleaned tree (≤ 80), ≤ 120 after a rename
 * @property {string} detail     one sentence explaining the box; may be empty
 * @property {number|null} para  the 1-based article paragraph it comes from, or null
 * @property {MindMapNode[]} children  in top-to-bottom order
 */

/**
 * What a reading or thinking session keeps in its `mindMap` field.
 * @typedef {object} MindMap
 * @property {MindMapNode} root
 * @property {number} createdAt   when the AI drew it; a new drawing, a new value
 * @property {number} [editedAt]  when the person last changed it
 */

/**
 * @typedef {object} MapLayoutNode
 * @property {string} id             the node's `id`, else its path ("r", "r.0", "r.0.2")
 * @property {string|null} parentId
 * @property {MindMapNode} node
 * @property {number} depth          0 for the centre
 * @property {number} branch         index of its first-level branch; −1 for the centre
 * @property {number} x              top-left corner, before the canvas padding
 * @property {number} y              may be a half pixel
 * @property {boolean} hasKids       it has children, folded or not
 * @property {boolean} collapsed     its id is in the folded set
 */

/** @typedef {{ from: MapLayoutNode, to: MapLayoutNode }} MapLink */
/** @typedef {{ nodes: MapLayoutNode[], links: MapLink[], width: number, height: number }} MapLayout */

export const MAP_ROW = 48;
export const MAP_GAP = 54;
export const MAP_NODE_H = 34;
export const MAP_PAD_X = 28;
export const MAP_PAD_Y = 48;

const CENTRE_W = 240;
const BOX_W = 196;
const LABEL_MAX = 80;
const CHILDREN_MAX = 8;

/**
 * The most levels a map goes below its centre. The AIs are asked for three;
 * a person who keeps adding levels by hand has a canvas 25,000 pixels wide
 * long before this.
 */
export const MAP_DEPTH_MAX = 100;

export const MAP_BRANCH_COLORS = [
  "var(--branch-0)",
  "var(--branch-1)",
  "var(--branch-2)",
  "var(--branch-3)",
  "var(--branch-4)",
  "var(--branch-5)",
];
export const MAP_ROOT_COLOR = "var(--branch-root)";

export function mapNodeWidth(depth) {
  return depth === 0 ? CENTRE_W : BOX_W;
}

export function mapNodeX(depth) {
  return depth === 0 ? 0 : CENTRE_W + MAP_GAP + (depth - 1) * (BOX_W + MAP_GAP);
}

/** A box's colour: the centre's own, else its first-level branch's, the six taken in turn. */
export function mapBranchColor(branch) {
  if (!(branch >= 0)) return MAP_ROOT_COLOR;
  return MAP_BRANCH_COLORS[branch % MAP_BRANCH_COLORS.length];
}

/**
 * The first `n` UTF-16 units of `s`, one fewer when the cut would keep only
 * the first half of a character written with two units (an emoji, a rare CJK
 * character): half a character shows as a replacement mark.
 */
export function cutUnits(s, n) {
  if (s.length <= n) return s;
  const cut = s.slice(0, n);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

// ---- cleaning ------------------------------------------------------------------

const kidsOf = (node) => (node && Array.isArray(node.children) ? node.children : []);

function cleanPara(v) {
  if (v === undefined || v === null) return null;
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : null;
}

// One box of an AI's tree, without its children: null when it has no true label.
function cleanBox(raw) {
  if (raw === null || raw === undefined || !raw.label) return null;
  return {
    label: cutUnits(String(raw.label), LABEL_MAX),
    detail: raw.detail ? String(raw.detail) : "",
    para: cleanPara(raw.para),
    children: [],
  };
}

/**
 * Any parsed JSON value to a tree without ids, or null when it has no label
 * or goes deeper than `MAP_DEPTH_MAX` levels below the centre. A child
 * without a label goes with everything under it, before the first eight
 * children are taken. Every field but these four is dropped.
 * @returns {MindMapNode|null}
 */
export function cleanMindMap(raw) {
  const top = cleanBox(raw);
  if (!top) return null;
  const todo = [raw, top, 0];
  while (todo.length) {
    const depth = todo.pop();
    const out = todo.pop();
    const src = todo.pop();
    if (!Array.isArray(src.children)) continue;
    for (const c of src.children) {
      if (out.children.length >= CHILDREN_MAX) break;
      const kid = cleanBox(c);
      if (!kid) continue;
      if (depth >= MAP_DEPTH_MAX) return null;
      out.children.push(kid);
      todo.push(c, kid, depth + 1);
    }
  }
  return top;
}

/**
 * How many levels the tree goes below `node` (0 for a lone box), counted no
 * further than one past `limit`: enough to tell a tree too deep to draw.
 */
export function mapDepth(node, limit = MAP_DEPTH_MAX) {
  let deepest = 0;
  const todo = [node, 0];
  while (todo.length) {
    const depth = todo.pop();
    const n = todo.pop();
    if (depth > deepest) {
      deepest = depth;
      if (deepest > limit) return deepest;
    }
    for (const c of kidsOf(n)) todo.push(c, depth + 1);
  }
  return deepest;
}

/** Whether a stored map's root is a tree the dialog can draw: a box no deeper than the bound. */
export function mapDrawable(root) {
  return !!root && typeof root === "object" && !Array.isArray(root) && mapDepth(root) <= MAP_DEPTH_MAX;
}

// ---- ids -------------------------------------------------------------------------

let idCounter = 0;

/** "m", the time in base 36, then a per-page counter, so ids of one millisecond still differ. */
export function newMapNodeId() {
  const id = "m" + Date.now().toString(36) + idCounter.toString(36);
  idCounter += 1;
  return id;
}

// A box as the cleaning makes it, with or without its id, in that order.
const BOX_KEYS = ["label", "detail", "para", "children", "id"];

function isPlainBox(node) {
  let i = 0;
  for (const k in node) {
    if (!own(node, k)) return false;
    if (k !== BOX_KEYS[i++]) return false;
  }
  return i >= 4;
}

const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

/**
 * `{ ...node, ...changes }`, fields in the same order. A plain box is copied
 * through one literal, so every box of a map shares one shape: spread copies
 * get a shape of their own per box, and reading the fields of thousands of
 * differently shaped boxes (the layout's walk) is several times slower per
 * box than of a few.
 */
export function mapBoxWith(node, changes) {
  if (!isPlainBox(node)) return { ...node, ...changes };
  for (const k in changes) if (!BOX_KEYS.includes(k)) return { ...node, ...changes };
  const pick = (k) => (own(changes, k) ? changes[k] : node[k]);
  const box = { label: pick("label"), detail: pick("detail"), para: pick("para"), children: pick("children") };
  if (own(node, "id") || own(changes, "id")) box.id = pick("id");
  return box;
}

/** A copy of the tree in which every node has an id; ids already there stay. */
export function withMapIds(node) {
  const copy = (n) => mapBoxWith(n, { id: n.id || newMapNodeId(), children: [] });
  const top = copy(node);
  const todo = [node, top];
  while (todo.length) {
    const out = todo.pop();
    const src = todo.pop();
    if (!Array.isArray(src.children)) continue;
    for (const c of src.children) {
      const kid = copy(c);
      out.children.push(kid);
      todo.push(c, kid);
    }
  }
  return top;
}

// ---- finding and changing ---------------------------------------------------------

const EMPTY = [];

/** The node with that id under `node` (itself included), depth first; or null. */
export function mapFind(node, id) {
  if (!node) return null;
  const todo = [node];
  while (todo.length) {
    const n = todo.pop();
    if (!n) continue;
    if (n.id === id) return n;
    const kids = kidsOf(n);
    for (let i = kids.length - 1; i >= 0; i--) todo.push(kids[i]);
  }
  return null;
}

/** The node one of whose children has that id; null for the centre or an unknown id. */
export function mapFindParent(node, id) {
  // depth first, each child looked at before the boxes under it
  const todo = [];
  const pushKids = (n) => {
    const kids = kidsOf(n);
    for (let i = kids.length - 1; i >= 0; i--) todo.push(kids[i], n);
  };
  pushKids(node);
  while (todo.length) {
    const parent = todo.pop();
    const c = todo.pop();
    if (!c) continue;
    if (c.id === id) return parent;
    pushKids(c);
  }
  return null;
}

/** How many levels below the centre the node with that id stands; −1 when it is not in the tree. */
export function mapLevelOf(node, id) {
  if (!node) return -1;
  const todo = [node, 0];
  while (todo.length) {
    const depth = todo.pop();
    const n = todo.pop();
    if (n && n.id === id) return depth;
    for (const c of kidsOf(n)) todo.push(c, depth + 1);
  }
  return -1;
}

/**
 * A new tree in which the node with that id is what `fn` returns for it.
 * Untouched branches are the very same objects; an unknown id gives back the
 * very same tree.
 */
export function mapUpdate(node, id, fn) {
  const sought = id !== undefined && id !== null;
  if (sought && node.id === id) return fn(node);
  if (!kidsOf(node).length) return node;
  // One frame per box on the way down: its children, the next one to visit,
  // and its new list of children once one of them came back changed.
  const frames = [{ node, kids: kidsOf(node), i: 0, next: null }];
  let back = null; // what the box just finished came back as
  let returned = false;
  for (;;) {
    const f = frames[frames.length - 1];
    if (returned) {
      returned = false;
      if (f.next) f.next.push(back);
      else if (back !== f.kids[f.i]) f.next = f.kids.slice(0, f.i).concat([back]);
      f.i++;
    }
    if (f.i < f.kids.length) {
      const c = f.kids[f.i];
      if (sought && c.id === id) {
        back = fn(c);
        returned = true;
      } else if (!kidsOf(c).length) {
        back = c;
        returned = true;
      } else frames.push({ node: c, kids: kidsOf(c), i: 0, next: null });
      continue;
    }
    frames.pop();
    back = f.next ? mapBoxWith(f.node, { children: f.next }) : f.node;
    if (!frames.length) return back;
    returned = true;
  }
}

// ---- layout -------------------------------------------------------------------------

/**
 * The tree laid out from left to right in one depth-first walk: every visible
 * leaf (or folded box) takes the next row, and a parent sits halfway between
 * its first and last child. Nodes come after their children; each parent's
 * links follow it.
 * @param {MindMapNode|null} root
 * @param {Set<string>|string[]} [collapsed] ids of folded boxes
 * @returns {MapLayout}
 */
export function layoutMindMap(root, collapsed) {
  const folded = collapsed instanceof Set ? collapsed : new Set(collapsed || []);
  const anyFolded = folded.size > 0;
  const nodes = [];
  const links = [];
  let leaves = 0;
  let deepest = 0;
  // The placed children of every box still being walked, so no box needs a list of its own.
  const placedKids = [];

  // The boxes on the way down from the centre, each with the children still
  // to walk and its path, made from its parent's path as the walk goes down
  // (spelling each path out from the centre made a deep map's layout take
  // time in the square of its depth).
  const frames = [];
  const enter = (node, depth, parentId, branch, path) => {
    const id = node.id || path;
    const kids = Array.isArray(node.children) ? node.children : EMPTY;
    const isFolded = anyFolded && folded.has(id);
    if (depth > deepest) deepest = depth;
    const walked = kids.length && !isFolded ? kids.length : 0;
    frames.push({ node, depth, parentId, branch, id, path, kids, isFolded, walked, from: placedKids.length, i: 0 });
  };

  if (root) enter(root, 0, null, -1, "r");
  while (frames.length) {
    const f = frames[frames.length - 1];
    if (f.i < f.walked) {
      const i = f.i++;
      enter(f.kids[i], f.depth + 1, f.id, f.depth === 0 ? i : f.branch, f.path + "." + i);
      continue;
    }
    frames.pop();
    const { from, walked } = f;
    let y;
    if (walked) y = (placedKids[from].y + placedKids[from + walked - 1].y) / 2;
    else y = leaves++ * MAP_ROW;
    const placed = { id: f.id, parentId: f.parentId, node: f.node, depth: f.depth, branch: f.branch, x: mapNodeX(f.depth), y, hasKids: f.kids.length > 0, collapsed: f.isFolded };
    nodes.push(placed);
    for (let i = from; i < from + walked; i++) links.push({ from: placed, to: placedKids[i] });
    placedKids.length = from;
    if (frames.length) placedKids.push(placed);
  }

  return {
    nodes,
    links,
    width: root ? mapNodeX(deepest) + mapNodeWidth(deepest) + 24 : 0,
    height: Math.max(1, leaves) * MAP_ROW,
  };
}

// ---- outline ------------------------------------------------------------------------

// One line per box: a line break, with the white space around it, becomes one blank.
const oneLine = (s) => String(s ?? "").replace(/\s*[\r\n\u2028\u2029]\s*/g, " ");

/** The tree as a Markdown outline: the centre as a heading, every box below as a list line. */
export function mindMapAsText(root) {
  const lines = ["# " + oneLine(root ? root.label : ""), ""];
  const todo = [];
  const pushKids = (node, level) => {
    const kids = kidsOf(node);
    for (let i = kids.length - 1; i >= 0; i--) todo.push(kids[i], level);
  };
  pushKids(root, 0);
  while (todo.length) {
    const level = todo.pop();
    const c = todo.pop();
    const detail = c.detail ? " — " + oneLine(c.detail) : "";
    lines.push("  ".repeat(level) + "- " + oneLine(c.label) + detail);
    pushKids(c, level + 1);
  }
  return lines.join("\n") + "\n";
}
