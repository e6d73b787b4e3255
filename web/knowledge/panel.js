// The knowledge-base drawer, opened over any mode: the head with its counts,
// the find box and the add buttons, the line of an add, the two tabs, the body
// (viewer, ask tab, find results or list) and the removal question.
// It is made afresh at every opening; the add and the questions belong to the
// page (import-job.js, ask.js), so they go on while it is closed.
import { e, useState, useEffect, useRef, useCallback } from "../foundation/react.js";
import { L, uid } from "../foundation/lang.js";
import { SearchIcon, PlusIcon } from "../foundation/icons.js";
import { READABLE_EXTS } from "../import/index.js";
import { KB_EVENT, kbLoadIndex, kbLoadIndexChecked, indexUnreadableNotice, kbReadingIndex, kbAllDocs, kbFileDoc, kbReadingDoc, kbRemove } from "./store.js";
import { useDialogFocus } from "../foundation/dialog.js";
import { kbFindSteps, findWords } from "./paras.js";
import { makeSlicer, drainSliced } from "./slices.js";
import { atMostEvery } from "../foundation/page-turn.js";
import { importState, importFiles, importRunning, dismissJob } from "./import-job.js";
import { shellFolderPicker, pickShellFolder } from "./shell-folder.js";
import { askState, loadAskHistory } from "./ask.js";
import { sourceTarget } from "./ask-model.js";
import { jobRunningText, jobDoneText, skippedLine, removeQuestion, prepareFileGroups } from "./panel-text.js";
import { KbList, KbResults, KbViewer, KbTypeSample } from "./panel-views.js";
import { AskTab } from "./ask-view.js";

const FIND_DELAY_MS = 250;
/** How often, at most, changes that follow one another redraw the file list (the last always does). */
const LIST_RELOAD_MS = 500;
const PICK_EXTS = [...READABLE_EXTS, "doc", "ppt"].map((x) => "." + x).join(",");

function usePageState(state) {
  const [value, setValue] = useState(state.get);
  useEffect(() => {
    setValue(state.get());
    return state.subscribe(setValue);
  }, [state]);
  return value;
}

export { markWords } from "./panel-views.js";
export { importFiles } from "./import-job.js";

export function KnowledgePanel({ tab: startTab, open, openWords, onClose, onOpenReading }) {
  const [files, setFiles] = useState([]);
  const [readings, setReadings] = useState([]);
  const [tab, setTab] = useState(startTab === "ask" ? "ask" : "all");
  const [findText, setFindText] = useState("");
  const [found, setFound] = useState(null);
  const [view, setView] = useState(null);
  const [showSkipped, setShowSkipped] = useState(false);
  const [removal, setRemoval] = useState(null);
  const [removeError, setRemoveError] = useState("");
  const [addError, setAddError] = useState("");
  const [listError, setListError] = useState("");
  const [chosen, setChosen] = useState({});
  const [mount] = useState(uid);
  const job = usePageState(importState).job;
  const asking = usePageState(askState);
  const panelRef = useRef(null);
  const bodyRef = useRef(null);
  const filesInput = useRef(null);
  const folderInput = useRef(null);
  const findSeq = useRef(0);
  // Each opening of a document, and anything that leaves the viewer, takes a
  // new number: a document that took long to read never covers what came after.
  const openSeq = useRef(0);
  const alive = useRef(true);
  const removeCancel = useRef(null);
  const removalRef = useRef(removal);
  removalRef.current = removal;
  const viewRef = useRef(view);
  viewRef.current = view;
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  // The list of files; one that cannot be read is said so, never shown as empty.
  const reloadFiles = useCallback(async () => {
    try {
      const list = await kbLoadIndexChecked();
      if (!alive.current) return;
      setFiles([...list]);
      setListError("");
    } catch {
      if (!alive.current) return;
      setFiles([]);
      setListError(indexUnreadableNotice());
    }
  }, []);

  const leaveViewer = () => {
    openSeq.current++;
    setView(null);
  };

  const openDoc = useCallback(async (kind, id, para, words) => {
    const seq = ++openSeq.current;
    const isRead = kind === "read";
    const list = isRead ? await kbReadingIndex() : await kbLoadIndex();
    const entry = list.find((x) => x.id === id);
    if (!entry) return false;
    const doc = isRead ? await kbReadingDoc(entry) : await kbFileDoc(entry, makeSlicer().pause);
    if (!doc) return false;
    if (seq !== openSeq.current || !alive.current) return false;
    setView({ doc, para: para === null || para === undefined ? null : Number(para) || 0, words: words && words.length ? words : null });
    return true;
  }, []);

  // Escape leaves a removal question first, then the viewer, then the panel.
  useDialogFocus(panelRef, {
    initial: panelRef,
    onClose: () => {
      if (removalRef.current) setRemoval(null);
      else if (viewRef.current) leaveViewer();
      else closeRef.current();
    },
  });

  // The removal question takes the focus on its Cancel button, and gives it back to the panel.
  useEffect(() => {
    if (removal && removeCancel.current) removeCancel.current.focus({ preventScroll: true });
    else if (!removal && document.activeElement === document.body && panelRef.current) panelRef.current.focus({ preventScroll: true });
  }, [removal]);

  // Opening: the lists, the history, the requested document; the change event.
  useEffect(() => {
    alive.current = true;
    dismissJob();
    const warm = setTimeout(prepareFileGroups, 0);
    (async () => {
      await reloadFiles();
      const r = await kbReadingIndex();
      if (!alive.current) return;
      setReadings(r);
      if (open && open.id !== undefined && open.id !== null) await openDoc(open.kind === "read" ? "read" : "file", open.id, open.para, openWords);
    })();
    loadAskHistory();
    // A change reloads the list at once, and changes that follow within
    // LIST_RELOAD_MS once more at its end: while files go in one after
    // another, each drawn into the list as it came moved every row below
    // it and had the engine paint the list again, frames' worth per file.
    const reload = atMostEvery(LIST_RELOAD_MS, reloadFiles);
    const onChanged = () => reload.call();
    window.addEventListener(KB_EVENT, onChanged);
    return () => {
      alive.current = false;
      clearTimeout(warm);
      reload.cancel();
      window.removeEventListener(KB_EVENT, onChanged);
    };
    // once per opening
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Find: 250 ms after the last change, or after the number of files or readings changed.
  useEffect(() => {
    const q = findText.trim();
    const seq = ++findSeq.current;
    if (!q) {
      setFound(null);
      return undefined;
    }
    const t = setTimeout(async () => {
      const slicer = makeSlicer();
      const docs = await kbAllDocs(slicer.pause);
      if (seq !== findSeq.current) return;
      const results = await drainSliced(kbFindSteps(docs, findText), slicer.pause);
      if (seq !== findSeq.current) return;
      setFound({ query: findText, results });
    }, FIND_DELAY_MS);
    return () => clearTimeout(t);
  }, [findText, files.length, readings.length]);

  const onFindChange = (ev) => {
    setFindText(ev.target.value);
    setTab("all");
    leaveViewer();
  };

  const startAdd = (list, fromFolder) => {
    if (!list.some((f) => !String(f.name).startsWith("."))) return;
    setAddError("");
    setTab("all");
    setFindText("");
    leaveViewer();
    setShowSkipped(false);
    importFiles(list, fromFolder);
  };

  const pick = (fromFolder) => (ev) => {
    const list = [...(ev.target.files || [])];
    ev.target.value = "";
    startAdd(list, fromFolder);
  };

  // In the desktop program the shell picks the folder (its web view's chooser picks files only).
  const addFolder = async () => {
    const bridge = shellFolderPicker();
    if (!bridge) {
      if (folderInput.current) folderInput.current.click();
      return;
    }
    setAddError("");
    try {
      const list = await pickShellFolder(bridge, L("Add a folder", "添加文件夹"));
      if (list && !importRunning()) startAdd(list, true);
    } catch (err) {
      setAddError(L("The folder could not be read: ", "这个文件夹读不出来：") + (err && err.message ? err.message : String(err)));
    }
  };

  const confirmRemoval = async () => {
    const r = removal;
    setRemoval(null);
    setRemoveError("");
    if (view && view.doc.kind === "file" && r.ids.includes(view.doc.id)) leaveViewer();
    try {
      await kbRemove(r.ids);
    } catch (err) {
      setRemoveError(err && err.message ? err.message : String(err));
    }
  };

  const openSource = (s) => {
    const t = sourceTarget(s);
    const inList = (t.kind === "file" ? files : readings).some((x) => x.id === t.id);
    if (inList) openDoc(t.kind, t.id, t.para, null);
    else if (t.kind === "read") onOpenReading(t.id, t.para);
  };

  const hasFound = !!found && !!findText.trim();
  const words = findWords(findText);
  const running = importRunning();

  let body;
  if (view) {
    body = e(KbViewer, {
      view: { ...view, words: view.words || words },
      backLabel: hasFound ? L("Back to results", "回到查找结果") : L("Back", "返回"),
      bodyRef,
      onBack: leaveViewer,
      onOpenReading,
    });
  } else if (tab === "ask") {
    body = e(AskTab, { state: asking, onOpenSource: openSource });
  } else if (findText.trim()) {
    body = e(KbResults, { result: found && found.query.trim() ? found : null, words, onOpen: (doc, p) => setView({ doc, para: p, words: null }) });
  } else {
    body = e(KbList, {
      files,
      readings,
      unreadable: !!listError,
      chosen,
      onToggle: (folder, next) => setChosen((c) => ({ ...c, [folder]: next })),
      onOpenFile: (f) => openDoc("file", f.id, null, null),
      onOpenReadingDoc: (r) => openDoc("read", r.id, null, null),
      onAskRemove: (ids, label) => setRemoval({ ids, label }),
    });
  }

  return e(
    "div",
    { className: "kb-root" },
    e("div", { className: "kb-overlay", onClick: onClose, "aria-hidden": "true" }),
    e(
      "section",
      { className: "kb-panel", role: "dialog", "aria-modal": "true", "aria-label": L("Knowledge base", "知识库"), tabIndex: -1, ref: panelRef, "data-tab": tab, "data-mount": mount },
      e(
        "header",
        { className: "kb-head" },
        e(
          "h2",
          { className: "kb-title" },
          L("Knowledge base", "知识库"),
          e("span", { className: "kb-counts" }, L(`${files.length} files · ${readings.length} read`, `${files.length} 份材料 · 共读 ${readings.length} 篇`)),
        ),
        e("button", { type: "button", className: "pm-close-btn kb-close", title: L("Close", "关闭"), "aria-label": L("Close", "关闭"), onClick: onClose }, "✕"),
      ),
      e(
        "div",
        { className: "kb-toolbar" },
        e(
          "label",
          { className: "kb-find" },
          e(SearchIcon, { size: 14 }),
          e("input", { type: "search", className: "kb-find-input", value: findText, placeholder: L("Find in the knowledge base…", "在知识库里查找…"), onChange: onFindChange }),
        ),
        e("button", { type: "button", className: "pm-icon-btn kb-add-files", disabled: running, onClick: () => filesInput.current && filesInput.current.click() }, e(PlusIcon, { size: 14 }), L("Add files", "添加文件")),
        e("button", { type: "button", className: "pm-icon-btn kb-add-folder", disabled: running, onClick: addFolder }, e(PlusIcon, { size: 14 }), L("Add a folder", "添加文件夹")),
        e("input", { type: "file", multiple: true, accept: PICK_EXTS, className: "kb-file-input", ref: filesInput, hidden: true, tabIndex: -1, onChange: pick(false) }),
        e("input", { type: "file", multiple: true, webkitdirectory: "", directory: "", className: "kb-folder-input", ref: folderInput, hidden: true, tabIndex: -1, onChange: pick(true) }),
      ),
      e(
        "p",
        { className: "kb-hint" },
        L(
          "PDF, Word, PowerPoint, web pages and plain text. Scans and old .doc / .ppt files can’t be read — they’re skipped, with the reason.",
          "PDF、Word、PPT、网页、纯文字都可以。扫描件和老格式（.doc / .ppt）读不了，会跳过并告诉你原因。",
        ),
      ),
      job ? e(JobLine, { job, showSkipped, onToggleSkipped: () => setShowSkipped((v) => !v), onDismiss: dismissJob }) : null,
      listError ? e("p", { className: "kb-error kb-list-error", role: "alert" }, listError) : null,
      removeError ? e("p", { className: "kb-error", role: "alert" }, removeError) : null,
      addError ? e("p", { className: "kb-error", role: "alert" }, addError) : null,
      view
        ? null
        : e(
            "div",
            { className: "kb-tabs", role: "tablist" },
            e("button", { type: "button", role: "tab", className: "kb-tab" + (tab === "all" ? " on" : ""), "aria-selected": tab === "all", onClick: () => setTab("all") }, hasFound ? L("Found", "查找结果") : L("Everything", "全部材料")),
            e("button", { type: "button", role: "tab", className: "kb-tab" + (tab === "ask" ? " on" : ""), "aria-selected": tab === "ask", onClick: () => setTab("ask") }, L("Ask the AI", "问 AI")),
          ),
      e("div", { className: "kb-body", ref: bodyRef }, body),
      e(KbTypeSample),
      removal
        ? e(
            "div",
            { className: "kb-remove-bar", role: "alertdialog" },
            e("p", { className: "kb-remove-text" }, removeQuestion(removal.label)),
            e("button", { type: "button", className: "pm-icon-btn kb-remove-cancel", ref: removeCancel, onClick: () => setRemoval(null) }, L("Cancel", "取消")),
            e("button", { type: "button", className: "pm-icon-btn kb-remove-ok", onClick: confirmRemoval }, L("Remove", "移除")),
          )
        : null,
    ),
  );
}

function JobLine({ job, showSkipped, onToggleSkipped, onDismiss }) {
  if (!job.finished) {
    const pct = job.total ? Math.round((job.done / job.total) * 100) : 0;
    return e(
      "div",
      { className: "kb-job running", role: "status" },
      e("span", { className: "lq-spin", "aria-hidden": "true" }),
      e("span", { className: "kb-job-text" }, jobRunningText(job)),
      e("span", { className: "kb-job-bar" }, e("span", { className: "kb-job-fill", style: { width: pct + "%" } })),
    );
  }
  return e(
    "div",
    { className: "kb-job done", role: "status" },
    e(
      "div",
      { className: "kb-job-line" },
      e("span", { className: "kb-job-text" }, jobDoneText(job)),
      job.skipped.length
        ? e("button", { type: "button", className: "kb-job-which", onClick: onToggleSkipped }, showSkipped ? L("Hide", "收起") : L("Which ones?", "是哪些？"))
        : null,
      e("button", { type: "button", className: "pm-close-btn kb-job-dismiss", title: L("Dismiss", "关掉"), "aria-label": L("Dismiss", "关掉"), onClick: onDismiss }, "✕"),
    ),
    showSkipped ? e("ul", { className: "kb-skipped" }, job.skipped.map((s, i) => e("li", { key: i }, skippedLine(s)))) : null,
  );
}
