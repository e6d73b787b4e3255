// The mind map's canvas: boxes and curved links at the positions of the
// layout, the fold buttons, the rename field inside a box, the box tools bar
// above the selection and the zoom buttons. It only draws and reports what
// the person pointed at; the dialog decides what that does.
//
// Labels and details are AI text: drawn as text children and in `title`,
// never read as HTML.
import { e, useLayoutEffect, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { MAP_NODE_H, MAP_PAD_X, MAP_PAD_Y, mapBranchColor, mapNodeWidth } from "./model.js";

/** The drawing's unscaled size: the layout with the padding, and room below the last row for the zoom buttons. */
export function drawingSize(layout) {
  return { width: layout.width + 2 * MAP_PAD_X, height: layout.height + MAP_PAD_Y + 56 };
}

/** The cubic curve from the middle of the parent's right edge to the middle of the child's left edge. */
export function linkPath(from, to) {
  const x1 = MAP_PAD_X + from.x + mapNodeWidth(from.depth);
  const y1 = MAP_PAD_Y + from.y + MAP_NODE_H / 2;
  const x2 = MAP_PAD_X + to.x;
  const y2 = MAP_PAD_Y + to.y + MAP_NODE_H / 2;
  const mx = (x1 + x2) / 2;
  return `M ${x1} ${y1} C ${mx} ${y1}, ${mx} ${y2}, ${x2} ${y2}`;
}

/** A box's rectangle in the scrolled canvas at `scale`. */
export function boxRect(ln, scale) {
  const left = (MAP_PAD_X + ln.x) * scale;
  const top = (MAP_PAD_Y + ln.y) * scale;
  return { left, top, right: left + mapNodeWidth(ln.depth) * scale, bottom: top + MAP_NODE_H * scale };
}

const stop = (ev) => ev.stopPropagation();

function RenameField({ draft, onDraft, onKey, onLeave }) {
  const ref = useRef(null);
  useLayoutEffect(() => {
    const el = ref.current;
    el.focus({ preventScroll: true });
    el.select();
  }, []);
  return e("input", {
    ref,
    className: "mm-edit",
    value: draft,
    placeholder: L("Type here…", "输入文字…"),
    spellCheck: false,
    onChange: (ev) => onDraft(ev.target.value),
    // A one-line field drops pasted line breaks, gluing the lines' words together: they become blanks.
    onPaste: (ev) => {
      const text = ev.clipboardData ? ev.clipboardData.getData("text/plain") : "";
      if (!/[\r\n\u2028\u2029]/.test(text)) return;
      ev.preventDefault();
      const el = ev.currentTarget;
      const flat = text.replace(/\s*[\r\n\u2028\u2029]+\s*/g, " ");
      const inserted = typeof document.execCommand === "function" && document.execCommand("insertText", false, flat);
      if (!inserted) {
        el.setRangeText(flat, el.selectionStart, el.selectionEnd, "end");
        onDraft(el.value);
      }
    },
    onKeyDown: onKey,
    onBlur: onLeave,
    onMouseDown: stop,
    onClick: stop,
    onDoubleClick: stop,
  });
}

function Box({ ln, selected, editing, focusable, on }) {
  const node = ln.node;
  const color = mapBranchColor(ln.branch);
  const label = String(node.label ?? "");
  const kids = Array.isArray(node.children) ? node.children.length : 0;
  const left = MAP_PAD_X + ln.x;
  // The centre may wrap to two lines; its middle stays on the line its links start from.
  const top = ln.depth === 0 ? MAP_PAD_Y + ln.y + MAP_NODE_H / 2 : MAP_PAD_Y + ln.y;
  return e(
    "div",
    {
      className: `mm-node d${Math.min(ln.depth, 2)}${selected ? " sel" : ""}${editing ? " editing" : ""}`,
      "data-id": ln.id,
      role: "treeitem",
      "aria-level": ln.depth + 1,
      "aria-selected": selected,
      "aria-expanded": ln.hasKids ? !ln.collapsed : undefined,
      "aria-label": label || L("(empty)", "（空）"),
      tabIndex: focusable ? 0 : -1,
      title: node.detail || label,
      style: { left, top, width: mapNodeWidth(ln.depth), "--mm-c": color },
      onClick: () => on.boxClick(ln.id),
      onDoubleClick: () => on.boxDoubleClick(ln.id),
      onFocus: (ev) => ev.target === ev.currentTarget && on.boxFocus(ln.id),
    },
    editing
      ? e(RenameField, { draft: editing.draft, onDraft: on.draft, onKey: (ev) => on.renameKey(ev, ln.id), onLeave: () => on.renameLeave(ln.id) })
      : label
        ? e("span", { className: "mm-label" }, label)
        : e("span", { className: "mm-label mm-empty-label" }, L("(empty)", "（空）")),
    ln.hasKids
      ? e(
          "button",
          {
            type: "button",
            className: "mm-toggle",
            tabIndex: -1,
            "aria-label": ln.collapsed ? L("Expand", "展开") : L("Collapse", "收起"),
            title: ln.collapsed ? L("Expand", "展开") : L("Collapse", "收起"),
            onClick: (ev) => {
              ev.stopPropagation();
              on.toggle(ln.id);
            },
            onDoubleClick: stop,
          },
          ln.collapsed ? "+" + kids : "−",
        )
      : null,
  );
}

function ToolsBar({ ln, scale, place, on }) {
  const centre = ln.depth === 0;
  const left = (MAP_PAD_X + ln.x) * scale;
  const top = (MAP_PAD_Y + ln.y) * scale - (centre ? 46 : 36);
  const button = (text, hover, onClick, extra = {}) =>
    e("button", { type: "button", title: hover, onClick, ...extra }, text);
  return e(
    "div",
    { className: "mm-actions", style: { left, top }, onMouseDown: stop, onClick: stop, onDoubleClick: stop },
    button(L("Rename", "改字"), L("Rename (or double-click the box)", "改文字（也可以双击方框）"), () => on.rename(ln.id)),
    button(L("+ Child", "+ 下一级"), L("Add a box below this one (Tab)", "在它下面加一个（Tab）"), () => on.addChild(ln.id)),
    centre
      ? null
      : [
          button(L("+ Sibling", "+ 同级"), L("Add a box alongside (Return)", "在它旁边加一个（回车）"), () => on.addSibling(ln.id), { key: "s" }),
          button("↑", L("Move up", "上移"), () => on.move(ln.id, -1), { key: "u", disabled: place.index <= 0, "aria-label": L("Move up", "上移") }),
          button("↓", L("Move down", "下移"), () => on.move(ln.id, 1), { key: "d", disabled: place.index >= place.count - 1, "aria-label": L("Move down", "下移") }),
          button(L("Delete", "删除"), L("Delete this box and everything under it (Delete)", "删掉它和它下面的所有内容（Delete）"), () => on.remove(ln.id), {
            key: "x",
            className: "danger",
          }),
        ],
  );
}

/**
 * Props: `layout`, `scale`, `selected` (id or null), `editing` (the open
 * rename or null), `busy`, `place` (the selection's { index, count } among
 * its siblings), `canvasRef`, and `on`, the handlers:
 * boxClick, boxDoubleClick, boxFocus, toggle, draft, renameKey, renameLeave,
 * canvasDown, canvasClick, rename, addChild, addSibling, move, remove, zoom.
 */
export function MapCanvas({ layout, scale, selected, editing, busy, place, canvasRef, on }) {
  const size = drawingSize(layout);
  const sel = selected ? layout.nodes.find((n) => n.id === selected) : null;
  // One box is reached by Tab: the selected one, else the centre.
  const tabId = sel ? sel.id : layout.nodes.length ? layout.nodes[layout.nodes.length - 1].id : null;
  return e(
    "div",
    { className: "mm-canvas-wrap" },
    e(
      "div",
      {
        className: "mm-canvas" + (busy ? " busy" : ""),
        ref: canvasRef,
        tabIndex: -1,
        role: "tree",
        "aria-label": L("Mind map", "思维导图"),
        "aria-busy": busy || undefined,
        onMouseDown: on.canvasDown,
        onClick: (ev) => {
          if (!ev.target.closest(".mm-node, .mm-actions")) on.canvasClick();
        },
      },
      e(
        "div",
        { className: "mm-stage", style: { width: size.width * scale, height: size.height * scale } },
        e(
          "div",
          { className: "mm-drawing", style: { width: size.width, height: size.height, transform: `scale(${scale})` } },
          e(
            "svg",
            { className: "mm-links", width: size.width, height: size.height, "aria-hidden": "true" },
            layout.links.map((k) =>
              e("path", {
                key: k.to.id,
                d: linkPath(k.from, k.to),
                stroke: mapBranchColor(k.to.branch),
                strokeWidth: 2,
                strokeOpacity: 0.55,
                fill: "none",
              }),
            ),
          ),
          layout.nodes.map((ln) =>
            e(Box, {
              key: ln.id,
              ln,
              selected: ln.id === selected,
              editing: editing && editing.id === ln.id ? editing : null,
              focusable: ln.id === tabId,
              on,
            }),
          ),
        ),
        sel && !editing && !busy ? e(ToolsBar, { ln: sel, scale, place, on }) : null,
      ),
    ),
    e(
      "div",
      { className: "mm-zoom" },
      e("button", { type: "button", onClick: () => on.zoom(-1), title: L("Zoom out", "缩小"), "aria-label": L("Zoom out", "缩小") }, "−"),
      e("button", { type: "button", className: "mm-zoom-level", onClick: () => on.zoom(0), title: L("Back to 100%", "恢复到 100%") }, Math.round(scale * 100) + "%"),
      e("button", { type: "button", onClick: () => on.zoom(1), title: L("Zoom in", "放大"), "aria-label": L("Zoom in", "放大") }, "+"),
    ),
  );
}
