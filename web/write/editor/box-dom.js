// Small helpers for the section boxes, which the web engine edits directly:
// keeping every top-level line inside a block, telling an empty box, and
// placing the caret. They touch only the box they are given.
import { boxInnerHtml, boxHtmlPieces, isGroup } from "./box-groups.js";

const BLOCK_TAGS = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL", "BLOCKQUOTE", "TABLE", "PRE", "HR"]);
const isBlock = (n) => n.nodeType === 1 && BLOCK_TAGS.has(n.tagName);
const isStray = (n) => (n.nodeType === 3 && n.data.trim() !== "") || (n.nodeType === 1 && !BLOCK_TAGS.has(n.tagName));

/** The HTML an empty box is given when it takes the focus, so the first line starts inside a block. */
export const EMPTY_LINE = "<p><br></p>";

/** Whether the box shows nothing: empty, a lone line break, or one empty paragraph or heading line. */
export function boxLooksEmpty(box) {
  let kids = box.childNodes;
  // a long box emptied (all selected and deleted) keeps a group around its last line
  while (kids.length === 1 && isGroup(kids[0])) kids = kids[0].childNodes;
  if (kids.length === 0) return true;
  if (kids.length > 1) return false;
  const only = kids[0];
  if (only.nodeType === 3) return only.data === "";
  if (only.nodeName === "BR") return true;
  if (only.nodeName !== "P" && only.nodeName !== "H3" && only.nodeName !== "DIV") return false;
  const inner = only.childNodes;
  return inner.length === 0 || (inner.length === 1 && inner[0].nodeName === "BR");
}

/** The HTML to save for a box: "" when it looks empty. */
export function boxHtml(box) {
  return boxLooksEmpty(box) ? "" : boxInnerHtml(box);
}

/**
 * `boxHtml` with the pieces a long box's HTML is joined from: { html, pieces }
 * (`pieces` null where the HTML is one piece).
 */
export function boxHtmlWithPieces(box) {
  if (boxLooksEmpty(box)) return { html: "", pieces: null };
  const pieces = boxHtmlPieces(box);
  if (!pieces) return { html: boxInnerHtml(box), pieces: null };
  let html = "";
  for (const p of pieces) html += p;
  return { html, pieces };
}

/**
 * Wraps every run of top-level text and inline elements in a P (the engine
 * leaves a first line typed into an empty box bare), keeping the caret where
 * it was. Returns whether anything moved. `box` may also be one of a long
 * box's groups, whose children are the box's blocks too.
 */
export function wrapStrayRuns(box) {
  let stray = false;
  for (const n of box.childNodes) {
    if (isStray(n)) {
      stray = true;
      break;
    }
  }
  if (!stray) return false;
  const doc = box.ownerDocument;
  const sel = doc.getSelection ? doc.getSelection() : null;
  const keep =
    sel && sel.rangeCount && box.contains(sel.anchorNode)
      ? { an: sel.anchorNode, ao: sel.anchorOffset, fn: sel.focusNode, fo: sel.focusOffset }
      : null;
  let p = null;
  for (const n of [...box.childNodes]) {
    if (isBlock(n)) {
      p = null;
      continue;
    }
    if (!p) {
      if (n.nodeType === 3 && !n.data.trim()) continue;
      p = doc.createElement("p");
      box.insertBefore(p, n);
    }
    p.appendChild(n);
  }
  if (keep && keep.an.isConnected && keep.fn.isConnected) {
    try {
      sel.setBaseAndExtent(keep.an, keep.ao, keep.fn, keep.fo);
    } catch {
      // the caret stays where the engine put it
    }
  }
  return true;
}

/** Puts the caret at the end of the box (a failure is ignored). */
export function caretToEnd(box) {
  try {
    const doc = box.ownerDocument;
    const range = doc.createRange();
    range.selectNodeContents(box);
    range.collapse(false);
    const sel = doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  } catch {
    // the caret stays where it was
  }
}

/** Puts the caret at the start of the box's first child. */
export function caretToStart(box) {
  try {
    const doc = box.ownerDocument;
    const range = doc.createRange();
    range.setStart(box.firstChild || box, 0);
    range.collapse(true);
    const sel = doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  } catch {
    // the caret stays where it was
  }
}

/** A text as a CSS string, for a placeholder drawn from a style variable. */
export function cssString(text) {
  return '"' + String(text).replace(/\\/g, "\\\\").replace(/"/g, '\\"').replace(/\n/g, "\\A ") + '"';
}
