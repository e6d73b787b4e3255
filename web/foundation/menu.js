// The small drop-down menu: a button that opens a list of items below it.
import { e, flushSync, useEffect, useRef, useState } from "./react.js";
import { ChevronDownIcon } from "./icons.js";

const CARET_RE = /\s*▾$/;

/** A text label ending in "▾" is shown without it, followed by the chevron icon. */
export function menuLabel(label) {
  if (typeof label === "string" && CARET_RE.test(label)) return [label.replace(CARET_RE, ""), true];
  return [label, false];
}

/** The items worth drawing: empty entries are skipped. */
export function menuEntries(items) {
  return (Array.isArray(items) ? items : []).filter((it) => it === "-" || (it && typeof it === "object"));
}

function focusables(menu) {
  return menu ? [...menu.querySelectorAll(".pm-menu-item:not(:disabled)")] : [];
}

/**
 * The item a key moves to in `list` from the one at `at` (-1: none has the
 * focus): Down and Up step round, Home and End go to the ends; from none,
 * Down starts at the first and Up at the last. Null for any other key.
 */
export function menuStep(key, at, count) {
  if (count <= 0) return null;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  if (key === "ArrowDown") return at < 0 ? 0 : (at + 1) % count;
  if (key === "ArrowUp") return at < 0 ? count - 1 : (at - 1 + count) % count;
  return null;
}

/**
 * Props: `label` (text or elements), `title` (tooltip and accessible name),
 * `items` (dividers "-", `{ note }`, or `{ label, desc, keys, onClick, disabled, danger }`),
 * `buttonClass` and `alignRight`.
 */
export function DropMenu({ label, title, items, buttonClass = "", alignRight = false }) {
  const [open, setOpen] = useState(false);
  const wrap = useRef(null);
  const button = useRef(null);
  const menu = useRef(null);
  const byKeyboard = useRef(false);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (ev) => {
      if (wrap.current && !wrap.current.contains(ev.target)) setOpen(false);
    };
    // Caught on the window before the document and the page see it, so a
    // dialog around the menu does not close with it. The arrow keys move
    // through the items however the menu was opened, wherever the focus was
    // left (a click need not focus the button).
    const onKey = (ev) => {
      if (ev.isComposing) return;
      if (ev.key === "Escape") {
        ev.preventDefault();
        ev.stopImmediatePropagation();
        setOpen(false);
        if (wrap.current && wrap.current.contains(document.activeElement)) button.current?.focus();
        return;
      }
      const list = focusables(menu.current);
      const at = list.indexOf(document.activeElement);
      if (ev.key === "Tab") {
        if (at >= 0) setOpen(false);
        return;
      }
      const inside = at >= 0 || document.activeElement === button.current;
      if ((ev.key === "Home" || ev.key === "End") && !inside) return;
      const next = menuStep(ev.key, at, list.length);
      if (next === null) return;
      ev.preventDefault();
      ev.stopPropagation();
      list[next].focus();
    };
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    if (byKeyboard.current) focusables(menu.current)[0]?.focus();
    return () => {
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  const choose = (item) => {
    if (item.disabled) return;
    flushSync(() => setOpen(false));
    button.current?.focus();
    if (typeof item.onClick === "function") item.onClick();
  };

  // The pointer over an item takes the keys there too: the arrow keys go on
  // from it, and only one item is ever drawn as the chosen one.
  const onItemPointer = (ev) => {
    const item = ev.currentTarget;
    if (!item.disabled && document.activeElement !== item) item.focus({ preventScroll: true });
  };

  const [text, caret] = menuLabel(label);
  const entries = menuEntries(items);

  return e(
    "div",
    { className: "pm-menu-wrap", ref: wrap },
    e(
      "button",
      {
        ref: button,
        type: "button",
        className: "pm-icon-btn pm-tip" + (buttonClass ? " " + buttonClass : "") + (open ? " open" : ""),
        // The page draws the hover text, on one line when it is short (the
        // desktop program's own wrapped a short Chinese one a character a
        // line), and never over the menu the button opened.
        "data-tip": open ? undefined : title,
        "aria-label": title,
        "aria-haspopup": "menu",
        "aria-expanded": open,
        // a click from the keyboard reports no pointer detail
        onClick: (ev) => {
          byKeyboard.current = ev.detail === 0;
          setOpen((o) => !o);
        },
        onKeyDown: (ev) => {
          if (ev.key === "ArrowDown" && !open) {
            ev.preventDefault();
            byKeyboard.current = true;
            setOpen(true);
          }
        },
      },
      text,
      caret ? e(ChevronDownIcon, { size: 14 }) : null,
    ),
    open
      ? e(
          "div",
          { className: "pm-menu" + (alignRight ? " right" : ""), role: "menu", ref: menu },
          entries.map((item, i) => {
            if (item === "-") return e("div", { key: i, className: "pm-menu-sep", role: "separator" });
            if (item.note != null && item.label == null) return e("p", { key: i, className: "pm-menu-note" }, item.note);
            return e(
              "button",
              {
                key: i,
                type: "button",
                role: "menuitem",
                className: "pm-menu-item" + (item.danger ? " danger" : ""),
                disabled: !!item.disabled,
                "aria-disabled": item.disabled ? true : undefined,
                onClick: () => choose(item),
                onMouseMove: onItemPointer,
              },
              e(
                "span",
                { className: "pm-menu-item-row" },
                e("span", { className: "pm-menu-item-title" }, item.label),
                item.keys ? e("span", { className: "pm-menu-item-key" }, item.keys) : null,
              ),
              item.desc ? e("span", { className: "pm-menu-item-desc" }, item.desc) : null,
            );
          }),
        )
      : null,
  );
}
