// The editing dialog's rules as plain functions: every edit of the tree (each
// built on `mapUpdate`, so untouched branches stay shared), the undo history's
// bound, renaming's tidy-up, the zoom steps, which key does what, and how far
// the canvas scrolls to keep the selection in view. No React, no DOM.
import { MAP_DEPTH_MAX, cutUnits, mapBoxWith, mapFind, mapFindParent, mapLevelOf, mapUpdate, newMapNodeId } from "./model.js";

export const UNDO_LIMIT = 100;
export const RENAME_MAX = 120;
export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 1.6;
export const ZOOM_STEP = 0.15;
export const FLASH_MS = 2600;
/** How far inside the canvas's edge a selected box is brought. */
export const VIEW_MARGIN = 40;

/**
 * The open rename.
 * @typedef {object} MapEditState
 * @property {string} id          the box whose label is being edited
 * @property {string} draft       the text typed so far
 * @property {boolean} fresh      the box was created for this rename
 * @property {string|null} before for a fresh box, what to select if it is dropped again
 */

/** Which map the dialog shows: its `createdAt`, 1 for a map without one, null without a map. */
export function mapIdentity(map) {
  if (!map) return null;
  return map.createdAt !== undefined && map.createdAt !== null ? map.createdAt : 1;
}

/** A renamed label: runs of white space (line breaks too) as one blank, trimmed, at most 120 units. */
export function tidyLabel(text) {
  return cutUnits(String(text ?? "").replace(/\s+/g, " ").trim(), RENAME_MAX);
}

/** The history with `tree` pushed on, the oldest entries dropped past the limit. */
export function pushHistory(history, tree, limit = UNDO_LIMIT) {
  const next = history.concat([tree]);
  return next.length > limit ? next.slice(next.length - limit) : next;
}

/** A new empty box. */
export function blankMapNode() {
  return { label: "", detail: "", para: null, children: [], id: newMapNodeId() };
}

const kids = (n) => (Array.isArray(n.children) ? n.children : []);

/** Whether a box may get a child: it is in the tree and the child would stay within the depth bound. */
export function canAddChild(tree, pid) {
  const level = mapLevelOf(tree, pid);
  return level >= 0 && level < MAP_DEPTH_MAX;
}

/** `node` appended as the last child of `pid`. */
export function withChildAdded(tree, pid, node) {
  return mapUpdate(tree, pid, (p) => mapBoxWith(p, { children: [...kids(p), node] }));
}

/** `node` inserted right after `id` among its parent's children; for the centre, as its last child. */
export function withSiblingAdded(tree, id, node) {
  if (tree.id === id) return withChildAdded(tree, id, node);
  const parent = mapFindParent(tree, id);
  if (!parent) return tree;
  return mapUpdate(tree, parent.id, (p) => {
    const list = kids(p).slice();
    list.splice(list.findIndex((c) => c.id === id) + 1, 0, node);
    return mapBoxWith(p, { children: list });
  });
}

/**
 * The tree without the box `id` and everything under it, and the box to
 * select next: the one now in its place, else the one before it, else the
 * parent. Null for the centre or an id not in the tree.
 */
export function withNodeRemoved(tree, id) {
  const parent = mapFindParent(tree, id);
  if (!parent) return null;
  const list = kids(parent);
  const at = list.findIndex((c) => c.id === id);
  const rest = list.filter((c) => c.id !== id);
  const select = rest.length ? rest[Math.min(at, rest.length - 1)].id : parent.id;
  return { tree: mapUpdate(tree, parent.id, (p) => mapBoxWith(p, { children: rest })), select, removed: list[at] };
}

/** The box swapped with its previous (dir −1) or next (+1) sibling; the same tree at either end. */
export function withNodeMoved(tree, id, dir) {
  const parent = mapFindParent(tree, id);
  if (!parent) return tree;
  const list = kids(parent);
  const at = list.findIndex((c) => c.id === id);
  const to = at + (dir < 0 ? -1 : 1);
  if (to < 0 || to >= list.length) return tree;
  return mapUpdate(tree, parent.id, (p) => {
    const next = list.slice();
    [next[at], next[to]] = [next[to], next[at]];
    return mapBoxWith(p, { children: next });
  });
}

export function withLabel(tree, id, label) {
  return mapUpdate(tree, id, (n) => mapBoxWith(n, { label }));
}

/**
 * The explanation stored as typed, trimmed; the same tree when it does not
 * differ from what is stored (an absent one counts as empty).
 */
export function withDetail(tree, id, value) {
  const node = mapFind(tree, id);
  if (!node) return tree;
  const text = String(value ?? "").trim();
  if (text === (node.detail || "")) return tree;
  return mapUpdate(tree, id, (n) => mapBoxWith(n, { detail: text }));
}

/** Where a box stands among its siblings: { index, count }; the centre is alone. */
export function siblingPlace(tree, id) {
  const parent = mapFindParent(tree, id);
  if (!parent) return { index: 0, count: 1, parent: null };
  const list = kids(parent);
  return { index: list.findIndex((c) => c.id === id), count: list.length, parent };
}

/** One zoom step out (−1) or in (+1), within 50 % and 160 %, rounded to two decimals. */
export function zoomed(scale, dir) {
  const round = (x) => Math.round(x * 100) / 100;
  return dir < 0 ? Math.max(ZOOM_MIN, round(scale - ZOOM_STEP)) : Math.min(ZOOM_MAX, round(scale + ZOOM_STEP));
}

/**
 * The canvas's new scroll offsets so that `box` (in the canvas's scrolled
 * content, already scaled) stands at least `margin` inside its visible part;
 * the offsets unchanged when it already does.
 */
export function scrollToKeep(box, view, margin = VIEW_MARGIN) {
  const axis = (start, end, scroll, size) => {
    if (start - scroll < margin) return Math.max(0, start - margin);
    if (scroll + size - end < margin) return Math.max(0, Math.min(start - margin, end + margin - size));
    return scroll;
  };
  return {
    left: axis(box.left, box.right, view.scrollLeft, view.width),
    top: axis(box.top, box.bottom, view.scrollTop, view.height),
  };
}

const isLetterZ = (ev) => {
  const k = String(ev.key || "");
  if (/^[a-z]$/i.test(k)) return k.toLowerCase() === "z";
  // a layout whose letters are not Latin still has a Z key
  return ev.code === "KeyZ";
};

/**
 * What a key press does in the dialog, or null. `ctx`:
 *   tree      a tree is shown
 *   busy      the caller is drawing
 *   confirm   the redraw confirmation is open
 *   inField   the focus is in a text field
 *   onButton  the focus is on a button or link (Return presses it instead)
 *   editing   a rename is open
 *   selected  null, or { visible, centre, hasKids } of the selected box
 */
export function shortcutFor(ev, ctx) {
  if (!ctx.tree || ctx.busy || ctx.confirm || ctx.inField) return null;
  if ((ev.metaKey || ev.ctrlKey) && !ev.shiftKey && isLetterZ(ev)) return "undo";
  const s = ctx.selected;
  if (!s || !s.visible || ctx.editing || ev.metaKey || ev.ctrlKey || ev.altKey) return null;
  switch (ev.key) {
    case "Tab":
      return ev.shiftKey ? null : "addChild";
    case "Enter":
      if (ctx.onButton) return null;
      return s.centre ? "addChild" : "addSibling";
    case "Delete":
    case "Backspace":
      return s.centre ? null : "remove";
    case "F2":
      return "rename";
    case "Escape":
      return "clearSelection";
    case "ArrowLeft":
      return s.centre ? null : "parent";
    case "ArrowRight":
      return s.hasKids ? "firstChild" : null;
    case "ArrowUp":
      return "previous";
    case "ArrowDown":
      return "next";
    default:
      return null;
  }
}
