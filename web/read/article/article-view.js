// The reading column's scroller: the shown paragraphs, the continue button
// or the end note, and the box of actions over a selection. The paragraphs
// are memoised (article-text.js); the lists each one gets keep their identity
// while their content is unchanged, so a reveal, a new note or a find step
// redraws only the paragraphs it touches. A long article is drawn near the
// reader first and the rest a chunk at a time (article-chunks.js). Each drawn
// chunk is a `.rd-chunk` block in the article (a paragraph's parent is its
// chunk, not the article; offsets are still measured from the scroller).
import { e, useRef, useMemo, memo, Fragment } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { ArticleParagraph } from "./article-text.js";
import { CHUNK, useChunkPlan, estimatedHeight } from "./article-chunks.js";
import { useLang } from "../../foundation/lang-view.js";

const NONE = [];

function sameList(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Per-paragraph lists of `items` (by `paraOf`), reusing last time's list of a
// paragraph when it holds the same items.
function useByPara(items, paraOf) {
  const prev = useRef(new Map());
  return useMemo(() => {
    const next = new Map();
    for (const it of items || NONE) {
      const i = paraOf(it);
      let list = next.get(i);
      if (!list) next.set(i, (list = []));
      list.push(it);
    }
    for (const [i, list] of next) if (sameList(prev.current.get(i), list)) next.set(i, prev.current.get(i));
    prev.current = next;
    return next;
  }, [items]); // eslint-disable-line react-hooks/exhaustive-deps
}

// The reader's own notes decide the looked-up words; AI notes arriving do not
// redraw every paragraph.
function useSeenNotes(annotations) {
  const prev = useRef(NONE);
  return useMemo(() => {
    const mine = (annotations || NONE).filter((a) => a && a.role !== "ai");
    if (sameList(prev.current.__mine, mine)) return prev.current;
    const list = annotations || NONE;
    const kept = list.slice();
    kept.__mine = mine;
    prev.current = kept;
    return kept;
  }, [annotations]);
}

// Paragraphs are drawn in chunks of CHUNK: a reveal, a find step or a new
// note redraws the chunks it touches, not a list of thousands.

const inRange = (i, from, to) => i >= from && i < to;

/**
 * One chunk of shown paragraphs [from, to). Its props keep their identity
 * while nothing in the chunk changes; `slotsKey` is what the view's slots
 * draw from (an extension changes it when its paragraph pieces change).
 */
const ArticleChunk = memo(function ArticleChunk(p) {
  useLang(); // redrawn on a language switch
  const { from, to, paras, styles, notesByPara, hitsByPara, seenNotes, currentHit, activeId, flashId, freshIds, rc, slots } = p;
  const out = [];
  for (let i = from; i < to; i++) {
    const instead = slots.paraInstead ? slots.paraInstead(i) : null;
    if (instead) {
      out.push(e(Fragment, { key: "f" + i }, instead)); // drawn in the paragraph's place (a folded one)
      continue;
    }
    const above = slots.paraAbove ? slots.paraAbove(i) : null;
    if (above === false) continue;
    if (above) out.push(e("div", { key: "a" + i, className: "rd-para-above" }, above));
    const notes = notesByPara.get(i) || NONE;
    const fresh = freshIds.length ? freshIds.filter((id) => notes.some((a) => a.id === id)) : NONE;
    out.push(
      e(ArticleParagraph, {
        key: "p" + i,
        index: i,
        text: paras[i],
        style: styles[i] || "",
        extraClass: slots.paraClass ? slots.paraClass(i) : "",
        notes,
        seenNotes,
        hits: hitsByPara.get(i) || null,
        current: currentHit && currentHit.para === i ? currentHit : null,
        activeId: activeId && notes.some((a) => a.id === activeId) ? activeId : null,
        flashId: flashId && notes.some((a) => a.id === flashId) ? flashId : null,
        freshIds: fresh.length ? fresh.join(" ") : "",
        register: rc.registerPara,
        onNote: rc.focusAnnotationFromText,
      }),
    );
    const below = slots.paraBelow ? slots.paraBelow(i) : null;
    if (below) out.push(e("div", { key: "b" + i, className: "rd-para-below" }, below));
  }
  // A block of its own, with no box of its own (margins collapse through it,
  // offsets stay the scroller's): the engine then lays out a reveal or a
  // change over one chunk's paragraphs, not over every paragraph of the article.
  return e("div", { className: "rd-chunk" }, out);
});

// What of a per-paragraph map concerns paragraphs [from, to): the map itself
// when any of them has an entry, else one empty map (so the chunk stays put).
const EMPTY = new Map();
function sliceKey(map, from, to) {
  for (const i of map.keys()) if (inRange(i, from, to)) return map;
  return EMPTY;
}

export function ArticleView(p) {
  const { session, revealedCount, hits, currentHit, activeId, flashId, freshIds, selAction, rc, slots } = p;
  const paras = session.paras;
  const styles = session.paraStyles || NONE;
  const notesByPara = useByPara(session.annotations, (a) => a.paraIndex);
  const hitsByPara = useByPara(hits, (h) => h.para);
  const seenNotes = useSeenNotes(session.annotations);
  const shown = Math.min(revealedCount, paras.length);
  const paraOf = (id) => {
    const a = id && (session.annotations || NONE).find((x) => x.id === id);
    return a ? a.paraIndex : -1;
  };
  const activePara = paraOf(activeId);
  const flashPara = paraOf(flashId);
  const freshParas = freshIds.map(paraOf);
  const wanted = [currentHit ? currentHit.para : -1, activePara, flashPara, ...freshParas];
  for (const r of rc.drawRequests || NONE) if (r.id === session.id) wanted.push(r.para);
  const plan = useChunkPlan({ session, shown, wanted, rc });

  const children = [];
  for (let from = 0; from < shown; from += CHUNK) {
    const to = Math.min(from + CHUNK, shown);
    if (!plan.drawn.has(from)) {
      // stands in for the chunk until it is drawn, at about its height
      children.push(
        e("div", {
          key: "ph" + from,
          className: "rd-chunk-ph",
          "data-chunk": from,
          "aria-hidden": "true",
          style: { height: estimatedHeight(paras, from, to, plan.metrics) + "px" },
        }),
      );
      continue;
    }
    const fresh = freshIds.filter((_, k) => inRange(freshParas[k], from, to));
    children.push(
      e(ArticleChunk, {
        key: "c" + from,
        from,
        to,
        paras,
        styles,
        notesByPara: sliceKey(notesByPara, from, to),
        hitsByPara: sliceKey(hitsByPara, from, to),
        seenNotes,
        currentHit: currentHit && inRange(currentHit.para, from, to) ? currentHit : null,
        activeId: inRange(activePara, from, to) ? activeId : null,
        flashId: inRange(flashPara, from, to) ? flashId : null,
        freshIds: fresh.length ? fresh : NONE,
        rc,
        slots,
        slotsKey: rc.slotsKey,
      }),
    );
  }

  return e(
    "div",
    {
      className: "rd-scroller" + (plan.filling ? " rd-filling" : ""),
      ref: rc.scrollerRef,
      onScroll: rc.handleArticleScroll,
      onMouseUp: rc.handleArticleMouseUp,
      onMouseDown: (ev) => {
        if (!(ev.target.closest && ev.target.closest(".rd-sel-actions"))) rc.hideSelection();
      },
    },
    slots.scrollerTop ? slots.scrollerTop() : null,
    e(
      "article",
      { className: "rd-article" },
      slots.articleTop ? slots.articleTop() : null,
      children,
      slots.articleEnd ? slots.articleEnd() : null,
      shown < paras.length
        ? e("button", { type: "button", className: "rd-continue", onClick: rc.revealNext }, L("Continue reading ↓", "继续往下读 ↓"))
        : e("p", { className: "rd-end" }, L("End of article.", "全文完。")),
    ),
    selAction ? e(SelectionBox, { sel: selAction, rc, slots }) : null,
  );
}

function SelectionBox({ sel, rc, slots }) {
  const btn = (cls, label, onClick) => e("button", { type: "button", className: "rd-sel-btn " + cls, onClick }, label);
  return e(
    "div",
    {
      className: "rd-sel-actions",
      style: { top: sel.top + "px", left: sel.left + "px" },
      // keeps the selection while a button is pressed
      onMouseDown: (ev) => ev.preventDefault(),
    },
    btn("rd-sel-annotate", L("＋ Annotate", "＋ 注释"), rc.startDraftFromSelection),
    btn("rd-sel-ask", L("Ask AI", "问 AI"), () => rc.askAboutSelection(sel)),
    slots.openTermDraft ? btn("rd-sel-term", L("Keep term", "记术语"), () => rc.keepTermFromSelection(sel)) : null,
    slots.selectionActions ? slots.selectionActions(sel) : null,
  );
}
