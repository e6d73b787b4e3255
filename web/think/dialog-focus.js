// The keyboard rules of Think mode's dialogs: a dialog takes the focus when it
// opens, keeps Tab inside itself, closes on Escape only while it is the
// topmost one, and gives the focus back to what opened it.
import { useEffect, useRef } from "../foundation/react.js";

const openDialogs = [];

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function tabbables(root) {
  return [...root.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

/** Whether any of these dialogs is open (the one over another takes the higher level). */
export function dialogOpen() {
  return openDialogs.length > 0;
}

/** Hooks the rules onto the dialog element in `ref`; `initial` is a ref to the element focused first. */
export function useDialogFocus(ref, { onClose, initial } = {}) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const opener = document.activeElement;
    openDialogs.push(el);
    const first = (initial && initial.current) || tabbables(el)[0] || el;
    if (first === el && !el.hasAttribute("tabindex")) el.setAttribute("tabindex", "-1");
    first.focus({ preventScroll: true });
    const top = () => openDialogs[openDialogs.length - 1] === el;
    const onKey = (ev) => {
      if (!top() || ev.isComposing) return;
      if (ev.key === "Escape") {
        if (ev.defaultPrevented || !closeRef.current) return;
        ev.preventDefault();
        ev.stopPropagation();
        closeRef.current();
      } else if (ev.key === "Tab") {
        const list = tabbables(el);
        if (!list.length) {
          ev.preventDefault();
          return;
        }
        const at = list.indexOf(document.activeElement);
        if (ev.shiftKey && at <= 0) {
          ev.preventDefault();
          list[list.length - 1].focus();
        } else if (!ev.shiftKey && (at === -1 || at === list.length - 1)) {
          ev.preventDefault();
          list[0].focus();
        }
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      const i = openDialogs.indexOf(el);
      if (i >= 0) openDialogs.splice(i, 1);
      const now = document.activeElement;
      const lost = !now || now === document.body || !now.isConnected || el.contains(now);
      if (lost && opener && opener.isConnected && typeof opener.focus === "function") opener.focus({ preventScroll: true });
    };
    // mount and unmount only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
