// The sticky header of the workspace: the contents toggle, the busy dot, the
// document's title (a click renames it) with the save status; on the right the
// find control's place, the "Document ▾" menu, and the reference or right
// column toggle with the unread count.
import { e, useState, useRef, useEffect } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { DropMenu } from "../../foundation/menu.js";
import { PanelLeftIcon, PanelRightIcon } from "../../foundation/icons.js";
import { deriveDocTitle } from "../document/model.js";
import { badgeText } from "./layout-rules.js";

function TitleField({ doc, onRename }) {
  const [draft, setDraft] = useState(null);
  const doneRef = useRef(false);
  const inputRef = useRef(null);
  useEffect(() => {
    if (draft !== null && inputRef.current && document.activeElement !== inputRef.current) {
      inputRef.current.focus();
      inputRef.current.select();
    }
  }, [draft !== null]);
  if (draft === null) {
    return e(
      "button",
      {
        type: "button",
        className: "wr-doc-title",
        title: L("Click to rename", "点击重命名"),
        onClick: () => {
          doneRef.current = false;
          setDraft(doc.customTitle || "");
        },
      },
      deriveDocTitle(doc),
    );
  }
  const finish = (save) => {
    if (doneRef.current) return;
    doneRef.current = true;
    if (save) onRename(draft);
    setDraft(null);
  };
  return e("input", {
    ref: inputRef,
    className: "wr-doc-title-field",
    value: draft,
    "aria-label": L("Document title", "文档标题"),
    onChange: (ev) => setDraft(ev.target.value),
    onKeyDown: (ev) => {
      if (ev.key === "Enter" && !ev.nativeEvent.isComposing && ev.keyCode !== 229) {
        ev.preventDefault();
        finish(true);
      } else if (ev.key === "Escape") {
        ev.preventDefault();
        finish(false);
      }
    },
    onBlur: () => finish(true),
  });
}

/**
 * `w`: the workspace (life, layout, io); `findPlace`: the find control, drawn
 * at the right of the header.
 */
export function WriteHeader({ w, findPlace = null, menuItems }) {
  const { life, layout } = w;
  const doc = life.doc;
  const refCount = doc && Array.isArray(doc.refFiles) ? doc.refFiles.length : 0;
  return e(
    "header",
    { className: "pm-sticky-header wr-header", ref: layout.headerRef },
    e(
      "div",
      { className: "wr-header-left" },
      layout.wide
        ? e(
            "button",
            {
              type: "button",
              className: "pm-icon-btn wr-toggle" + (layout.leftOpen ? " on" : ""),
              title: L("Contents", "目录"),
              "aria-label": L("Contents", "目录"),
              "aria-pressed": layout.leftOpen,
              onClick: layout.toggleLeft,
            },
            e(PanelLeftIcon, { size: 16 }),
          )
        : null,
      e("span", { className: "wr-busy-dot" + (layout.aiBusy ? " busy" : ""), "aria-hidden": "true" }),
      doc ? e(TitleField, { key: doc.docId, doc, onRename: life.renameCurrentDocument }) : null,
      e(
        "span",
        { className: "wr-save-status" + (life.storageOk ? "" : " failed"), role: "status" },
        life.storageOk ? L("· synced", "· 已保存") : L("· sync unavailable", "· 无法保存"),
      ),
    ),
    e(
      "div",
      { className: "wr-header-right" },
      e("div", { className: "wr-find-place" }, findPlace),
      e(DropMenu, { label: L("Document ▾", "文档 ▾"), title: L("Document", "文档"), items: menuItems, alignRight: true, buttonClass: "wr-doc-menu" }),
      layout.wide
        ? e(
            "button",
            {
              type: "button",
              className: "pm-icon-btn wr-toggle wr-right-toggle" + (layout.rightOpen ? " on" : ""),
              title: L("Chat and references", "聊天和参考资料"),
              "aria-label": L("Chat and references", "聊天和参考资料"),
              "aria-pressed": layout.rightOpen,
              onClick: () => layout.showRight(),
            },
            e(PanelRightIcon, { size: 16 }),
            !layout.rightOpen && life.unread > 0 ? e("span", { className: "wr-badge" }, badgeText(life.unread)) : null,
          )
        : e(
            "button",
            {
              type: "button",
              className: "pm-icon-btn wr-refs-btn" + (layout.refFilesOpen ? " on" : ""),
              "aria-label": L("Reference material", "参考资料"),
              onClick: () => layout.setRefFilesOpen((o) => !o),
            },
            L("References", "参考资料"),
            refCount ? e("span", { className: "wr-count" }, " " + refCount) : null,
          ),
    ),
  );
}
