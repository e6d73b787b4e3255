// One paragraph of the article as drawn: its note highlights, find hits,
// page marks and looked-up words, all wrapping the paragraph's own text and
// nothing else, so an offset measured in the element is an offset in the
// text. Text is always drawn as text. A paragraph redraws only when what it
// shows changes.
import { e, memo, useMemo } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { buildParaSegments, paraMarkRanges, splitRunByRanges } from "./marks.js";
import { annotationKindOf } from "../notes/anchoring.js";
import { useLang } from "../../foundation/lang-view.js";
import { paraLang } from "./para-lang.js";

/**
 * The offset of a DOM position inside a paragraph element: the length of the
 * text from the element's start to it; -1 when it cannot be measured.
 */
export function offsetWithinPara(paraEl, node, offset) {
  try {
    if (!paraEl || !node || !paraEl.contains(node)) return -1;
    const range = paraEl.ownerDocument.createRange();
    range.setStart(paraEl, 0);
    range.setEnd(node, offset);
    return range.toString().length;
  } catch {
    return -1;
  }
}

/** A run of text (at `absStart` of the paragraph) with its page marks and looked-up words. */
export function withPageMarks(str, absStart, ranges, key, onSeen) {
  if (!ranges || !ranges.length) return str;
  const pieces = splitRunByRanges(str, absStart, ranges);
  if (pieces.length === 1 && !pieces[0].range) return str;
  return pieces.map((p, i) => {
    const r = p.range;
    if (!r) return p.text;
    const k = key + "m" + i;
    if (r.kind === "gap") return e("span", { key: k, className: "rd-page-gap" }, p.text);
    if (r.kind === "page") {
      return e(
        "span",
        { key: k, className: "rd-page", title: L("Page " + r.page + " of the printed report starts here", "印刷版第 " + r.page + " 页从这里开始") },
        p.text,
      );
    }
    const a = r.ann;
    return e(
      "span",
      {
        key: k,
        className: "rd-seen",
        title: L("You looked this up: " + a.quote + " — " + a.note, "你查过：" + a.quote + " — " + a.note),
        onClick: (ev) => {
          const sel = window.getSelection();
          if (sel && !sel.isCollapsed && sel.toString().trim()) return;
          ev.stopPropagation();
          if (onSeen) onSeen(a.id);
        },
      },
      p.text,
    );
  });
}

/** A run with the find hits that fall inside it marked; the rest through `withPageMarks`. */
export function withFindHits(text, offset, hits, current, marks, key, onSeen) {
  const end = offset + text.length;
  const inside = hits ? hits.filter((h) => h.start < end && h.end > offset) : [];
  if (!inside.length) return withPageMarks(text, offset, marks, key, onSeen);
  const out = [];
  let at = offset;
  inside.forEach((h, i) => {
    const s = Math.max(h.start, offset);
    const t = Math.min(h.end, end);
    if (s > at) out.push(withPageMarks(text.slice(at - offset, s - offset), at, marks, key + "a" + i, onSeen));
    const isCurrent = !!current && current.start === h.start && current.end === h.end;
    out.push(
      e(
        "mark",
        { key: key + "h" + i, className: "rd-find-hit" + (isCurrent ? " current" : ""), "data-find-current": isCurrent ? "1" : undefined },
        withPageMarks(text.slice(s - offset, t - offset), s, marks, key + "i" + i, onSeen),
      ),
    );
    at = t;
  });
  if (at < end) out.push(withPageMarks(text.slice(at - offset), at, marks, key + "z", onSeen));
  return out;
}

/**
 * One shown paragraph. Props: `index`, `text`, `style`, `extraClass`,
 * `notes` (this paragraph's notes), `seenNotes` (the list the looked-up words
 * come from), `hits` and `current` (find), `activeId`, `flashId`, `freshIds`,
 * `register(index, element)`, `onNote(id)`.
 */
export const ArticleParagraph = memo(function ArticleParagraph(p) {
  useLang(); // redrawn on a language switch
  const { index, text, notes, hits, current, activeId, flashId, freshIds, onNote } = p;
  const marks = paraMarkRanges(text, index, p.seenNotes);
  const segments = buildParaSegments(text, notes);
  const lang = useMemo(() => paraLang(text), [text]);
  const body = segments.map((seg, k) => {
    const run = withFindHits(text.slice(seg.start, seg.end), seg.start, hits, current, marks, "s" + k, onNote);
    const a = seg.ann;
    if (!a) return Array.isArray(run) ? e("span", { key: "s" + k, className: "rd-run" }, run) : run;
    const cls =
      "rd-mark rd-mark-" +
      annotationKindOf(a.kind) +
      (a.id === activeId ? " active" : "") +
      (a.id === flashId ? " flash" : "") +
      (freshIds && freshIds.split(" ").includes(a.id) ? " fresh" : "");
    return e(
      "mark",
      {
        key: "s" + k + ":" + a.id,
        className: cls,
        "data-ann": a.id,
        title: a.note,
        onClick: (ev) => {
          const sel = window.getSelection();
          if (sel && !sel.isCollapsed && sel.toString().trim()) return;
          ev.stopPropagation();
          onNote(a.id);
        },
      },
      run,
    );
  });
  return e(
    "div",
    {
      ref: (el) => p.register(index, el),
      className: "rd-para" + (p.style ? " st-" + p.style : "") + (p.extraClass ? " " + p.extraClass : ""),
      "data-para-index": index,
      lang: lang || undefined,
    },
    body,
  );
});
