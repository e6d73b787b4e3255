// A dialog over a dimmed backdrop: it takes the focus when it opens, keeps Tab
// inside, closes on Escape when it is the topmost one, and gives the focus
// back to what opened it. A click on the backdrop closes it too (when
// `onClose` is given). `overlayClass` replaces the usual backdrop's class.
import { e, useRef } from "../foundation/react.js";
import { useDialogFocus } from "../foundation/dialog.js";

export function Dialog({ className = "", overlayClass = "", onClose = null, onTop = false, labelledBy, initialFocus = null, children, style = null }) {
  const ref = useRef(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // the element to focus first, looked up when the dialog opens
  const initial = useRef({
    get current() {
      return initialFocus && ref.current ? ref.current.querySelector(initialFocus) : null;
    },
  }).current;
  useDialogFocus(ref, { onClose: onClose ? () => closeRef.current && closeRef.current() : undefined, initial });

  return e(
    "div",
    {
      className: (overlayClass || "pm-modal-overlay") + (onTop ? " on-top" : ""),
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget && closeRef.current) closeRef.current();
      },
    },
    e("section", { ref, className: "pm-modal " + className, role: "dialog", "aria-modal": "true", "aria-labelledby": labelledBy, tabIndex: -1, style }, children),
  );
}
