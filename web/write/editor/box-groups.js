// A long section in its box: the top-level blocks gathered into groups (of
// groups, for a book) that the engine may leave undrawn while off screen.
//
// The web engine's own editing and layout cost grows with the number of
// blocks side by side in one editable box: with thousands of paragraphs each
// keystroke costs several times one in an empty box, before any of the
// page's own work. Gathered a hundred at a time, each group with
// `content-visibility: auto` (write.css), a keystroke touches one group and
// costs what it costs in a short section.
//
// The groups are the box's business only: the section's HTML is the box's
// content without them. Each group's HTML is kept and made again only after
// something inside it changed (a mutation observer says what), so reading a
// long box costs the group typed in, not the whole text. A wrapper that
// travels elsewhere (copied and pasted back) stays transparent: it is never
// written out.
import { readInert } from "../document/model.js";

/** Top-level blocks per group, and groups per group a level up. */
export const GROUP_SIZE = 100;
/** A box with more top-level nodes than this is grouped. */
export const GROUP_FROM = 2 * GROUP_SIZE;
const GROUP_CLASS = "wr-group";

// An estimate of a block's drawn height, so the page's length (and a jump
// into a part never drawn yet) is near the truth before the group is drawn:
// the box's lines (17 px at 1.8) and a paragraph's space below (0.9 em).
const LINE_PX = 30.6;
const GAP_PX = 15.3;
const CHARS_PER_LINE = 70;

/** Whether a node is one of the box's groups. */
export const isGroup = (n) => !!n && n.nodeType === 1 && n.tagName === "DIV" && n.classList.contains(GROUP_CLASS);

// Per grouped box: its observer and the groups changed since they were last asked for.
const watched = new WeakMap();
// Per group: its HTML (without the wrapper) and the length of its text, while nothing inside changed.
const kept = new WeakMap();

function forget(box, target) {
  const state = watched.get(box);
  for (let n = target; n && n !== box; n = n.parentNode) {
    if (isGroup(n)) {
      kept.delete(n);
      if (state) state.touched.add(n);
    }
  }
}

function note(box, records) {
  for (const r of records) {
    // the groups' own height estimates change nothing written out
    if (r.type === "attributes" && (r.target === box || isGroup(r.target))) continue;
    forget(box, r.target);
  }
}

function watch(box) {
  if (watched.has(box)) return watched.get(box);
  const state = { observer: null, touched: new Set() };
  if (typeof MutationObserver === "function") {
    state.observer = new MutationObserver((records) => note(box, records));
    state.observer.observe(box, { subtree: true, childList: true, characterData: true, attributes: true });
  }
  watched.set(box, state);
  return state;
}

function unwatch(box) {
  const state = watched.get(box);
  if (!state) return;
  if (state.observer) state.observer.disconnect();
  watched.delete(box);
}

/** Takes in what changed since the last look, so the kept HTML is current. */
function catchUp(box) {
  const state = watched.get(box);
  if (state && state.observer) note(box, state.observer.takeRecords());
  return state;
}

const estimate = (n) => {
  if (isGroup(n)) return Number(n.dataset.px) || 0;
  const chars = (n.textContent || "").length;
  return Math.max(1, Math.ceil(chars / CHARS_PER_LINE)) * LINE_PX + GAP_PX;
};

/**
 * Gathers `nodes` into groups of GROUP_SIZE (made in `doc`), each with its
 * height estimate. With `later`, the groups are left empty and each, with
 * the nodes it is to hold, goes on `later` instead.
 */
function gather(doc, nodes, later = null) {
  const groups = [];
  for (let i = 0; i < nodes.length; i += GROUP_SIZE) {
    const g = doc.createElement("div");
    g.className = GROUP_CLASS;
    const part = nodes.slice(i, i + GROUP_SIZE);
    let px = 0;
    for (const n of part) px += estimate(n);
    if (later) later.push([g, part]);
    else g.append(...part);
    g.dataset.px = String(Math.round(px));
    g.style.containIntrinsicSize = `auto ${Math.round(px)}px`;
    groups.push(g);
  }
  return groups;
}

/** `nodes` in groups, and those in groups while there are more than a group holds (the first level left to `later`, as `gather`). */
function gatherAll(doc, nodes, later = null) {
  let level = gather(doc, nodes, later);
  while (level.length > GROUP_SIZE) level = gather(doc, level);
  return level;
}

/** The box's top-level blocks, looking through its groups. */
export function boxBlocks(box) {
  const out = [];
  const walk = (parent) => {
    for (let n = parent.firstChild; n; n = n.nextSibling) {
      if (isGroup(n)) walk(n);
      else out.push(n);
    }
  };
  walk(box);
  return out;
}

/** Whether the box holds groups. */
export const isGrouped = (box) => watched.has(box);

/**
 * Groups a long box (again): its blocks, wherever they stand, gathered anew;
 * a short one is left as it is. The caret is kept where it was.
 */
export function groupBox(box) {
  const blocks = boxBlocks(box);
  if (blocks.length <= GROUP_FROM) {
    if (isGrouped(box) && blocks.length !== box.childNodes.length) box.replaceChildren(...blocks);
    unwatch(box);
    return false;
  }
  unwatch(box);
  const doc = box.ownerDocument;
  const sel = doc.getSelection ? doc.getSelection() : null;
  const keep = sel && sel.rangeCount && box.contains(sel.anchorNode) ? [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset] : null;
  box.replaceChildren(...gatherAll(doc, blocks));
  if (keep && keep[0].isConnected && keep[2].isConnected) {
    try {
      sel.setBaseAndExtent(...keep);
    } catch {
      // the caret stays where the engine put it
    }
  }
  watch(box);
  return true;
}

/**
 * Puts `blocks` into the box as its top-level blocks, in groups when they are
 * many, the nodes themselves (not copies): what the engine's editing history
 * refers to stays the same node.
 */
export function setBoxBlocks(box, blocks) {
  unwatch(box);
  if (blocks.length <= GROUP_FROM) box.replaceChildren(...blocks);
  else {
    box.replaceChildren(...gatherAll(box.ownerDocument, blocks));
    watch(box);
  }
}

/**
 * `setBoxBlocks` for many blocks not yet in the page, in steps: the engine
 * styles every block that comes in before it answers again (a second for
 * tens of thousands of paragraphs, groups off screen or not), so the groups
 * go in empty, with their height estimates, and `fill(n)` puts the blocks
 * of the next `n` groups into theirs, in order; it returns whether any are
 * left. The groups holding a block that is in the box already are filled at
 * once, so nothing shown goes away meanwhile. `done()` once all are in.
 */
export function setBoxBlocksInSteps(box, blocks) {
  unwatch(box);
  const doc = box.ownerDocument;
  if (blocks.length <= GROUP_FROM) {
    box.replaceChildren(...blocks);
    return { fill: () => false, groups: [], done: () => {} };
  }
  const leaves = [];
  const top = gatherAll(doc, blocks, leaves);
  const left = [];
  for (const [g, part] of leaves) {
    if (part.some((n) => n.isConnected)) g.append(...part);
    else left.push([g, part]);
  }
  box.replaceChildren(...top);
  let next = 0;
  return {
    fill(n) {
      for (const end = Math.min(left.length, next + n); next < end; next++) left[next][0].append(...left[next][1]);
      return next < left.length;
    },
    /** The groups holding the blocks, in order (none for a box left ungrouped). */
    groups: leaves.map(([g]) => g),
    done: () => watch(box),
  };
}

/**
 * A group's HTML (without the wrapper), kept from now on as the box's HTML
 * is read: for a group the page has just filled, before the box is read.
 */
export const groupHtml = (g) => keptOf(g).html;

/**
 * Puts a section's HTML into its box, grouped when it is long: gathered
 * before it goes in, so the engine takes in the groups at once.
 */
export function fillBox(box, html) {
  unwatch(box);
  const grouped = readInert(html, (parsed) => {
    if (parsed.childNodes.length <= GROUP_FROM) return false;
    box.replaceChildren(...gatherAll(box.ownerDocument, [...parsed.childNodes]));
    return true;
  });
  if (grouped) watch(box);
  else box.innerHTML = html;
}

/**
 * A long box ungrouped, or a group grown far past its size (a long paste):
 * gathered anew. Run when the box is left, so the caret is not disturbed.
 */
export function settleGroups(box) {
  if (!isGrouped(box)) {
    if (box.childNodes.length > GROUP_FROM) groupBox(box);
    return;
  }
  catchUp(box);
  for (let n = box.firstChild; n; n = n.nextSibling) {
    if (!isGroup(n) || n.childNodes.length > 4 * GROUP_SIZE) {
      groupBox(box);
      return;
    }
  }
}

/**
 * The groups changed since the last call (each one whose content the
 * engine or the page touched), for the checks an input makes in them.
 */
export function touchedGroups(box) {
  const state = catchUp(box);
  if (!state) return [];
  const out = [...state.touched].filter((g) => g.isConnected && box.contains(g));
  state.touched.clear();
  return out;
}

const FAR_KEYS = new Set(["Home", "End", "PageUp", "PageDown"]);

/**
 * Whether a key takes the caret or the selection beyond the groups drawn
 * near the view (to the document's start or end, a page on, everything).
 */
export const reachesFar = (ev) =>
  (FAR_KEYS.has(ev.key) && (ev.key.startsWith("Page") || ev.ctrlKey || ev.metaKey)) || ((ev.ctrlKey || ev.metaKey) && (ev.key === "a" || ev.key === "A"));

/**
 * Draws every group of the box (write.css, `data-drawn`) for a key that
 * reaches far: a place in a group not drawn is no place for the engine's
 * caret (WebKitGTK put Ctrl+End's caret at the end of the groups drawn, and
 * a select-all would end there). The groups go back to being drawn near the
 * view once the selection is a caret again.
 */
export function drawAll(box) {
  if (!isGrouped(box) || box.hasAttribute("data-drawn")) return;
  box.setAttribute("data-drawn", "");
  const doc = box.ownerDocument;
  const done = () => {
    const sel = doc.getSelection();
    if (!box.hasAttribute("data-drawn") || (sel && !sel.isCollapsed && box.contains(sel.anchorNode))) return;
    box.removeAttribute("data-drawn");
    doc.removeEventListener("selectionchange", check);
  };
  const check = () => requestAnimationFrame(() => requestAnimationFrame(done));
  doc.addEventListener("selectionchange", check);
  check();
}

/**
 * Has the groups around `node` drawn at once, and brought into view, for a
 * caret the page puts there: in a group the engine has not drawn, the
 * engine's caret finds no place (a letter typed there went into a new
 * paragraph before it). Once on screen the groups stay drawn by themselves.
 */
export function revealAt(node) {
  const groups = [];
  for (let n = node; n; n = n.parentNode) if (isGroup(n)) groups.push(n);
  for (const g of groups) g.style.contentVisibility = "visible";
  const el = node.nodeType === 1 ? node : node.parentNode;
  if (el && typeof el.scrollIntoView === "function") el.scrollIntoView({ block: "nearest" });
  if (groups.length) requestAnimationFrame(() => requestAnimationFrame(() => groups.forEach((g) => g.style.removeProperty("content-visibility"))));
}

/**
 * Pasted HTML without the groups a copy from a long box carries along (with
 * their drawing style written on them): pasted as they are, the engine takes
 * what stands in a group not drawn yet for nothing and drops it.
 */
export function withoutGroups(html) {
  return readInert(html, (body) => {
    for (const g of [...body.querySelectorAll("." + GROUP_CLASS)].reverse()) g.replaceWith(...g.childNodes);
    for (const el of body.querySelectorAll("[style]")) {
      el.style.removeProperty("content-visibility");
      el.style.removeProperty("contain-intrinsic-size");
    }
    return body.innerHTML;
  });
}

/** Whether pasted HTML carries a long box's groups. */
export const carriesGroups = (html) => typeof html === "string" && html.includes(GROUP_CLASS);

// What innerHTML writes for a text node outside script and style.
const escapeText = (s) => s.replace(/&/g, "&amp;").replace(/\u00a0/g, "&nbsp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function keptOf(g) {
  let k = kept.get(g);
  if (!k) {
    if (g.querySelector("." + GROUP_CLASS)) {
      // a group of groups: made of what its groups keep
      let html = "";
      let chars = 0;
      for (let n = g.firstChild; n; n = n.nextSibling) {
        html += htmlOf(n);
        chars += isGroup(n) ? keptOf(n).chars : (n.textContent || "").length;
      }
      k = { html, chars };
    } else k = { html: g.innerHTML, chars: (g.textContent || "").length };
    kept.set(g, k);
  }
  return k;
}

function htmlOf(n) {
  if (isGroup(n)) return keptOf(n).html;
  if (n.nodeType === 1) return n.querySelector("." + GROUP_CLASS) ? n.cloneNode(false).outerHTML.replace(/(<\/[^>]+>)$/, htmlOfChildren(n) + "$1") : n.outerHTML;
  if (n.nodeType === 3) return escapeText(n.data);
  if (n.nodeType === 8) return "<!--" + n.data + "-->";
  return "";
}

function htmlOfChildren(parent) {
  let s = "";
  for (let n = parent.firstChild; n; n = n.nextSibling) s += htmlOf(n);
  return s;
}

/** The box's HTML without the groups: what the section holds. */
export function boxInnerHtml(box) {
  if (!catchUp(box)) return box.innerHTML;
  return htmlOfChildren(box);
}

/**
 * `boxInnerHtml` of a grouped box as the pieces it is joined from, in order
 * (each group's kept HTML, and the HTML of each block beside the groups), or
 * null for a box without groups (its HTML is one piece). Joined, the engine
 * keeps them as they are until the whole is read: a save that takes the
 * pieces one by one copies no text of megabytes in one go.
 */
export function boxHtmlPieces(box) {
  if (!catchUp(box)) return null;
  const out = [];
  const walk = (parent) => {
    for (let n = parent.firstChild; n; n = n.nextSibling) {
      if (isGroup(n) && n.querySelector("." + GROUP_CLASS)) walk(n);
      else out.push(htmlOf(n));
    }
  };
  walk(box);
  return out;
}

/**
 * Where a point of the box (`node`, `offset`) falls in its text: the length
 * of the text before it and of the whole, counted through the kept groups.
 */
export function textShareAt(box, node, offset) {
  const range = box.ownerDocument.createRange();
  if (!catchUp(box)) {
    range.selectNodeContents(box);
    range.setEnd(node, offset);
    return { before: range.toString().length, total: (box.textContent || "").length };
  }
  let before = 0;
  let total = 0;
  let inside = null;
  const charsOf = (n) => (isGroup(n) ? keptOf(n).chars : (n.textContent || "").length);
  for (let n = box.firstChild; n; n = n.nextSibling) {
    const chars = charsOf(n);
    if (!inside && (n === node || n.contains(node))) {
      inside = n;
      // down through the groups holding the point: only the block it is in is read
      let at = n;
      for (let down = true; down && at !== node && isGroup(at); ) {
        down = false;
        for (let c = at.firstChild; c; c = c.nextSibling) {
          if (c === node || c.contains(node)) {
            at = c;
            down = true;
            break;
          }
          before += charsOf(c);
        }
      }
      range.selectNodeContents(at);
      range.setEnd(node, offset);
      before += range.toString().length;
    } else if (!inside) before += chars;
    total += chars;
  }
  if (!inside) {
    range.selectNodeContents(box);
    range.setEnd(node, offset);
    before = range.toString().length;
  }
  return { before, total };
}
