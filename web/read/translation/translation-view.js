// What bilingual reading draws: the block under a paragraph, the switch in
// the top bar, and the one floating "Translate" button, which is moved and
// relabelled by hand as the pointer goes over the article (never by a redraw
// of the article, so a long text stays quick). Translations are AI text and
// are drawn as text only.
import { e, memo, useRef, useEffect } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { useLang } from "../../foundation/lang-view.js";

/**
 * The block after paragraph `index`: `sentences` (the stored list, or null),
 * `aligned`, `state` ("pending", "failed" or ""), `joiner`, `heading`, and
 * the translation context `tr` (stable), for the pair and the retry; `lang`,
 * the language the sentences are in ("" when not known).
 */
export const TranslationBlock = memo(function TranslationBlock({ index, sentences, aligned, state, joiner, heading, lang, tr }) {
  useLang(); // redrawn on a language switch
  const cls = "rd-tr" + (heading ? " heading" : "");
  if (sentences) {
    const body = aligned
      ? sentences.flatMap((text, k) => {
          const span = e(
            "span",
            {
              key: "s" + k,
              className: "rd-tr-s",
              "data-k": k,
              onMouseEnter: () => tr.showPair(index, k),
              onMouseLeave: () => tr.clearPair(),
            },
            text,
          );
          return k < sentences.length - 1 && joiner ? [span, joiner] : [span];
        })
      : sentences.join(joiner);
    return e("div", { className: cls, "data-tr-index": index, lang: lang || undefined }, body);
  }
  if (state === "pending") return e("div", { className: cls + " pending", "data-tr-index": index }, L("Translating…", "翻译中…"));
  if (state === "failed") {
    return e(
      "div",
      { className: cls + " failed", "data-tr-index": index },
      L("This paragraph didn’t translate. ", "这段没翻译成功。"),
      e("button", { type: "button", className: "pm-link-btn rd-tr-retry", onClick: () => tr.retryTranslation(index) }, L("Retry", "重试")),
    );
  }
  return null;
});

/** The "Translation" switch, with its spinner while on and translating, and its hint without a key. */
export function TranslationToggle({ on, spinning, needsKey, onClick }) {
  return e(
    "span",
    { className: "rd-switch-wrap" },
    on && needsKey ? e("span", { className: "rd-switch-hint" }, L("Needs an API key in Settings", "需要先在「设置」里填 API key")) : null,
    e(
      "button",
      {
        type: "button",
        className: "rd-switch rd-tr-toggle" + (on ? " on" : ""),
        "aria-pressed": on,
        title: L("Show a translation under each paragraph", "在每段原文下面显示翻译"),
        onClick,
      },
      e("span", { className: "rd-switch-track" }, e("span", { className: "rd-switch-knob" })),
      L("Translation", "对照翻译"),
      on && spinning ? e("span", { className: "rd-tr-spin", "aria-hidden": "true" }) : null,
    ),
  );
}

/**
 * The floating per-paragraph button and the pointer's work over the article:
 * placing the button by the paragraph under the pointer, and lighting the
 * sentence pair under it. Drawn once inside the scroll area.
 */
export const FloatingTranslateButton = memo(function FloatingTranslateButton({ rc }) {
  useLang(); // redrawn on a language switch
  const ref = useRef(null);
  useEffect(() => {
    const btn = ref.current;
    const scroller = btn && btn.parentElement;
    if (!scroller) return undefined;
    const tr = rc.translation;
    let forPara = -1;
    btn.style.display = "none";

    // Only what changed is written, and the button moves by a transform, so
    // a mouse-over never makes the page lay out the long article again.
    let shown = false;
    let text = "";
    let at = "";
    const widths = new Map();
    const show = (yes) => {
      if (shown !== yes) btn.style.display = yes ? "" : "none";
      shown = yes;
    };
    const hide = () => {
      show(false);
      forPara = -1;
    };
    const label = () => {
      const s = rc.sessionRef.current;
      if (!s || forPara < 0 || (s.translation && s.translation.on) || !tr.translateTargetFor(s)) return hide();
      const open = !!(s.translation && s.translation.open && s.translation.open[forPara]);
      const next = open ? L("Hide", "收起") : L("Translate", "译");
      if (next !== text) {
        text = next;
        btn.textContent = next;
        btn.title = open ? L("Hide this paragraph’s translation", "收起这段的翻译") : L("Translate this paragraph", "翻译这一段");
        btn.className = "rd-tr-float" + (open ? " on" : "");
      }
      return true;
    };
    const place = (paraEl) => {
      const top = paraEl.offsetTop;
      const right = paraEl.offsetLeft + paraEl.offsetWidth + 10;
      const area = scroller.clientWidth;
      forPara = Number(paraEl.dataset.paraIndex);
      if (!label()) return;
      show(true);
      let width = widths.get(text);
      if (width === undefined) widths.set(text, (width = btn.offsetWidth));
      const left = Math.max(0, Math.min(right, area - width - 6));
      const where = "translate(" + left + "px, " + top + "px)";
      if (where !== at) btn.style.transform = at = where;
    };
    const onOver = (ev) => {
      const t = ev.target;
      if (!t.closest || t === btn) return;
      const para = t.closest(".rd-para[data-para-index]");
      if (para) place(para);
    };
    const onMove = (ev) => {
      const para = ev.target.closest && ev.target.closest(".rd-para.has-tr[data-para-index]");
      if (!para) return;
      const i = Number(para.dataset.paraIndex);
      if (tr.alignedShown(i)) tr.pairFromPoint(i, ev);
    };
    const onOut = (ev) => {
      const para = ev.target.closest && ev.target.closest(".rd-para.has-tr[data-para-index]");
      if (!para || (ev.relatedTarget && para.contains(ev.relatedTarget))) return;
      tr.clearPair();
    };
    scroller.addEventListener("mouseover", onOver);
    scroller.addEventListener("mousemove", onMove);
    scroller.addEventListener("mouseout", onOut);
    scroller.addEventListener("mouseleave", hide);
    const stop = tr.onButtonChange(label);
    btn.onclick = () => {
      if (forPara >= 0) tr.toggleParaTranslation(forPara);
    };
    return () => {
      scroller.removeEventListener("mouseover", onOver);
      scroller.removeEventListener("mousemove", onMove);
      scroller.removeEventListener("mouseout", onOut);
      scroller.removeEventListener("mouseleave", hide);
      stop();
    };
  }, [rc]);
  // Pressing it keeps the focus and the text selection where they are.
  return e("button", { ref, type: "button", className: "rd-tr-float", onMouseDown: (ev) => ev.preventDefault() });
});
