// The mind-map tree as plain values: cleaning a tree an AI wrote, node ids,
// finding and changing one node, the left-to-right layout, the Markdown
// outline and the branch colours. Nothing here draws, stores or calls an AI.
//
// A tree never changes in place: `mapUpdate` copies only the nodes on the path
// to the changed box and hands back every other branch as the very same
// object, so the dialog's undo history can keep whole trees cheaply.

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

function cleanPara(v) {
  if (v === undefined || v === null) return null;
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/**
 * Any parsed JSON value to a tree without ids, or null when it has no label.
 * A child without a label goes with everything under it, before the first
 * eight children are taken. Every field but these four is dropped.
 * @returns {MindMapNode|null}
 */
export function cleanMindMap(raw) {
  if (raw === null || raw === undefined || !raw.label) return null;
  const kids = Array.isArray(raw.children)
    ? raw.children.map(cleanMindMap).filter(Boolean).slice(0, CHILDREN_MAX)
    : [];
  return {
    label: cutUnits(String(raw.label), LABEL_MAX),
    detail: raw.detail ? String(raw.detail) : "",
    para: cleanPara(raw.para),
    children: kids,
  };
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
  return mapBoxWith(node, { id: node.id || newMapNodeId(), children: Array.isArray(node.children) ? node.children.map(withMapIds) : [] });
}

// ---- finding and changing ---------------------------------------------------------

const EMPTY = [];
const kidsOf = (node) => (node && Array.isArray(node.children) ? node.children : []);

/** The node with that id under `node` (itself included), depth first; or null. */
export function mapFind(node, id) {
  if (!node) return null;
  if (node.id === id) return node;
  for (const c of kidsOf(node)) {
    const hit = mapFind(c, id);
    if (hit) return hit;
  }
  return null;
}

/** The node one of whose children has that id; null for the centre or an unknown id. */
export function mapFindParent(node, id) {
  for (const c of kidsOf(node)) {
    if (c.id === id) return node;
    const hit = mapFindParent(c, id);
    if (hit) return hit;
  }
  return null;
}

/**
 * A new tree in which the node with that id is what `fn` returns for it.
 * Untouched branches are the very same objects; an unknown id gives back the
 * very same tree.
 */
export function mapUpdate(node, id, fn) {
  if (id !== undefined && id !== null && node.id === id) return fn(node);
  const kids = kidsOf(node);
  if (!kids.length) return node;
  let changed = false;
  const next = kids.map((c) => {
    const u = mapUpdate(c, id, fn);
    if (u !== c) changed = true;
    return u;
  });
  return changed ? mapBoxWith(node, { children: next }) : node;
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
  // The child indices from the centre to the box being walked: its path is
  // spelled out only for a box without an id.
  const trail = [];
  // The placed children of every box still being walked, so no box needs a list of its own.
  const placedKids = [];

  const pathHere = () => {
    let p = "r";
    for (let i = 0; i < trail.length; i++) p += "." + trail[i];
    return p;
  };

  function walk(node, depth, parentId, branch) {
    const id = node.id || pathHere();
    const kids = Array.isArray(node.children) ? node.children : EMPTY;
    const isFolded = anyFolded && folded.has(id);
    if (depth > deepest) deepest = depth;
    const walked = kids.length && !isFolded ? kids.length : 0;
    const from = placedKids.length;
    for (let i = 0; i < walked; i++) {
      trail.push(i);
      placedKids.push(walk(kids[i], depth + 1, id, depth === 0 ? i : branch));
      trail.pop();
    }
    let y;
    if (walked) y = (placedKids[from].y + placedKids[from + walked - 1].y) / 2;
    else y = leaves++ * MAP_ROW;
    const placed = { id, parentId, node, depth, branch, x: mapNodeX(depth), y, hasKids: kids.length > 0, collapsed: isFolded };
    nodes.push(placed);
    for (let i = from; i < from + walked; i++) links.push({ from: placed, to: placedKids[i] });
    placedKids.length = from;
    return placed;
  }

  if (root) walk(root, 0, null, -1);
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
  const walk = (node, level) => {
    for (const c of kidsOf(node)) {
      const detail = c.detail ? " — " + oneLine(c.detail) : "";
      lines.push("  ".repeat(level) + "- " + oneLine(c.label) + detail);
      walk(c, level + 1);
    }
  };
  walk(root, 0);
  return lines.join("\n") + "\n";
}
