// What every dialog does with the keyboard, in one place: it takes the focus
// when it opens, keeps Tab and Shift+Tab inside itself, closes on Escape when
// it is the topmost dialog (a dialog opened over another takes the key first),
// and gives the focus back to what opened it when it closes. The settings
// drawer, the first-run guide, the release notes, the knowledge-base panel and
// every confirmation use it; so can any mode's dialog.
import { e, useEffect, useRef } from "./react.js";
import { L } from "./lang.js";

// Open dialogs, oldest first; only the last one answers Escape.
const openDialogs = [];

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** The elements of `root` that Tab reaches, in order (visible ones only). */
export function tabbables(root) {
  if (!root) return [];
  return [...root.querySelectorAll(FOCUSABLE)].filter((el) => {
    if (el.closest("[inert]") || el.getAttribute("aria-hidden") === "true") return false;
    if (typeof el.getClientRects === "function" && el.getClientRects().length === 0) return false;
    return true;
  });
}

/** Whether the dialog whose element is `el` is the topmost one open. */
export function isTopDialog(el) {
  return openDialogs.length > 0 && openDialogs[openDialogs.length - 1].el === el;
}

/**
 * Puts the dialog element `el` on top of the page's open dialogs, for dialogs
 * that keep focus rules of their own; returns what takes it off again. Every
 * dialog of every mode is on this one stack, so only the topmost answers a key.
 */
export function enterDialogStack(el) {
  const entry = { el };
  openDialogs.push(entry);
  return () => {
    const i = openDialogs.indexOf(entry);
    if (i >= 0) openDialogs.splice(i, 1);
  };
}

/** How many dialogs are open (the one over another is drawn `on-top`). */
export function openDialogCount() {
  return openDialogs.length;
}

/**
 * Hooks the keyboard rules above onto the dialog element in `ref`.
 * Options: `onClose` (called on Escape; leave it out for a dialog that Escape
 * does not close), `initial` (a ref to the element to focus first; else the
 * first field or button, else the dialog itself), `returnTo` (where the focus
 * goes back to; else the element that had it when the dialog opened).
 */
export function useDialogFocus(ref, { onClose, initial, returnTo } = {}) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const opener = (returnTo && returnTo.current) || document.activeElement;
    const leave = enterDialogStack(el);

    const first = (initial && initial.current) || tabbables(el)[0];
    if (first && typeof first.focus === "function") first.focus({ preventScroll: true });
    else {
      if (!el.hasAttribute("tabindex")) el.setAttribute("tabindex", "-1");
      el.focus({ preventScroll: true });
    }

    const onKey = (ev) => {
      if (!isTopDialog(el) || ev.isComposing) return;
      if (ev.key === "Escape") {
        if (ev.defaultPrevented || !closeRef.current) return;
        ev.preventDefault();
        closeRef.current();
        return;
      }
      if (ev.key !== "Tab") return;
      const list = tabbables(el);
      if (!list.length) {
        ev.preventDefault();
        el.focus({ preventScroll: true });
        return;
      }
      const at = list.indexOf(document.activeElement);
      const inside = el.contains(document.activeElement);
      if (ev.shiftKey && (at === 0 || !inside || (at === -1 && document.activeElement === el))) {
        ev.preventDefault();
        list[list.length - 1].focus();
      } else if (!ev.shiftKey && (at === list.length - 1 || !inside)) {
        ev.preventDefault();
        list[0].focus();
      }
    };
    // The focus never wanders behind the topmost dialog (a click on the dimmed
    // page, a script that focuses something there): it comes back.
    const onFocusIn = (ev) => {
      if (!isTopDialog(el) || el.contains(ev.target)) return;
      if (ev.target && ev.target.closest && ev.target.closest(".pm-menu")) return;
      const list = tabbables(el);
      (list[0] || el).focus({ preventScroll: true });
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("focusin", onFocusIn);
      leave();
      // Back to the opener, unless the focus has already gone somewhere that
      // still exists outside the dialog.
      const now = document.activeElement;
      const lost = !now || now === document.body || el.contains(now) || !now.isConnected;
      if (lost && opener && opener.isConnected && typeof opener.focus === "function") opener.focus({ preventScroll: true });
    };
    // Mount and unmount only: a dialog that re-renders keeps its place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

/**
 * Tab and Shift+Tab go round the page as in a browser: past the last control
 * the focus comes back to the first, and before the first to the last. Left
 * to the web view, the desktop program's window took the focus there, and
 * with nothing of its own to focus it kept it: typing went nowhere until a
 * click. Two stops that Tab always reaches (an explicit tab index) stand
 * first and last in the page; the one reached hands the focus on round the
 * page, so the web view never runs out of stops, whichever controls its
 * engine counts as stops. A dialog keeps Tab inside itself
 * (`useDialogFocus`). Returns what removes them.
 */
export function cycleTabInPage(doc = document) {
  const body = doc.body;
  const stop = (where) => {
    const el = doc.createElement("div");
    el.tabIndex = 0;
    el.className = "pm-tab-round";
    el.dataset.round = where;
    el.setAttribute("aria-hidden", "true");
    el.addEventListener("focus", () => {
      const list = tabbables(body).filter((t) => !t.classList.contains("pm-tab-round"));
      const next = where === "end" ? list[0] : list[list.length - 1];
      if (next) next.focus();
    });
    return el;
  };
  const first = stop("start");
  const last = stop("end");
  body.prepend(first);
  body.append(last);
  // whatever the page adds to the body goes between them
  const keep = new MutationObserver(() => {
    if (body.firstChild !== first) body.prepend(first);
    if (body.lastChild !== last) body.append(last);
  });
  keep.observe(body, { childList: true });
  return () => {
    keep.disconnect();
    first.remove();
    last.remove();
  };
}

/**
 * An in-page yes-or-no question over a dimming overlay. Props: `title`,
 * `text`, `confirmLabel` (default "OK"), `cancelLabel` (default "Cancel"),
 * `danger` (the confirm button in the warning colour), `onConfirm`, `onCancel`.
 * The focus starts on Cancel, so Enter never confirms by accident.
 */
export function ConfirmDialog({ title, text, confirmLabel, cancelLabel, danger = false, onConfirm, onCancel }) {
  const box = useRef(null);
  const cancel = useRef(null);
  useDialogFocus(box, { onClose: onCancel, initial: cancel });
  // Over another dialog (or the settings drawer) it takes the higher level.
  const onTop = useRef(openDialogCount() > 0).current;
  return e(
    "div",
    {
      className: "pm-modal-overlay pm-confirm-overlay" + (onTop ? " on-top" : ""),
      onMouseDown: (ev) => ev.target === ev.currentTarget && onCancel(),
    },
    e(
      "section",
      { className: "pm-modal pm-confirm", role: "alertdialog", "aria-modal": "true", "aria-label": title, ref: box },
      title ? e("h2", { className: "pm-confirm-title" }, title) : null,
      text ? e("p", { className: "pm-confirm-text" }, text) : null,
      e(
        "div",
        { className: "pm-confirm-buttons" },
        e("button", { type: "button", className: "pm-confirm-cancel", ref: cancel, onClick: onCancel }, cancelLabel || L("Cancel", "取消")),
        e(
          "button",
          { type: "button", className: "pm-confirm-ok" + (danger ? " danger" : ""), onClick: onConfirm },
          confirmLabel || L("OK", "确定"),
        ),
      ),
    ),
  );
}

/**
 * A ref for a result line (a test's outcome, an update check's answer, a
 * failure): when the line appears it is scrolled into view within its
 * scrolling panel, so an answer never lands unseen below the window's edge.
 */
export function revealRef(el) {
  if (!el || typeof el.scrollIntoView !== "function") return;
  const still = typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  el.scrollIntoView({ block: "nearest", behavior: still ? "auto" : "smooth" });
}
