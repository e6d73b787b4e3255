// Focus for a dialog: it takes the focus when it opens, keeps Tab inside,
// knows whether it is the topmost open dialog (only that one answers Escape)
// and gives the focus back to what opened it when it closes.
// The dialog is on the page's one stack of open dialogs, so a dialog of
// another mode or the settings drawer over it takes the keys first.
import { useLayoutEffect, useRef } from "../foundation/react.js";
import { enterDialogStack, isTopDialog, tabbables } from "../foundation/dialog.js";

/** Whether the dialog whose element `ref` holds is the topmost open dialog of the page. */
export function isTopmostDialog(ref) {
  return !!ref.current && isTopDialog(ref.current);
}

/**
 * Keeps a Tab press inside `container`: from the last stop to the first and
 * back, and into the container when the focus is outside it. True when it
 * moved the focus itself.
 */
export function trapTab(container, ev) {
  const stops = tabbables(container);
  const active = document.activeElement;
  if (!stops.length) {
    ev.preventDefault();
    return true;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const inside = container.contains(active);
  let to = null;
  if (!inside || active === container) to = ev.shiftKey ? last : first;
  else if (ev.shiftKey && active === first) to = last;
  else if (!ev.shiftKey && active === last) to = first;
  else if (!stops.includes(active)) {
    // the focus sits on an element Tab itself skips: go to the next stop after it in the page's order
    const after = stops.find((el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
    const before = [...stops].reverse().find((el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING);
    to = ev.shiftKey ? before || last : after || first;
  }
  if (!to) return false;
  ev.preventDefault();
  to.focus();
  return true;
}

/** Whether key presses in `el` are typed text (they never reach a dialog's shortcuts). */
export function isTextField(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag !== "INPUT") return false;
  return !/^(button|checkbox|radio|range|color|file|submit|reset|image)$/i.test(el.type || "text");
}

/**
 * While the component is mounted, `ref`'s element is an open dialog: it is
 * focused (or `initial`'s element, when given); while it is the topmost open
 * dialog, its key presses go to `onKey` first, then Escape (outside a text
 * field) calls `onEscape` and Tab stays inside it; on closing, the focus goes
 * back to the element that had it before, if that is still on the page.
 */
export function useDialogFocus(ref, { initial = null, onEscape = null, onKey = null } = {}) {
  const handlers = useRef(null);
  handlers.current = { onEscape, onKey };
  useLayoutEffect(() => {
    const opener = document.activeElement;
    const leave = enterDialogStack(ref.current);
    const target = (initial && initial.current) || ref.current;
    if (target && !target.contains(document.activeElement)) target.focus({ preventScroll: true });

    const listener = (ev) => {
      const el = ref.current;
      if (!el || !isTopmostDialog(ref)) return;
      if (ev.isComposing || ev.keyCode === 229) return;
      const t = ev.target;
      const inside = el.contains(t);
      const loose = !t || t === document.body || t === document.documentElement;
      if (!inside && !loose && ev.key !== "Tab") return;
      // a field or a menu inside the dialog has dealt with the key already
      if (ev.defaultPrevented) return;
      if (handlers.current.onKey && (inside || loose)) handlers.current.onKey(ev);
      if (ev.defaultPrevented) return;
      if (ev.key === "Escape") {
        if (isTextField(t)) return;
        ev.preventDefault();
        if (handlers.current.onEscape) handlers.current.onEscape();
      } else if (ev.key === "Tab") {
        trapTab(el, ev);
      }
    };
    window.addEventListener("keydown", listener);
    return () => {
      window.removeEventListener("keydown", listener);
      leave();
      const el = ref.current;
      const active = document.activeElement;
      const lost = !el || !el.isConnected || el.contains(active) || !active || active === document.body;
      if (lost && opener && opener.isConnected && typeof opener.focus === "function") opener.focus({ preventScroll: true });
    };
  }, []);
}
