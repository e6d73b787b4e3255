// Read mode's dialogs: a dialog takes the focus when it opens, keeps Tab
// inside, closes on Escape (only the topmost one) and on a press outside it,
// and gives the focus back to what opened it. The confirmation dialog's
// classes (rd-confirm-modal, rd-confirm-row, rd-btn-cancel, rd-btn-danger)
// are shared with the mind-map dialog.
import { e, useEffect, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";

const FOCUSABLE = 'button:not(:disabled), [href], input:not(:disabled), textarea:not(:disabled), select:not(:disabled), [tabindex]:not([tabindex="-1"])';

// Open dialogs, oldest first: Escape belongs to the last.
const openDialogs = [];

export function ReadDialog({ className = "", overlayClass = "", onClose, onTop = false, label, children }) {
  const box = useRef(null);
  const me = useRef({});
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const token = me.current;
    openDialogs.push(token);
    const opener = document.activeElement;
    const node = box.current;
    const first = node && (node.querySelector("[data-autofocus]") || node.querySelector(FOCUSABLE));
    (first || node)?.focus({ preventScroll: true });
    const onKey = (ev) => {
      if (ev.key !== "Escape" || ev.defaultPrevented || ev.isComposing) return;
      if (openDialogs[openDialogs.length - 1] !== token) return;
      ev.preventDefault();
      close.current && close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      const at = openDialogs.indexOf(token);
      if (at >= 0) openDialogs.splice(at, 1);
      if (opener && typeof opener.focus === "function" && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, []);

  const keepTabInside = (ev) => {
    if (ev.key !== "Tab") return;
    const list = [...box.current.querySelectorAll(FOCUSABLE)].filter((el) => el.offsetParent !== null || el === document.activeElement);
    if (!list.length) {
      ev.preventDefault();
      return;
    }
    const at = list.indexOf(document.activeElement);
    if (ev.shiftKey && at <= 0) {
      ev.preventDefault();
      list[list.length - 1].focus();
    } else if (!ev.shiftKey && at === list.length - 1) {
      ev.preventDefault();
      list[0].focus();
    }
  };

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
        onKeyDown: keepTabInside,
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
