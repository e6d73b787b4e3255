// The reading view's top bar: the brand dot (pulsing while an AI works), the
// title that turns into a field to rename the reading, find in the article,
// the places of the reading aids' switches and menu, the library and "New
// article".
import { e, useState, useRef, useEffect } from "../../foundation/react.js";
import { L, KEY, KEY_RETURN, KEY_SHIFT_RETURN } from "../../foundation/lang.js";
import { SearchIcon, PlusIcon } from "../../foundation/icons.js";
import { DropMenu } from "../../foundation/menu.js";
import { LibraryButton } from "../session/library-view.js";

function ReadingTitle({ session, title, onRename }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const done = useRef(false);
  if (editing) {
    const finish = (save) => {
      if (done.current) return;
      done.current = true;
      setEditing(false);
      if (save) onRename(draft);
    };
    return e("input", {
      className: "pm-title-input rd-title-input",
      value: draft,
      autoFocus: true,
      "aria-label": L("Title", "标题"),
      onChange: (ev) => setDraft(ev.target.value),
      onBlur: () => finish(true),
      onKeyDown: (ev) => {
        if (ev.key === "Enter" && !ev.nativeEvent.isComposing) {
          ev.preventDefault();
          finish(true);
        } else if (ev.key === "Escape") {
          ev.preventDefault();
          ev.stopPropagation();
          finish(false);
        }
      },
    });
  }
  return e(
    "button",
    {
      type: "button",
      className: "pm-brand-title rd-title",
      title: title,
      onClick: () => {
        done.current = false;
        setDraft(session.customTitle || "");
        setEditing(true);
      },
    },
    title,
  );
}

/** Find in the article: a magnifier, or the field with the hit count and ↑ ↓. */
export function ReadFind({ find, hitCount, current, rc }) {
  const field = useRef(null);
  useEffect(() => {
    rc.focusFindField = () => {
      if (field.current) {
        field.current.focus();
        field.current.select();
      }
    };
  });
  const hint = L("Find in article (" + KEY + "F)", "在正文中查找（" + KEY + "F）");
  if (!find.open && !find.query) {
    return e(
      "button",
      { type: "button", className: "pm-icon-btn rd-find-btn", title: hint, "aria-label": hint, onClick: () => rc.openFind() },
      e(SearchIcon, { size: 15 }),
    );
  }
  const blank = !find.query.trim();
  return e(
    "div",
    { className: "rd-find" },
    e(SearchIcon, { size: 14 }),
    e("input", {
      ref: field,
      className: "rd-find-input",
      value: find.query,
      placeholder: hint,
      autoFocus: true,
      onChange: (ev) => rc.setFindQuery(ev.target.value),
      onBlur: () => {
        if (!field.current || !field.current.value.trim()) rc.closeFind();
      },
      onKeyDown: (ev) => {
        if (ev.key === "Enter") {
          ev.preventDefault();
          if (ev.nativeEvent.isComposing || ev.keyCode === 229) return;
          rc.gotoFind(ev.shiftKey ? -1 : 1);
        } else if (ev.key === "Escape") {
          ev.preventDefault();
          ev.stopPropagation();
          rc.closeFind(true);
          field.current && field.current.blur();
        }
      },
    }),
    blank
      ? null
      : e(
          "span",
          { className: "rd-find-count" },
          hitCount ? current + 1 + " / " + hitCount : L("none", "没找到"),
        ),
    blank
      ? null
      : e(
          "button",
          {
            type: "button",
            className: "rd-find-step rd-find-prev",
            disabled: !hitCount,
            title: L("Previous (" + KEY_SHIFT_RETURN + ")", "上一个（" + KEY_SHIFT_RETURN + "）"),
            onMouseDown: (ev) => ev.preventDefault(),
            onClick: () => rc.gotoFind(-1),
          },
          "↑",
        ),
    blank
      ? null
      : e(
          "button",
          {
            type: "button",
            className: "rd-find-step rd-find-next",
            disabled: !hitCount,
            title: L("Next (" + KEY_RETURN + ")", "下一个（" + KEY_RETURN + "）"),
            onMouseDown: (ev) => ev.preventDefault(),
            onClick: () => rc.gotoFind(1),
          },
          "↓",
        ),
  );
}

export function ReadTopBar({ session, title, busy, find, hitCount, currentHit, readingCount, rc, slots }) {
  const menu = slots.tidyMenuItems ? slots.tidyMenuItems() : [];
  return e(
    "header",
    { className: "pm-topbar rd-topbar" },
    e(
      "div",
      { className: "pm-brand" },
      e("span", { className: "pm-brand-dot" + (busy ? " busy" : "") }),
      e(ReadingTitle, { session, title, onRename: rc.renameSession }),
    ),
    e(
      "div",
      { className: "pm-topbar-controls" },
      e(ReadFind, { find, hitCount, current: currentHit, rc }),
      slots.topbarSwitches ? slots.topbarSwitches() : null,
      e(LibraryButton, { count: readingCount, onClick: rc.openShelf }),
      menu && menu.length ? e(DropMenu, { label: L("Tidy up ▾", "整理 ▾"), title: L("Tidy up", "整理"), items: menu, alignRight: true }) : null,
      e(
        "button",
        { type: "button", className: "pm-icon-btn rd-new-article", onClick: rc.showImporter },
        e(PlusIcon, { size: 15 }),
        L("New article", "新文章"),
      ),
    ),
  );
}
