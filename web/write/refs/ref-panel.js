// The reference files panel: the list (add, hint, reading and error lines, one
// row per file) and the viewer of one file, passage by passage, with the
// passages the AI read last time marked when it read some but not all of them.
// File names and contents are drawn as text.
import { e, useRef, useLayoutEffect } from "../../foundation/react.js";
import { L, colorForCollaborator } from "../../foundation/lang.js";
import { PlusIcon } from "../../foundation/icons.js";
import { refChunks } from "../ai/ai-context.js";
import { MAX_REF_FILES, REF_FILE_KINDS, refFileSize, refFilesOf, refHintText, someShown } from "./ref-files.js";

const HIGHLIGHT_OFFSET = 90;

function RefViewer({ file, shownList, collabs, onBack }) {
  const bodyRef = useRef(null);
  const chunks = refChunks(file);
  const marked = someShown(shownList, chunks.length) ? new Set(shownList) : null;
  useLayoutEffect(() => {
    const body = bodyRef.current;
    if (!body || !marked) return;
    const first = body.querySelector(".wr-ref-passage.read");
    // The nearest scrolling box moves, never the page.
    let box = body.parentElement;
    while (box && box !== document.body && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
    if (!first || !box || box === document.body) return;
    box.scrollTop += first.getBoundingClientRect().top - box.getBoundingClientRect().top - HIGHLIGHT_OFFSET;
  }, [file.id]);
  const who =
    file.addedBy === "ai"
      ? L("Saved by " + (file.byName || "AI"), "由 " + (file.byName || "AI") + " 存的")
      : L("Added by you", "你放的");
  return e(
    "div",
    { className: "wr-ref-viewer" },
    e("button", { type: "button", className: "wr-link-btn wr-ref-back", onClick: onBack }, "‹ " + L("All files", "全部文件")),
    e("div", { className: "wr-ref-view-name" }, file.name),
    e(
      "div",
      { className: "wr-ref-view-meta" },
      who + " · " + refFileSize(file),
      marked ? e("span", { className: "wr-ref-legend" }, L("highlighted: what the AI read last time", "标色的是 AI 上次看的段落")) : null,
    ),
    e(
      "div",
      { className: "wr-ref-passages", ref: bodyRef },
      chunks.map((c, i) => e("div", { key: i, className: "wr-ref-passage" + (marked && marked.has(i) ? " read" : "") }, c)),
    ),
  );
}

/** The file open in the viewer, or null while the list shows. `w`: the workspace. */
export function openRefFile(w) {
  const id = w.ai.openFileId;
  return id ? refFilesOf(w.life.doc).find((f) => f.id === id) || null : null;
}

/** The panel's content. `w`: the workspace (its `ai` holds the files' state). */
export function renderRefFilesContent(w) {
  const ai = w.ai;
  const doc = w.life.doc;
  const files = refFilesOf(doc);
  const collabs = w.settings.collaborators;
  const open = openRefFile(w);
  if (open) {
    return e(RefViewer, { key: open.id, file: open, shownList: ai.refShown[open.id], collabs, onBack: () => ai.setOpenFileId(null) });
  }
  const full = files.length >= MAX_REF_FILES;
  let input = null;
  return e(
    "div",
    { className: "wr-refs-place" },
    e("input", {
      type: "file",
      multiple: true,
      accept: REF_FILE_KINDS,
      className: "wr-ref-input",
      hidden: true,
      ref: (el) => (input = el),
      onChange: (ev) => {
        const chosen = [...(ev.target.files || [])];
        ev.target.value = "";
        if (chosen.length) ai.handleRefFileUpload(chosen);
      },
    }),
    e(
      "button",
      {
        type: "button",
        className: "wr-ref-add" + (full ? " faded" : ""),
        "aria-disabled": full ? "true" : undefined,
        onClick: () => !full && input && input.click(),
      },
      e(PlusIcon, { size: 14 }),
      L("Add files…", "添加文件…"),
    ),
    e("p", { className: "wr-refs-intro" }, refHintText()),
    ai.reading > 0 ? e("p", { className: "wr-ref-reading" }, L("Reading the file…", "正在读取文件…")) : null,
    ai.refError ? e("p", { className: "wr-ref-error", role: "alert" }, ai.refError) : null,
    files.length
      ? e(
          "ul",
          { className: "wr-ref-list" },
          files.map((f) =>
            e(
              "li",
              { key: f.id, className: "wr-ref-row" },
              e("button", { type: "button", className: "wr-ref-name", title: L("Open", "打开看看"), onClick: () => ai.setOpenFileId(f.id) }, f.name),
              f.addedBy === "ai"
                ? e("span", { className: "wr-ref-badge", style: { color: colorForCollaborator(f.byCollabId, collabs) } }, f.byName || "AI")
                : null,
              e("span", { className: "wr-ref-size" }, refFileSize(f)),
              e(
                "button",
                { type: "button", className: "wr-ref-remove", "aria-label": L("Remove", "移除"), title: L("Remove", "移除"), onClick: () => ai.removeRefFile(f.id) },
                "✕",
              ),
            ),
          ),
        )
      : e("p", { className: "wr-ref-none" }, L("No reference files attached yet.", "还没有附参考文件。")),
  );
}
