// A long plain text pasted into a section box, put in by the page itself.
//
// The engine's own paste of many lines into a paragraph costs time that grows
// with the square of the lines (it merges and moves paragraphs one at a time):
// 1,650 lines held WebKitGTK for minutes, while the same paste into an empty
// editable element took a second. Here the lines become paragraphs made by
// the page: the blocks the selection touches are replaced by new ones (their
// text before and after the selection kept, as copies), and the box's blocks
// are put back in place, grouped when long (box-groups.js). A long text goes
// in over several turns of the page, so keys and clicks are answered
// meanwhile; any of them that would change the box, or the program about to
// end, has the rest put in at once first, and the paste is saved once, whole.
//
// The engine's undo history knows nothing of this, so the paste keeps its
// own step among the engine's, and undo and redo walk them in the same order
// both ways: Ctrl+Z right after it takes the whole paste back, and
// Shift+Ctrl+Z (or Ctrl+Y) puts it in again. The blocks the paste replaced
// are kept as they were (the paste touches copies only), so the engine's
// earlier steps still find their nodes once the paste is undone, and the
// paste's own blocks come back on redo, so the engine's later steps find
// theirs. Typing after the paste goes on the engine's history; once the
// engine's undo has brought the box back to just after the paste, Ctrl+Z
// undoes the paste; redo puts it in and then the typing, the engine's again.
// Steps undone below an undone paste are the engine's to redo before it.
import { boxBlocks, setBoxBlocks, setBoxBlocksInSteps, groupHtml, isGroup, boxInnerHtml, revealAt } from "./box-groups.js";
import { stripHtmlToText, pieceText, keepPlainText } from "../document/model.js";
import { sectionFactsInPieces } from "./chapters.js";
import { finishBeforeQuit } from "../../storage/pending-saves.js";

/** A plain text of more lines than this is pasted by the page; a shorter one by the engine. */
export const OWN_PASTE_LINES = 20;

const SPLITTABLE = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6"]);

/** A pasted line as the engine would show it: runs of spaces kept (every second one a no-break space), a space at either end kept, a tab as four spaces. */
const shownLine = (line) =>
  line
    .replace(/\t/g, "    ")
    .replace(/ {2,}/g, (run) => " \u00a0".repeat(run.length >> 1) + (run.length & 1 ? " " : ""))
    .replace(/^ /, "\u00a0")
    .replace(/ $/, "\u00a0");

/** The lines of a pasted plain text, each as the engine would show it. */
export function pastedLines(text) {
  return rawLines(text).map(shownLine);
}

const rawLines = (text) => String(text).replace(/\r\n?/g, "\n").split("\n");

/** Whether a pasted plain text is long enough for the page to put it in. */
export function pastesOwn(text) {
  let lines = 1;
  for (let at = text.indexOf("\n"); at >= 0 && lines <= OWN_PASTE_LINES; at = text.indexOf("\n", at + 1)) lines++;
  return lines > OWN_PASTE_LINES;
}

// Per box, its paste's step: `before` and `after` (the box's blocks either
// side of it), where the caret was and went, and `state`: "done" (the last
// change: Ctrl+Z undoes it), "under" (typing came after it: the engine's
// undo goes first, until the box holds `afterHtml` again), or "undone"
// (Shift+Ctrl+Z puts it in again once the engine has redone the `below`
// steps it undid after the paste's undo).
const steps = new WeakMap();

// Per box, the paste still going in: its `finish()` puts the rest in at once.
const going = new WeakMap();

// A paste goes in a slice at a time, the page answering between them: its
// paragraphs made, then put in a few groups a turn (the engine styles each
// paragraph that comes in before it answers again: the first turn puts in
// this many, the next as many as fit), then the section's HTML read for its
// save, each for about this long a turn.
const SLICE_MS = 30;
const FIRST_GROUPS = 5;

/** Where a boundary of the selection falls: in the block at `index` (`block`), or before the block at `index` (`block` null). */
function boundaryOf(box, blocks, node, offset) {
  if (node === box || isGroup(node)) {
    const next = node.childNodes[offset];
    if (!next) {
      // at the end of the box or of a group: before the block after the last one inside
      let last = node.lastChild;
      while (last && isGroup(last)) last = last.lastChild;
      return { index: last ? blocks.indexOf(last) + 1 : node === box ? blocks.length : -1, block: null };
    }
    let first = next;
    while (first && isGroup(first)) first = first.firstChild;
    return { index: first ? blocks.indexOf(first) : -1, block: null };
  }
  let block = node;
  while (block.parentNode && block.parentNode !== box && !isGroup(block.parentNode)) block = block.parentNode;
  if (!block.parentNode) return { index: -1, block: null };
  return { index: blocks.indexOf(block), block };
}

/** A copy of the part of `block` before (`fromStart`) or after the point, as a fragment. */
function partOf(block, node, offset, fromStart) {
  const r = block.ownerDocument.createRange();
  r.selectNodeContents(block);
  if (fromStart) r.setEnd(node, offset);
  else r.setStart(node, offset);
  return r.cloneContents();
}

/** Whether a fragment shows nothing: empty, or a lone line break. */
const showsNothing = (frag) => !frag.textContent && !frag.querySelector("img") && frag.querySelectorAll("br").length <= 1;

/**
 * Puts the plain `text` into the box at its selection, replacing what is
 * selected. Returns false, changing nothing, where the engine's paste is
 * left to do it: a short text, a selection outside the box or inside a list.
 *
 * A long text goes in over several turns of the page, which answers between
 * them: `done()` runs once it is all in, the caret after it. Whatever would
 * change the box meanwhile (a key, a click, the box left, the page's own
 * save of it) has `finishOwnPaste` put the rest in first, so it comes after
 * the paste, never inside it.
 */
export function pasteOwn(box, text, done = () => {}) {
  if (!pastesOwn(text)) return false;
  finishOwnPaste(box);
  const doc = box.ownerDocument;
  const sel = doc.getSelection();
  if (!sel || !sel.rangeCount) return false;
  const range = sel.getRangeAt(0);
  if (!box.contains(range.startContainer) || !box.contains(range.endContainer)) return false;
  const before = boxBlocks(box);
  const start = boundaryOf(box, before, range.startContainer, range.startOffset);
  const end = boundaryOf(box, before, range.endContainer, range.endOffset);
  if (start.index < 0 || end.index < 0) return false;
  for (const b of [start.block, end.block]) if (b && (b.nodeType !== 1 || !SPLITTABLE.has(b.tagName))) return false;

  // the first line goes on the text before the selection, in its block (a
  // heading stays a heading), and the last line before the text after it;
  // the lines between, and a first or last line with nothing beside it, are paragraphs
  const src = String(text).includes("\r") ? String(text).replace(/\r\n?/g, "\n") : String(text);
  const firstEnd = src.indexOf("\n");
  const lastStart = src.lastIndexOf("\n") + 1;
  const firstLine = src.slice(0, firstEnd);
  const lastLine = src.slice(lastStart);
  const head = start.block ? partOf(start.block, range.startContainer, range.startOffset, true) : null;
  const tail = end.block ? partOf(end.block, range.endContainer, range.endOffset, false) : null;
  const paragraph = (line) => {
    const p = doc.createElement("p");
    p.append(line ? shownLine(line) : doc.createElement("br"));
    return p;
  };
  let first = paragraph(firstLine);
  if (head && !showsNothing(head)) {
    first = start.block.cloneNode(false);
    first.append(head);
    if (firstLine) first.append(shownLine(firstLine));
  }
  const tailShows = tail && !showsNothing(tail);
  const last = tailShows ? end.block.cloneNode(false) : doc.createElement("p");
  if (lastLine) last.append(shownLine(lastLine));
  const caret = { node: last, offset: lastLine ? last.childNodes.length : 0 };
  if (tailShows) last.append(tail);
  for (const p of [first, last]) if (!p.firstChild) p.append(doc.createElement("br"));

  const upTo = end.block ? end.index + 1 : end.index;
  const was = { node: range.startContainer, offset: range.startOffset, endNode: range.endContainer, endOffset: range.endOffset };
  const made = [first];
  let from = firstEnd + 1; // where the next line between starts
  let after = null;
  let filling = null;
  // the section's plain text and findings, gathered a group at a time once it is all in, so its save reads no 3 MB at once
  let read = 0;
  const plain = [];
  const facts = sectionFactsInPieces();
  let perTurn = FIRST_GROUPS;
  let timer = null;

  // one turn's share (`all`: the rest); false once the paste is all in
  const work = (all) => {
    const until = performance.now() + SLICE_MS;
    const over = (k) => !all && (k & 63) === 0 && performance.now() > until;
    if (!after) {
      while (from < lastStart) {
        const next = src.indexOf("\n", from);
        made.push(paragraph(src.slice(from, next)));
        from = next + 1;
        if (over(made.length)) return true;
      }
      made.push(last);
      after = [...before.slice(0, start.index), ...made, ...before.slice(Math.max(upTo, start.index))];
      filling = setBoxBlocksInSteps(box, after);
    }
    const t = performance.now();
    if (filling.fill(all ? Infinity : perTurn)) {
      // styled now, while this turn lasts, not all together at the next frame
      void box.offsetHeight;
      // as many groups next turn as fit in one
      const ms = performance.now() - t;
      perTurn = Math.max(1, Math.min(4 * perTurn, Math.floor((perTurn * SLICE_MS) / Math.max(ms, 1))));
      return true;
    }
    // (not when the rest is wanted at once: the save reads the whole then)
    while (!all && read < filling.groups.length) {
      const html = groupHtml(filling.groups[read]);
      facts.add(html);
      // (the whole is parsed as a document, which drops white space only at its very start)
      plain.push(read++ ? pieceText(html) : stripHtmlToText(html));
      if (over(read * 64)) return true;
    }
    return false;
  };
  const finish = () => {
    clearTimeout(timer);
    going.delete(box);
    releaseQuit();
    const primed = !work(true) && read === filling.groups.length && read > 0;
    filling.done();
    if (primed) {
      const html = boxInnerHtml(box);
      keepPlainText(html, plain.join(""));
      facts.keep(html);
    }
    place(doc.getSelection(), caret.node, caret.offset);
    steps.set(box, { before, after, was, caret, state: "done", afterHtml: null, below: 0 });
    done();
  };
  const turn = () => {
    if (going.get(box) !== job) return;
    if (work(false)) timer = setTimeout(turn, 0);
    else finish();
  };
  const job = {
    finish,
    drop: () => {
      clearTimeout(timer);
      releaseQuit();
    },
  };
  going.set(box, job);
  // the program about to end puts the rest in at once, saved with everything else
  const releaseQuit = finishBeforeQuit(() => {
    if (going.get(box) === job) finish();
  });
  turn();
  return true;
}

/** Puts the rest of a paste still going into the box in at once (and saves it). */
export function finishOwnPaste(box) {
  const job = going.get(box);
  if (job) job.finish();
}

function place(sel, node, offset, endNode = node, endOffset = offset) {
  revealAt(endNode);
  try {
    sel.setBaseAndExtent(node, offset, endNode, endOffset);
  } catch {
    // the caret stays where it is
  }
}

/** Ctrl+Z: takes the paste back when it is the box's last change. Returns whether it did. */
export function undoOwnPaste(box) {
  const step = steps.get(box);
  if (!step || step.state !== "done") return false;
  // the box holds the paste's result, any typing after it undone by the
  // engine: these very blocks come back on redo, where the engine's redo of
  // that typing finds its nodes again
  step.after = boxBlocks(box);
  step.afterHtml = boxInnerHtml(box);
  setBoxBlocks(box, step.before);
  const { was } = step;
  if (was.node.isConnected && was.endNode.isConnected) place(box.ownerDocument.getSelection(), was.node, was.offset, was.endNode, was.endOffset);
  step.state = "undone";
  step.below = 0;
  return true;
}

/** Shift+Ctrl+Z: puts an undone paste in again when it is the next step to redo. Returns whether it did. */
export function redoOwnPaste(box) {
  const step = steps.get(box);
  if (!step || step.state !== "undone" || step.below > 0) return false;
  setBoxBlocks(box, step.after);
  if (step.caret.node.isConnected) place(box.ownerDocument.getSelection(), step.caret.node, step.caret.offset);
  step.state = "done";
  return true;
}

/** The box's HTML was set anew by the page: a paste step there is over. */
export function forgetOwnPaste(box) {
  const job = going.get(box);
  if (job) job.drop();
  going.delete(box);
  steps.delete(box);
}

/**
 * Follows the engine's changes to the box: an edit after the paste puts the
 * paste under it (and ends an undone paste's redo); the engine's undo that
 * brings the box back to just after the paste makes it the last change again.
 */
const followed = new WeakSet();
const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock"]);
export function followEngineEdits(box) {
  if (followed.has(box)) return;
  followed.add(box);
  // a paste still going in goes in whole before anything else can change the box (a modifier alone changes nothing)
  for (const type of ["keydown", "beforeinput", "compositionstart", "mousedown", "paste", "cut", "drop", "focusout"]) {
    const finish = (ev) => {
      if (type !== "keydown" || !MODIFIERS.has(ev.key)) finishOwnPaste(box);
    };
    box.addEventListener(type, finish, true);
  }
  box.addEventListener("beforeinput", (ev) => {
    const step = steps.get(box);
    if (!step) return;
    const undo = ev.inputType === "historyUndo";
    const redo = ev.inputType === "historyRedo";
    // the menu's Undo and Redo, which reach the engine without a key: the paste's own step is the page's
    if ((undo && step.state === "done") || (redo && step.state === "undone" && step.below === 0)) {
      ev.preventDefault();
      if (undo ? undoOwnPaste(box) : redoOwnPaste(box)) box.dispatchEvent(new Event("input", { bubbles: true }));
      return;
    }
    if (undo || redo) return;
    // a new change: nothing undone is redone any more (as the engine drops its own redo)
    if (step.state === "undone") steps.delete(box);
    else if (step.state === "done") {
      step.afterHtml = boxInnerHtml(box);
      step.state = "under";
    }
  });
  box.addEventListener("input", (ev) => {
    const step = steps.get(box);
    if (!step) return;
    const undo = ev.inputType === "historyUndo";
    const redo = ev.inputType === "historyRedo";
    if (step.state === "under" && undo && boxInnerHtml(box) === step.afterHtml) step.state = "done";
    // the engine redid typing that came after the paste: the paste is under it again
    else if (step.state === "done" && redo) step.state = "under";
    // the engine undid (or redid) a step from before the paste, which is undone
    else if (step.state === "undone" && undo) step.below++;
    else if (step.state === "undone" && redo && step.below > 0) step.below--;
  });
}

/** Whether a key is Undo or Redo: "undo", "redo" or null. */
export function historyKey(ev) {
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey) return null;
  const k = ev.key;
  if ((k === "z" || k === "Z") && !ev.shiftKey) return "undo";
  if (((k === "z" || k === "Z") && ev.shiftKey) || ((k === "y" || k === "Y") && !ev.shiftKey)) return "redo";
  return null;
}
