// The dock of a narrow window: a small bar the person can drag anywhere by its
// handle, with the contents and chat buttons, and the two panels it opens.
import { e } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { DragHandleIcon, TocIcon, ChatIcon } from "../../foundation/icons.js";
import { dockRect, panelWidth, badgeText } from "./layout-rules.js";

const winSize = () => ({ width: window.innerWidth, height: window.innerHeight });

export function Dock({ layout, unread, showToc }) {
  const size = layout.dockRef.current && layout.dockRef.current.offsetWidth ? { width: layout.dockRef.current.offsetWidth, height: layout.dockRef.current.offsetHeight } : undefined;
  const r = dockRect(layout.dockPos, winSize(), size);
  const style = layout.dockPos ? { left: r.left + "px", top: r.top + "px" } : { right: "24px", bottom: "24px" };
  return e(
    "div",
    { className: "pm-dock", ref: layout.dockRef, style },
    e(
      "span",
      {
        className: "wr-dock-handle",
        role: "button",
        "aria-label": L("Drag to move", "拖动来移动"),
        title: L("Drag to move", "拖动来移动"),
        onPointerDown: layout.handleDockPointerDown,
        onPointerMove: layout.handleDockPointerMove,
        onPointerUp: layout.handleDockPointerUp,
        onPointerCancel: layout.handleDockPointerUp,
      },
      e(DragHandleIcon, { size: 16 }),
    ),
    showToc
      ? e(
          "button",
          {
            type: "button",
            className: "wr-dock-btn wr-dock-toc" + (layout.tocOpen ? " on" : ""),
            "aria-label": L("Contents", "目录"),
            title: L("Contents", "目录"),
            onClick: () => {
              layout.setTocOpen((o) => !o);
              layout.closeChat();
            },
          },
          e(TocIcon, { size: 18 }),
        )
      : null,
    e(
      "button",
      {
        type: "button",
        className: "wr-dock-btn wr-dock-chat" + (layout.chatOpen ? " on" : ""),
        "aria-label": L("Chat", "聊天"),
        title: L("Chat", "聊天"),
        onClick: () => {
          if (layout.chatOpen) layout.closeChat();
          else layout.openChat();
          layout.setTocOpen(false);
        },
      },
      e(ChatIcon, { size: 18 }),
      !layout.chatOpen && unread > 0
        ? e("span", { className: "wr-badge" }, badgeText(unread))
        : !layout.chatOpen && layout.aiBusy
          ? e("span", { className: "wr-busy-dot busy small", "aria-hidden": "true" })
          : null,
    ),
  );
}

/** A panel opened from the dock, anchored to it. */
export function DockPanel({ layout, width, height = null, maxHeight = null, className, title, onClose, extra = null, children }) {
  const w = panelWidth(width, window.innerWidth);
  const a = layout.getPanelAnchorStyle(w);
  const style = { width: w + "px", left: a.left + "px" };
  if (a.top !== undefined) style.top = a.top + "px";
  else style.bottom = a.bottom + "px";
  // A panel never reaches past the window: below the dock down to its bottom less 8, above it up to its top less 8.
  const cap = (v) => Math.min(v, a.maxHeight);
  if (height !== null) style.height = cap(height) + "px";
  if (maxHeight !== null) style.maxHeight = cap(maxHeight) + "px";
  return e(
    "div",
    { className: "pm-dock-panel " + className, style, role: "region", "aria-label": title },
    e(
      "div",
      { className: "wr-panel-head" },
      e("span", { className: "wr-panel-title" }, title),
      extra,
      e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
    ),
    e("div", { className: "wr-panel-body" }, children),
  );
}
