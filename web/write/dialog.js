// A dialog over a dimmed backdrop: it takes the focus when it opens, keeps Tab
// inside, closes on Escape when it is the topmost one, and gives the focus
// back to what opened it. A click on the backdrop closes it too (when
// `onClose` is given). `overlayClass` replaces the usual backdrop's class.
// A `screen` (the template picker, which stands in for the workspace) is not
// on the page's stack of dialogs: any dialog opened over it, of any mode,
// keeps the focus and the keys.
import { e, useEffect, useRef } from "../foundation/react.js";
import { enterDialogStack, isTopDialog, openDialogCount } from "../foundation/dialog.js";

const FOCUSABLE = 'button:not(:disabled), [href], input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

export function Dialog({ className = "", overlayClass = "", screen = false, onClose = null, onTop = false, labelledBy, initialFocus = null, children, style = null }) {
  const ref = useRef(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const box = ref.current;
    const opener = document.activeElement;
    const covered = () => (screen ? openDialogCount() > 0 : !isTopDialog(box));
    const leave = screen ? () => {} : enterDialogStack(box);
    const first = (initialFocus && box.querySelector(initialFocus)) || box.querySelector(FOCUSABLE) || box;
    if (!covered()) first.focus({ preventScroll: true });
    const onKey = (ev) => {
      if (covered()) return;
      if (ev.key === "Escape" && closeRef.current) {
        ev.preventDefault();
        ev.stopPropagation();
        closeRef.current();
      } else if (ev.key === "Tab" && box.contains(document.activeElement)) {
        const list = [...box.querySelectorAll(FOCUSABLE)].filter((el) => el.offsetParent !== null || el === document.activeElement);
        if (!list.length) return;
        const at = list.indexOf(document.activeElement);
        if (ev.shiftKey && at <= 0) {
          ev.preventDefault();
          list[list.length - 1].focus();
        } else if (!ev.shiftKey && at === list.length - 1) {
          ev.preventDefault();
          list[0].focus();
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      leave();
      if (opener && opener.isConnected && typeof opener.focus === "function") opener.focus({ preventScroll: true });
    };
  }, []);

  return e(
    "div",
    {
      className: (overlayClass || "pm-modal-overlay") + (onTop ? " on-top" : ""),
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget && closeRef.current) {
          // the press closes the dialog, and leaves the focus where the closing gives it back
          ev.preventDefault();
          closeRef.current();
        }
      },
    },
    e("section", { ref, className: "pm-modal " + className, role: "dialog", "aria-modal": "true", "aria-labelledby": labelledBy, tabIndex: -1, style }, children),
  );
}
