// The mind-map dialog: shows the map a mode passes in and lets the person
// select, rename, add, move, delete and fold boxes, explain a box in a line,
// undo, zoom, copy or save the outline and ask for a new drawing. The mode
// owns the map and its storage: every change goes to `onSave` at once, as a
// whole new tree.
//
// The current tree, the open rename, the undo history and the identity of the
// loaded map live in refs, the source of truth for every handler, so quick
// key presses never act on a tree an earlier press already replaced; drawn
// state mirrors them. The map is taken afresh only when its identity
// (`createdAt`) changes: the echo of the person's own change resets nothing.
import { e, useEffect, useLayoutEffect, useMemo, useRef, useState } from "../foundation/react.js";
import { L, KEY } from "../foundation/lang.js";
import { DropMenu } from "../foundation/menu.js";
import { copyText, saveTextFile, slugForTitle } from "../foundation/services.js";
import { MAP_DEPTH_MAX, layoutMindMap, mapBranchColor, mapDrawable, mapFind, mapFindParent, mindMapAsText, withMapIds } from "./model.js";
import {
  FLASH_MS,
  blankMapNode,
  canAddChild,
  mapIdentity,
  pushHistory,
  scrollToKeep,
  shortcutFor,
  siblingPlace,
  tidyLabel,
  withChildAdded,
  withDetail,
  withLabel,
  withNodeMoved,
  withNodeRemoved,
  withSiblingAdded,
  zoomed,
} from "./edits.js";
import { MapCanvas, boxRect } from "./canvas.js";
import { DetailLine } from "./detail-line.js";
import { RedrawConfirm } from "./redraw-confirm.js";
import { isTextField, isTopmostDialog, useDialogFocus } from "./dialog-focus.js";

let headingSeq = 0;

// The stored tree as the dialog shows it, with ids; nothing for a map it cannot draw.
const shownTree = (m) => (m && m.root && mapDrawable(m.root) ? withMapIds(m.root) : null);

/**
 * The mind-map dialog. Props:
 *   title       shown after the heading (the reading's or session's title)
 *   fileName    stem of the saved file's suggested name
 *   map         the stored MindMap, or null before the first drawing
 *   busy        the caller is drawing a map now
 *   error       the caller's last failure, shown under the head when not empty
 *   onGenerate  () → draw the map (again)
 *   onSave      (root) → the person changed the tree: store it, stamp `editedAt`
 *   onClose     () → close the dialog
 *   onJump      (para) → go to that 1-based paragraph; optional
 */
export function MindMapModal(props) {
  const { title, map, busy, error, onJump } = props;
  const live = useRef(props);
  live.current = props;

  const identity = mapIdentity(map);
  const [tree, setTreeDrawn] = useState(() => shownTree(map));
  // A stored map deeper than the dialog draws is offered for a new drawing instead.
  const root = map ? map.root : null;
  const undrawable = useMemo(() => !!root && !mapDrawable(root), [root]);
  const [collapsed, setCollapsedDrawn] = useState(() => new Set());
  const [selected, setSelectedDrawn] = useState(null);
  const [editing, setEditingDrawn] = useState(null);
  const [scale, setScale] = useState(1);
  const [flash, setFlash] = useState("");
  const [confirmRedraw, setConfirmDrawn] = useState(false);
  const [canUndo, setCanUndo] = useState(false);

  const treeRef = useRef(tree);
  const identityRef = useRef(identity);
  const historyRef = useRef([]);
  const editRef = useRef(null);
  const selRef = useRef(null);
  const collapsedRef = useRef(collapsed);
  const confirmRef = useRef(false);
  const busyRef = useRef(busy);
  busyRef.current = !!busy;
  const flashSeq = useRef(0);
  const flashTimer = useRef(null);
  const renameAtDown = useRef(false);

  const dialogRef = useRef(null);
  const canvasRef = useRef(null);
  const headingId = useMemo(() => "mm-heading-" + ++headingSeq, []);

  const layout = useMemo(() => layoutMindMap(tree, collapsed), [tree, collapsed]);
  const layoutRef = useRef(layout);
  layoutRef.current = layout;

  // Every operation reads the refs, so one stable set serves all renders and the key listener.
  const ops = useMemo(() => {
    const setTree = (t) => {
      treeRef.current = t;
      setTreeDrawn(t);
    };
    const setSel = (id) => {
      selRef.current = id;
      setSelectedDrawn(id);
    };
    const setEdit = (ed) => {
      editRef.current = ed;
      setEditingDrawn(ed);
    };
    const setCollapsed = (s) => {
      collapsedRef.current = s;
      setCollapsedDrawn(s);
    };
    const setConfirm = (open) => {
      confirmRef.current = open;
      setConfirmDrawn(open);
    };
    const saved = (t) => {
      if (typeof live.current.onSave === "function") live.current.onSave(t);
    };

    const say = (msg) => {
      const token = ++flashSeq.current;
      setFlash(msg);
      clearTimeout(flashTimer.current);
      // a newer message keeps its own full time; this timer clears only its own
      flashTimer.current = setTimeout(() => {
        if (flashSeq.current === token) setFlash("");
      }, FLASH_MS);
    };

    const commit = (next, keepUndo) => {
      if (!keepUndo) {
        historyRef.current = pushHistory(historyRef.current, treeRef.current);
        setCanUndo(true);
      }
      setTree(next);
      saved(next);
    };

    const undo = () => {
      if (busyRef.current) return;
      const h = historyRef.current;
      if (!h.length) return;
      const prev = h[h.length - 1];
      historyRef.current = h.slice(0, -1);
      setCanUndo(h.length > 1);
      setEdit(null);
      setTree(prev);
      saved(prev);
      if (selRef.current && !mapFind(prev, selRef.current)) setSel(null);
      say(L("Undone", "已撤销"));
    };

    const beginEdit = (id, fresh, before) => {
      const node = mapFind(treeRef.current, id);
      if (!node) return;
      setEdit({ id, draft: fresh ? "" : String(node.label ?? ""), fresh: !!fresh, before: fresh ? before ?? null : null });
      setSel(id);
    };

    // A fresh box that ends empty goes as if it had never been added: the add's undo entry is popped.
    const dropFresh = (ed) => {
      const h = historyRef.current;
      const base = h[h.length - 1];
      if (base && !mapFind(base, ed.id)) {
        historyRef.current = h.slice(0, -1);
        setCanUndo(h.length > 1);
        setTree(base);
        saved(base);
      } else {
        const out = withNodeRemoved(treeRef.current, ed.id);
        if (out) {
          setTree(out.tree);
          saved(out.tree);
        }
      }
      setSel(ed.before && mapFind(treeRef.current, ed.before) ? ed.before : null);
    };

    const finishEdit = (save) => {
      const ed = editRef.current;
      if (!ed) return false;
      setEdit(null);
      const t = treeRef.current;
      const node = mapFind(t, ed.id);
      if (!node) return false;
      const text = tidyLabel(ed.draft);
      if (ed.fresh) {
        if (save && text) {
          commit(withLabel(t, ed.id, text), true);
          return true;
        }
        dropFresh(ed);
        return false;
      }
      if (save && text && text !== node.label) commit(withLabel(t, ed.id, text));
      return !!text;
    };

    const expand = (id) => {
      if (!collapsedRef.current.has(id)) return;
      const s = new Set(collapsedRef.current);
      s.delete(id);
      setCollapsed(s);
    };
    const toggle = (id) => {
      const s = new Set(collapsedRef.current);
      if (s.has(id)) s.delete(id);
      else s.add(id);
      setCollapsed(s);
    };
    const expandAll = () => setCollapsed(new Set());

    const addChild = (pid) => {
      const t = treeRef.current;
      if (busyRef.current || !mapFind(t, pid)) return;
      if (!canAddChild(t, pid)) {
        say(L(`A map goes at most ${MAP_DEPTH_MAX} levels deep`, `导图最多只能往下分 ${MAP_DEPTH_MAX} 层`));
        return;
      }
      const box = blankMapNode();
      commit(withChildAdded(t, pid, box));
      expand(pid);
      beginEdit(box.id, true, pid);
    };

    const addSibling = (id) => {
      const t = treeRef.current;
      if (busyRef.current || !t) return;
      if (t.id === id) return addChild(id);
      const box = blankMapNode();
      const next = withSiblingAdded(t, id, box);
      if (next === t) return;
      commit(next);
      beginEdit(box.id, true, id);
    };

    const removeNode = (id) => {
      const t = treeRef.current;
      if (busyRef.current || !t || t.id === id) return;
      const out = withNodeRemoved(t, id);
      if (!out) return;
      if (editRef.current && !mapFind(out.tree, editRef.current.id)) setEdit(null);
      commit(out.tree);
      setSel(out.select);
      const label = out.removed.label;
      say(
        L(
          "Deleted “" + (label || "the box") + "” — " + KEY + "Z brings it back",
          "已删除「" + (label || "这个方框") + "」，按 " + KEY + "Z 可以撤销",
        ),
      );
    };

    const moveNode = (id, dir) => {
      const t = treeRef.current;
      if (busyRef.current || !t) return;
      const next = withNodeMoved(t, id, dir);
      if (next !== t) commit(next);
    };

    const saveDetail = (id, value) => {
      const t = treeRef.current;
      if (busyRef.current || !t) return;
      const next = withDetail(t, id, value);
      if (next !== t) commit(next);
    };

    // A click on a box ends any open rename (saving it) before the box is selected.
    const select = (id) => {
      if (editRef.current && editRef.current.id !== id) finishEdit(true);
      if (mapFind(treeRef.current, id)) setSel(id);
    };

    const redraw = () => {
      if (busyRef.current) return;
      const m = live.current.map;
      if (m && m.editedAt) setConfirm(true);
      else if (typeof live.current.onGenerate === "function") live.current.onGenerate();
    };

    const copyOutline = async () => {
      const ok = await copyText(mindMapAsText(treeRef.current));
      say(ok ? L("Copied", "已复制") : L("Couldn’t copy", "复制失败"));
    };

    const saveOutline = async () => {
      try {
        const ok = await saveTextFile(slugForTitle(live.current.fileName) + "-map.md", mindMapAsText(treeRef.current));
        if (ok) say(L("Saved", "已保存"));
      } catch {
        say(L("Couldn’t save", "保存失败"));
      }
    };

    // Closing ends an open rename as leaving the field would, so a blank new box never stays stored.
    const close = () => {
      if (editRef.current) finishEdit(true);
      if (typeof live.current.onClose === "function") live.current.onClose();
    };

    const zoom = (dir) => setScale((s) => (dir === 0 ? 1 : zoomed(s, dir)));

    const runShortcut = (action, id) => {
      const t = treeRef.current;
      switch (action) {
        case "undo":
          return undo();
        case "addChild":
          return addChild(id);
        case "addSibling":
          return addSibling(id);
        case "remove":
          return removeNode(id);
        case "rename":
          return beginEdit(id, false, null);
        case "clearSelection":
          return setSel(null);
        case "parent": {
          const p = mapFindParent(t, id);
          return p ? setSel(p.id) : undefined;
        }
        case "firstChild": {
          const n = mapFind(t, id);
          if (!n || !n.children.length) return undefined;
          expand(id);
          return setSel(n.children[0].id);
        }
        case "previous":
        case "next": {
          const place = siblingPlace(t, id);
          if (!place.parent) return undefined;
          const to = place.parent.children[place.index + (action === "next" ? 1 : -1)];
          return to ? setSel(to.id) : undefined;
        }
        default:
          return undefined;
      }
    };

    const onKey = (ev) => {
      const id = selRef.current;
      const ln = id ? layoutRef.current.nodes.find((n) => n.id === id) : null;
      const t = ev.target;
      const action = shortcutFor(ev, {
        tree: !!treeRef.current,
        busy: busyRef.current,
        confirm: confirmRef.current,
        // keys in an open menu belong to it, as typed keys belong to a field
        inField: isTextField(t) || !!(t && t.closest && t.closest("[role=menu]")),
        onButton: !!(t && t.closest && t.closest("button, a[href]")),
        editing: !!editRef.current,
        selected: id ? { visible: !!ln, centre: !!treeRef.current && treeRef.current.id === id, hasKids: !!(ln && ln.hasKids) } : null,
      });
      if (!action) return;
      ev.preventDefault();
      runShortcut(action, id);
    };

    const renameKey = (ev, id) => {
      // keys typed in the field never reach the dialog's shortcuts
      ev.stopPropagation();
      if (ev.nativeEvent.isComposing || ev.keyCode === 229) return;
      if (ev.key === "Enter") {
        ev.preventDefault();
        finishEdit(true);
      } else if (ev.key === "Escape") {
        ev.preventDefault();
        finishEdit(false);
      } else if (ev.key === "Tab") {
        ev.preventDefault();
        if (finishEdit(true) && !ev.shiftKey) addChild(id);
      }
    };

    const on = {
      boxClick: (id) => {
        if (editRef.current && editRef.current.id === id) return;
        select(id);
      },
      boxDoubleClick: (id) => {
        if (!busyRef.current) beginEdit(id, false, null);
      },
      boxFocus: (id) => {
        if (selRef.current !== id) select(id);
      },
      toggle,
      draft: (text) => {
        if (editRef.current) setEdit({ ...editRef.current, draft: text });
      },
      renameKey,
      renameLeave: (id) => {
        if (editRef.current && editRef.current.id === id) finishEdit(true);
      },
      canvasDown: () => {
        renameAtDown.current = !!editRef.current;
      },
      canvasClick: () => {
        if (!renameAtDown.current && !editRef.current) setSel(null);
        renameAtDown.current = false;
      },
      rename: (id) => beginEdit(id, false, null),
      addChild,
      addSibling,
      move: moveNode,
      remove: removeNode,
      zoom,
    };

    const reset = (m) => {
      setTree(shownTree(m));
      setCollapsed(new Set());
      setSel(null);
      setEdit(null);
      historyRef.current = [];
      setCanUndo(false);
    };

    return { on, onKey, close, undo, expandAll, copyOutline, saveOutline, redraw, saveDetail, setConfirm, finishEdit, reset };
  }, []);

  // A new drawing (another identity) replaces everything but the zoom and a shown flash.
  useLayoutEffect(() => {
    if (identity === identityRef.current) return;
    identityRef.current = identity;
    ops.reset(live.current.map);
  }, [identity]);

  useDialogFocus(dialogRef, { onEscape: ops.close, onKey: ops.onKey });

  // The caller taking the dialog away ends an open rename the same way as closing it.
  useEffect(
    () => () => {
      clearTimeout(flashTimer.current);
      if (editRef.current) ops.finishEdit(true);
    },
    [],
  );

  // Keep the selected box 40 px inside the canvas, scrolling the canvas alone.
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    const ln = selected ? layoutRef.current.nodes.find((n) => n.id === selected) : null;
    if (!canvas || !ln) return;
    const to = scrollToKeep(boxRect(ln, scale), {
      scrollLeft: canvas.scrollLeft,
      scrollTop: canvas.scrollTop,
      width: canvas.clientWidth,
      height: canvas.clientHeight,
    });
    if (to.left !== canvas.scrollLeft) canvas.scrollLeft = to.left;
    if (to.top !== canvas.scrollTop) canvas.scrollTop = to.top;
  }, [selected]);

  // The keyboard follows the selection: focus on a box moves with it, and focus lost
  // with a removed element comes back into the dialog, before the next key press.
  useLayoutEffect(() => {
    const dlg = dialogRef.current;
    if (!dlg || !isTopmostDialog(dialogRef)) return;
    const active = document.activeElement;
    const lost = !active || active === document.body || !active.isConnected;
    const onBox = !!(active && active.classList && active.classList.contains("mm-node"));
    if (!lost && !onBox && active !== canvasRef.current) return;
    const el = selected ? dlg.querySelector(`.mm-node[data-id="${CSS.escape(selected)}"]`) : null;
    if (el && el !== active) el.focus({ preventScroll: true });
    else if (!el && lost) (canvasRef.current || dlg).focus({ preventScroll: true });
  });

  const selLn = selected ? layout.nodes.find((n) => n.id === selected) : null;
  const place = selLn && tree ? siblingPlace(tree, selected) : { index: 0, count: 1 };
  const items = tree
    ? [
        { label: L("Undo", "撤销"), keys: KEY + "Z", disabled: !canUndo || !!busy, onClick: ops.undo },
        { label: L("Expand all", "全部展开"), disabled: collapsed.size === 0, onClick: ops.expandAll },
        "-",
        { label: L("Copy outline", "复制大纲"), onClick: ops.copyOutline },
        { label: L("Save as .md file", "存成 .md 文件"), onClick: ops.saveOutline },
        "-",
        {
          label: L("Redraw with AI", "让 AI 重新画"),
          desc: map && map.editedAt ? L("Replaces your edits", "会替换掉你改过的内容") : undefined,
          disabled: !!busy,
          onClick: ops.redraw,
        },
        "-",
        {
          note: L(
            "Double-click a box to rename it · Tab adds a box below · Return adds one alongside · Delete removes · " + KEY + "Z undoes",
            "双击方框改文字 · Tab 加下一级 · 回车加同级 · Delete 删除 · " + KEY + "Z 撤销",
          ),
        },
      ]
    : null;

  return e(
    "div",
    {
      className: "pm-modal-overlay mm-overlay",
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget) ops.close();
      },
    },
    e(
      "section",
      { className: "pm-modal mm-modal", role: "dialog", "aria-modal": "true", "aria-labelledby": headingId, tabIndex: -1, ref: dialogRef },
      e(
        "header",
        { className: "sn-head mm-head" },
        e("h2", { id: headingId, className: "mm-heading" }, L("Mind map", "思维导图")),
        title ? e("span", { className: "mm-title", title }, title) : null,
        e(
          "div",
          { className: "mm-head-tools" },
          busy && tree
            ? e("span", { className: "lq-stage mm-stage-line" }, e("span", { className: "rd-tr-spin", "aria-hidden": "true" }), L("Redrawing…", "正在重新画…"))
            : null,
          e("span", { className: "mm-flash", role: "status", "aria-live": "polite", hidden: !flash || (busy && tree) ? true : undefined }, flash),
          tree ? e(DropMenu, { label: "⋯", title: L("More", "更多"), items, alignRight: true, buttonClass: "mm-more" }) : null,
          e("button", { type: "button", className: "pm-chat-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: ops.close }, "✕"),
        ),
      ),
      error ? e("div", { className: "pm-reffile-error mm-error", role: "alert" }, String(error)) : null,
      tree
        ? [
            e(MapCanvas, { key: "canvas", layout, scale, selected, editing, busy: !!busy, place, canvasRef, on: ops.on }),
            selLn
              ? e(DetailLine, {
                  key: "detail",
                  id: selLn.id,
                  node: selLn.node,
                  color: mapBranchColor(selLn.branch),
                  busy: !!busy,
                  onJump: typeof onJump === "function" ? onJump : null,
                  onSaveDetail: ops.saveDetail,
                })
              : null,
          ]
        : e(
            "div",
            { className: "sn-empty mm-empty" },
            busy
              ? e("p", { className: "lq-stage" }, e("span", { className: "rd-tr-spin", "aria-hidden": "true" }), L("Reading it all and working out the structure…", "正在通读、理出结构…"))
              : [
                  undrawable
                    ? e(
                        "p",
                        { key: "p", className: "mm-undrawable" },
                        L(
                          `This map can’t be shown: it goes more than ${MAP_DEPTH_MAX} levels deep. Draw it again to replace it.`,
                          `这张图显示不了：它往下分了超过 ${MAP_DEPTH_MAX} 层。重新画一张就能替换它。`,
                        ),
                      )
                    : e(
                        "p",
                        { key: "p" },
                        L(
                          "The AI draws the structure as a map. Afterwards you can rename, add, move and delete boxes yourself.",
                          "AI 会先把结构画成一张图，画好之后你可以自己改字、加分支、挪位置、删掉。",
                        ),
                      ),
                  e(
                    "button",
                    { key: "b", type: "button", className: "pm-send-btn", onClick: () => typeof live.current.onGenerate === "function" && live.current.onGenerate() },
                    L("Draw the map", "开始画"),
                  ),
                ],
          ),
    ),
    confirmRedraw
      ? e(RedrawConfirm, {
          onKeep: () => ops.setConfirm(false),
          onRedraw: () => {
            ops.setConfirm(false);
            if (typeof live.current.onGenerate === "function") live.current.onGenerate();
          },
        })
      : null,
  );
}
