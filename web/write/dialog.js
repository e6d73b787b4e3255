// A dialog over a dimmed backdrop: it takes the focus when it opens, keeps Tab
// inside, closes on Escape when it is the topmost one, and gives the focus
// back to what opened it. A click on the backdrop closes it too (when
// `onClose` is given). `overlayClass` replaces the usual backdrop's class.
import { e, useEffect, useRef } from "../foundation/react.js";

const FOCUSABLE = 'button:not(:disabled), [href], input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

// Open dialogs, oldest first: only the last one answers Escape.
const openDialogs = [];

export function Dialog({ className = "", overlayClass = "", onClose = null, onTop = false, labelledBy, initialFocus = null, children, style = null }) {
  const ref = useRef(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const box = ref.current;
    const opener = document.activeElement;
    const me = {};
    openDialogs.push(me);
    const first = (initialFocus && box.querySelector(initialFocus)) || box.querySelector(FOCUSABLE) || box;
    first.focus({ preventScroll: true });
    const onKey = (ev) => {
      if (openDialogs[openDialogs.length - 1] !== me) return;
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
      const at = openDialogs.indexOf(me);
      if (at >= 0) openDialogs.splice(at, 1);
      if (opener && opener.isConnected && typeof opener.focus === "function") opener.focus({ preventScroll: true });
    };
  }, []);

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
