// Read mode's dialogs: a dialog takes the focus when it opens, keeps Tab
// inside, closes on Escape (only the topmost one) and on a press outside it,
// and gives the focus back to what opened it. The confirmation dialog's
// classes (rd-confirm-modal, rd-confirm-row, rd-btn-cancel, rd-btn-danger)
// are shared with the mind-map dialog.
import { e, useRef } from "../foundation/react.js";
import { useDialogFocus } from "../foundation/dialog.js";
import { L } from "../foundation/lang.js";

export function ReadDialog({ className = "", overlayClass = "", onClose, onTop = false, label, children }) {
  const box = useRef(null);
  const close = useRef(onClose);
  close.current = onClose;
  // a field marked data-autofocus takes the focus first
  const initial = useRef({
    get current() {
      return box.current ? box.current.querySelector("[data-autofocus]") : null;
    },
  }).current;
  useDialogFocus(box, { onClose: () => close.current && close.current(), initial });

  return e(
    "div",
    {
      className: "pm-modal-overlay rd-overlay" + (onTop ? " on-top" : "") + (overlayClass ? " " + overlayClass : ""),
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget && close.current) close.current();
      },
    },
    e(
      "section",
      {
        ref: box,
        className: "pm-modal " + className,
        role: "dialog",
        "aria-modal": "true",
        "aria-label": label,
        tabIndex: -1,
      },
      children,
    ),
  );
}

/** A yes-or-no question with a danger button, which takes the focus. */
export function ConfirmDialog({ title, text, preview = null, cancelLabel, confirmLabel, onCancel, onConfirm, onTop = true, className = "" }) {
  return e(
    ReadDialog,
    { className: "rd-confirm-modal" + (className ? " " + className : ""), onClose: onCancel, onTop, label: title },
    e("h3", { className: "rd-confirm-title" }, title),
    e("p", { className: "rd-confirm-text" }, text),
    preview,
    e(
      "div",
      { className: "rd-confirm-row" },
      e("button", { type: "button", className: "rd-btn-cancel", onClick: onCancel }, cancelLabel || L("Cancel", "取消")),
      e("button", { type: "button", className: "rd-btn-danger", "data-autofocus": true, onClick: onConfirm }, confirmLabel),
    ),
  );
}
