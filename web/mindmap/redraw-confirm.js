// The question asked before a drawing replaces a map the person has changed.
import { e, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { useDialogFocus } from "./dialog-focus.js";

/** Props: `onKeep` (closes it) and `onRedraw`. "Keep mine" has the focus first. */
export function RedrawConfirm({ onKeep, onRedraw }) {
  const box = useRef(null);
  const keep = useRef(null);
  useDialogFocus(box, { initial: keep, onEscape: onKeep });
  return e(
    "div",
    {
      className: "pm-modal-overlay on-top",
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget) onKeep();
      },
    },
    e(
      "div",
      {
        className: "pm-modal rd-confirm-modal",
        role: "alertdialog",
        "aria-modal": "true",
        "aria-labelledby": "mm-redraw-title",
        "aria-describedby": "mm-redraw-text",
        tabIndex: -1,
        ref: box,
      },
      e("h3", { id: "mm-redraw-title", className: "rd-confirm-title" }, L("Redraw the map?", "重新画一张？")),
      e(
        "p",
        { id: "mm-redraw-text", className: "rd-confirm-text" },
        L("You’ve changed this map. A new drawing replaces it, including your changes.", "这张图你改过。重新画会整张换掉，你改的内容也会一起没掉。"),
      ),
      e(
        "div",
        { className: "rd-confirm-row" },
        e("button", { type: "button", className: "rd-btn-cancel", ref: keep, onClick: onKeep }, L("Keep mine", "保留我的")),
        e("button", { type: "button", className: "rd-btn-danger", onClick: onRedraw }, L("Redraw", "重新画")),
      ),
    ),
  );
}
