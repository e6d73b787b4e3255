// The find control in the Write header: the field, its count and steps, the
// matches painted as named highlights ("pm-find" for those near the view,
// through find-paint.js, and "pm-find-current") where the engine has them,
// and Cmd or Ctrl+F anywhere in Write mode.
import { e, useState, useRef, useEffect, useLayoutEffect, useCallback } from "../../foundation/react.js";
import { L, KEY, KEY_RETURN, KEY_SHIFT_RETURN } from "../../foundation/lang.js";
import { SearchIcon } from "../../foundation/icons.js";
import { collectFindRanges } from "./find-model.js";
import { openDialogCount } from "../../foundation/dialog.js";
import { canPaintHighlights, clearHighlight, setHighlight, paintRange } from "../../foundation/highlights.js";
import { createFindPaint } from "./find-paint.js";

/**
 * A live range over the stretch of `mark` (a fixed copy), for the current
 * hit alone: the engine keeps every live range in step with each change of
 * the page, so the hits are kept as fixed copies and only the current one is
 * made live, to be painted and measured.
 */
function liveRange(mark) {
  if (typeof StaticRange !== "function" || !(mark instanceof StaticRange)) return mark;
  const r = mark.startContainer.ownerDocument.createRange();
  r.setStart(mark.startContainer, mark.startOffset);
  r.setEnd(mark.endContainer, mark.endOffset);
  return r;
}

/** Whether two ranges cover the same stretch of the same text nodes. */
function sameSpan(a, b) {
  return a.startContainer === b.startContainer && a.startOffset === b.startOffset && a.endContainer === b.endContainer && a.endOffset === b.endOffset;
}

/**
 * What find keeps while Write mode is mounted: the query, the current match,
 * whether the field is unfolded and a pending scroll. It lives in the Write
 * screen, not in the control, so that it survives the template picker and a
 * document closed under it ("New document", deleting the open one).
 */
export function useFindState() {
  const [findQuery, setFindQuery] = useState("");
  const [findIndex, setFindIndex] = useState(0);
  const [findOpen, setFindOpen] = useState(false);
  const scrollAsked = useRef(false);
  return { findQuery, setFindQuery, findIndex, setFindIndex, findOpen, setFindOpen, scrollAsked };
}

/**
 * `find`: the state of `useFindState`; `doc`: the open document (a change
 * recounts); `getBoxes()`: its section boxes in order; `apiRef.current` is
 * given { startFind, gotoFind }.
 */
export function FindBar({ find, doc, getBoxes, apiRef = null }) {
  const { findQuery, setFindQuery, findIndex, setFindIndex, findOpen, setFindOpen, scrollAsked } = find;
  const [findTotal, setFindTotal] = useState(0);
  const rangesRef = useRef([]);
  const inputRef = useRef(null);

  const startFind = useCallback((q) => {
    setFindQuery(q);
    setFindIndex(0);
    scrollAsked.current = true;
  }, []);
  const gotoFind = useCallback((delta) => {
    const n = rangesRef.current.length;
    if (!n) return;
    setFindIndex((i) => (Math.min(i, n - 1) + delta + n) % n);
    scrollAsked.current = true;
  }, []);

  if (apiRef) apiRef.current = { startFind, gotoFind };

  // Where the focus and the caret were when the field was entered, for
  // Escape to give them back: the field folds away, and a focus left on
  // nothing took every key typed after it.
  const cameFrom = useRef(null);
  const noteWhereFrom = () => {
    const at = document.activeElement;
    if (!at || at === document.body || at === inputRef.current) return;
    const sel = document.getSelection();
    const range = sel && sel.rangeCount && at.contains(sel.anchorNode) ? sel.getRangeAt(0).cloneRange() : null;
    cameFrom.current = { at, range };
  };
  const goBack = () => {
    const from = cameFrom.current;
    cameFrom.current = null;
    if (!from || !from.at.isConnected) return false;
    from.at.focus({ preventScroll: true });
    const { range } = from;
    if (range && from.at.contains(range.startContainer) && from.at.contains(range.endContainer)) {
      const sel = document.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    }
    return document.activeElement === from.at;
  };

  // Per section box: the section text its matches were collected from, and
  // the matches. A keystroke changes one section: only its box is searched
  // again and only its matches change in the painted highlight.
  const perBox = useRef({ needle: "", boxes: new Map() });
  const paintRef = useRef(null);
  if (!paintRef.current) paintRef.current = createFindPaint("pm-find");
  const clearPaint = () => {
    paintRef.current.clear();
    clearHighlight("pm-find-current");
  };

  useEffect(() => {
    const needle = doc ? findQuery.trim() : "";
    const memo = perBox.current;
    const fresh = memo.needle !== needle;
    if (fresh) memo.boxes = new Map();
    memo.needle = needle;
    const texts = new Map(doc ? doc.sections.map((sec) => [sec.id, sec.text]) : []);
    const next = new Map();
    // `marks`: the fixed copies of a box's matches, which the highlight paints
    // and `ranges` lists in document order
    const ranges = [];
    const marks = new Map();
    for (const box of needle ? getBoxes() : []) {
      const wrap = box.closest("[data-section]");
      const text = wrap ? texts.get(wrap.dataset.section) : undefined;
      let hit = memo.boxes.get(box);
      if (!hit || text === undefined || hit.text !== text) {
        const found = collectFindRanges(needle, [box]);
        // a match the edit left where it was keeps its painted copy: taking
        // a range out of a highlight costs WebKit a repaint of its own
        const before = hit ? hit.marks.slice() : [];
        const boxMarks = found.map((r) => {
          const at = before.findIndex((m) => m && sameSpan(m, r));
          if (at < 0) return paintRange(r);
          const kept = before[at];
          before[at] = null;
          return kept;
        });
        hit = { text, marks: boxMarks };
      }
      next.set(box, hit);
      for (const m of hit.marks) ranges.push(m);
      marks.set(box, hit.marks);
    }
    memo.boxes = next;
    rangesRef.current = ranges;
    setFindTotal(ranges.length);
    const cur = ranges.length ? Math.min(findIndex, ranges.length - 1) : 0;
    if (cur !== findIndex) setFindIndex(cur);
    const current = ranges.length ? liveRange(ranges[cur]) : null;
    if (!current || !canPaintHighlights()) clearPaint();
    else {
      paintRef.current.update(marks, fresh);
      setHighlight("pm-find-current", [current]);
    }
    if (scrollAsked.current && current) {
      scrollAsked.current = false;
      const rect = current.getBoundingClientRect();
      if (rect.top < 140 || window.innerHeight - rect.bottom < 90) {
        window.scrollBy({ top: rect.top - window.innerHeight / 2, behavior: "smooth" });
      }
    }
  }, [findQuery, findIndex, doc]);

  useEffect(() => clearPaint, []);

  // The field takes the focus in the same turn as the key or click that
  // unfolds it: a key typed right after Ctrl+F, before the next frame, goes
  // into the field, never into the section it was pressed in.
  const focusAsked = useRef(false);
  const focusField = () => {
    const field = inputRef.current;
    if (!field) {
      focusAsked.current = true;
      return;
    }
    focusAsked.current = false;
    field.focus();
    field.select();
  };
  useLayoutEffect(() => {
    if (focusAsked.current && inputRef.current) focusField();
  });

  useEffect(() => {
    const onKey = (ev) => {
      if ((ev.metaKey || ev.ctrlKey) && (ev.key === "f" || ev.key === "F")) {
        // a dialog over the document keeps the focus: no find bar behind it
        if (openDialogCount() > 0) return;
        ev.preventDefault();
        noteWhereFrom();
        setFindOpen(true);
        focusField();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const hover = L("Find in this document (" + KEY + "F)", "在这篇里查找（" + KEY + "F）");
  if (!findOpen && !findQuery.trim()) {
    return e(
      "button",
      {
        type: "button",
        className: "pm-icon-btn wr-find-btn",
        title: hover,
        "aria-label": L("Find in this document", "在这篇里查找"),
        onMouseDown: noteWhereFrom,
        onClick: () => {
          setFindOpen(true);
          focusField();
        },
      },
      e(SearchIcon, { size: 16 }),
    );
  }
  const has = findTotal > 0;
  const shown = has ? Math.min(findIndex, findTotal - 1) + 1 + " / " + findTotal : L("none", "没找到");
  return e(
    "div",
    { className: "wr-find" },
    e("input", {
      ref: inputRef,
      type: "search",
      className: "wr-find-field",
      style: { width: 190 },
      placeholder: hover,
      "aria-label": L("Find in this document", "在这篇里查找"),
      value: findQuery,
      onChange: (ev) => startFind(ev.target.value),
      onMouseDown: noteWhereFrom,
      onKeyDown: (ev) => {
        if (ev.key === "Enter") {
          if (ev.nativeEvent.isComposing || ev.keyCode === 229) return;
          ev.preventDefault();
          gotoFind(ev.shiftKey ? -1 : 1);
        } else if (ev.key === "Escape") {
          ev.preventDefault();
          ev.stopPropagation();
          startFind("");
          setFindOpen(false);
          // back to the section and the caret the find was opened from
          if (!goBack()) ev.currentTarget.blur();
        }
      },
      onBlur: () => {
        if (!findQuery.trim()) setFindOpen(false);
      },
    }),
    findQuery.trim()
      ? [
          e("span", { key: "n", className: "wr-find-count", role: "status" }, shown),
          e("button", { key: "p", type: "button", className: "pm-icon-btn wr-find-prev", disabled: !has, title: L("Previous (" + KEY_SHIFT_RETURN + ")", "上一个（" + KEY_SHIFT_RETURN + "）"), "aria-label": L("Previous", "上一个"), onMouseDown: (ev) => ev.preventDefault(), onClick: () => gotoFind(-1) }, "↑"),
          e("button", { key: "x", type: "button", className: "pm-icon-btn wr-find-next", disabled: !has, title: L("Next (" + KEY_RETURN + ")", "下一个（" + KEY_RETURN + "）"), "aria-label": L("Next", "下一个"), onMouseDown: (ev) => ev.preventDefault(), onClick: () => gotoFind(1) }, "↓"),
        ]
      : null,
  );
}
