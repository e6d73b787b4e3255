// The explanation line under the canvas: the selected box's label, the jump to
// the paragraph it comes from, and a field for its one-line explanation that
// saves when the person leaves it.
import { e, useLayoutEffect, useRef, useState } from "../foundation/react.js";
import { L } from "../foundation/lang.js";

/**
 * Props: `id` and `node` of the selected box, `color` (its branch colour),
 * `busy` (the field is off while the caller draws), `onJump` (para) or null,
 * `onSaveDetail` (id, text).
 */
export function DetailLine({ id, node, color, busy, onJump, onSaveDetail }) {
  const stored = String(node.detail ?? "");
  const [draft, setDraftDrawn] = useState(stored);
  // what the field holds and which box it belongs to, as the leaving handler must see them
  const draftRef = useRef(stored);
  const forId = useRef(id);
  const storedRef = useRef(stored);
  storedRef.current = stored;
  const field = useRef(null);
  const setDraft = (text) => {
    draftRef.current = text;
    setDraftDrawn(text);
  };

  // another box, or a changed explanation (an undo, a redraw): the field starts again from the
  // stored text, before the new box is drawn with the old one's words
  useLayoutEffect(() => {
    forId.current = id;
    setDraft(stored);
  }, [id, stored]);

  // one row high, growing with its text
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = el.scrollHeight + 2 + "px";
  }, [draft]);

  const label = String(node.label ?? "");
  const para = onJump && Number(node.para) > 0 ? node.para : null;
  return e(
    "div",
    { className: "mm-detail", style: { "--mm-c": color } },
    e(
      "div",
      { className: "mm-detail-head" },
      label ? e("span", { className: "mm-detail-label" }, label) : e("span", { className: "mm-detail-label mm-empty-label" }, L("(empty)", "（空）")),
      para
        ? e(
            "button",
            { type: "button", className: "mm-jump", onClick: () => onJump(para) },
            L("Go to ¶ " + para + " →", "跳到原文第 " + para + " 段 →"),
          )
        : null,
    ),
    e("textarea", {
      ref: field,
      className: "mm-detail-input",
      rows: 1,
      value: draft,
      disabled: busy,
      placeholder: L("Add a one-line explanation…", "加一句解释…"),
      "aria-label": L("Explanation", "解释"),
      onChange: (ev) => setDraft(ev.target.value),
      // leaving a field that holds the stored text as it was changes nothing, not even its spacing
      onBlur: () => {
        if (draftRef.current !== storedRef.current || forId.current !== id) onSaveDetail(forId.current, draftRef.current);
      },
      onKeyDown: (ev) => {
        // keys typed here never reach the dialog's shortcuts; composing keys are the input method's
        ev.stopPropagation();
        if (ev.nativeEvent.isComposing || ev.keyCode === 229) return;
        if (ev.key === "Enter" && !ev.shiftKey) {
          ev.preventDefault();
          ev.currentTarget.blur();
        } else if (ev.key === "Escape") {
          ev.preventDefault();
          setDraft(stored);
          ev.currentTarget.blur();
        }
      },
    }),
  );
}
