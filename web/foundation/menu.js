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
    // dialog around the menu does not close with it.
    const onKey = (ev) => {
      if (ev.key === "Escape") {
        ev.preventDefault();
        ev.stopImmediatePropagation();
        setOpen(false);
        if (wrap.current && wrap.current.contains(document.activeElement)) button.current?.focus();
      }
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

  // Arrow keys, Home and End move between the enabled items.
  const onMenuKey = (ev) => {
    const list = focusables(menu.current);
    if (!list.length) return;
    const at = list.indexOf(document.activeElement);
    let next = null;
    if (ev.key === "ArrowDown") next = list[(at + 1) % list.length];
    else if (ev.key === "ArrowUp") next = list[(at - 1 + list.length) % list.length];
    else if (ev.key === "Home") next = list[0];
    else if (ev.key === "End") next = list[list.length - 1];
    else if (ev.key === "Tab") setOpen(false);
    if (next) {
      ev.preventDefault();
      next.focus();
    }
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
        className: "pm-icon-btn" + (buttonClass ? " " + buttonClass : "") + (open ? " open" : ""),
        title,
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
          { className: "pm-menu" + (alignRight ? " right" : ""), role: "menu", ref: menu, onKeyDown: onMenuKey },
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
