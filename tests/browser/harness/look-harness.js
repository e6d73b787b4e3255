// A page made of the shared look and widgets alone, for the browser tests and
// their screenshots: a mode-like top bar with a menu, a chat panel with
// search, grip and send box, a second chat box, a dialog holding a menu, and
// buttons that save, copy and switch between day and night.
import { e, useEffect, useRef, useState, createRoot } from "../../../web/foundation/react.js";
import { L, settleLanguage, uid } from "../../../web/foundation/lang.js";
import {
  applyPlatformClass,
  applyTheme,
  currentTheme,
  installSendLaunch,
  settleReducedMotion,
  setThemeOverride,
  startTheme,
  themeListeners,
  withViewTransition,
} from "../../../web/foundation/theme.js";
import {
  ChatGrip,
  ChatMessage,
  applyChatInputHeight,
  chatSearchToggle,
  filterChatMessages,
  inboxSend,
  noSearchResultsView,
  renderChatSearch,
} from "../../../web/foundation/chat.js";
import { DropMenu } from "../../../web/foundation/menu.js";
import { appVersion, copyText, saveTextFile, slugForTitle } from "../../../web/foundation/services.js";
import { OPEN_KB_EVENT } from "../../../web/foundation/navigation.js";
import * as icons from "../../../web/foundation/icons.js";

const COLLABS = [
  { id: "c1", name: "DeepSeek" },
  { id: "c2", name: "Kimi" },
  { id: "c3", name: "Qwen" },
];

function sampleLog() {
  return [
    { id: "m1", role: "user", name: L("You", "我"), time: "09:41", text: L("Is the court right that the offer lapsed?", "法院说要约已经失效，这个判断对吗？") },
    {
      id: "m2",
      role: "notice",
      notice: true,
      name: "DeepSeek",
      collabId: "c1",
      time: "09:41",
      text: "",
      kbRefs: [
        { kind: "read", id: "r1", para: 3, title: L("Carlill v Carbolic Smoke Ball.pdf", "要约与承诺.pdf") },
        { kind: "file", id: "f2", para: 0, title: L("Contract notes.md", "合同法笔记.md") },
      ],
      kbWords: "offer, lapse",
    },
    {
      id: "m3",
      role: "ai",
      name: "DeepSeek",
      collabId: "c1",
      time: "09:42",
      text: L(
        "Mostly. The offer named no time, so it lapsed after a reasonable one.\nThe court took three weeks as too long — that is the weak point.",
        "大体没错。要约没写期限，过了合理期间就失效了。\n法院认为三周太长——这一点最可商榷。",
      ),
    },
    {
      id: "m4",
      role: "ai",
      name: "Kimi",
      collabId: "c2",
      time: "09:42",
      tag: "searched web",
      text: L("I'd add that the offeree's silence was not acceptance.", "补充一点：受要约人沉默不等于承诺。"),
    },
    { id: "m5", role: "notice", notice: true, plain: true, name: "Penmoor", time: "09:43", text: L("Qwen has nothing to add.", "Qwen 没有要补充的。") },
    {
      id: "m6",
      role: "ai",
      name: "Qwen",
      collabId: "c3",
      time: "09:44",
      spontaneous: true,
      tag: "asking",
      text: L("Which jurisdiction is this in? The lapse rule differs.", "这是哪个法域的案子？失效规则不一样。"),
    },
  ];
}

function Chat({ status }) {
  const [messages, setMessages] = useState(sampleLog);
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [draft, setDraft] = useState("");
  const shown = filterChatMessages(messages, query);
  const send = () => {
    const text = draft.trim();
    if (!text) return;
    setMessages((list) => [...list, { id: uid(), role: "user", name: L("You", "我"), time: "09:50", text }]);
    setDraft("");
    status(L("sent", "已发送"));
  };
  return e(
    "section",
    { className: "pm-chat-panel", "data-testid": "chat" },
    e(
      "div",
      { className: "pm-chat-header" },
      e(icons.ChatIcon, { size: 16 }),
      e("div", { style: { minWidth: 0 } }, e("div", { className: "pm-chat-title" }, L("Discussion", "讨论")), e("div", { className: "pm-chat-sub" }, "DeepSeek · Kimi · Qwen")),
      e(
        "div",
        { className: "pm-chat-tools" },
        messages.length ? chatSearchToggle(open, setOpen, query, setQuery) : null,
        e("button", { type: "button", className: "pm-chat-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭") }, "✕"),
      ),
    ),
    renderChatSearch(query, setQuery, shown.length, messages.length, open, setOpen),
    e(
      "div",
      { className: "pm-chat-log" + (shown.length ? "" : " pm-chat-log-empty"), "data-testid": "log" },
      shown.length
        ? shown.map((m) => e(ChatMessage, { key: m.id, m, query, collabs: COLLABS }))
        : noSearchResultsView(query),
    ),
    e(
      "div",
      { className: "pm-chat-input-row" },
      e(ChatGrip),
      inboxSend(
        e("textarea", {
          className: "pm-chat-input",
          rows: 2,
          value: draft,
          placeholder: L("Ask the AIs about this article…", "问问 AI 对这篇文章的看法…"),
          onChange: (ev) => setDraft(ev.target.value),
          onKeyDown: (ev) => {
            if (ev.key === "Enter" && !ev.shiftKey && !ev.nativeEvent.isComposing) {
              ev.preventDefault();
              send();
            }
          },
        }),
        { onSend: send, disabled: !draft.trim() },
      ),
    ),
  );
}

// A dialog that closes on Escape pressed on its own elements, holding a menu.
function Dialog({ onClose, status }) {
  const overlay = useRef(null);
  useEffect(() => {
    const el = overlay.current;
    const onKey = (ev) => {
      if (ev.key === "Escape") onClose();
    };
    el.addEventListener("keydown", onKey);
    return () => el.removeEventListener("keydown", onKey);
  }, [onClose]);
  return e(
    "div",
    { className: "pm-modal-overlay", ref: overlay, "data-testid": "dialog" },
    e(
      "div",
      { className: "pm-modal", role: "dialog", "aria-modal": "true" },
      e("h3", { style: { margin: 0, fontSize: 16 } }, L("Mind map", "思维导图")),
      e("p", { className: "pm-modal-sub" }, L("Rename, add, move or fold a branch.", "改名、添加、移动或折叠分支。")),
      e(DropMenu, {
        label: L("Branch ▾", "分支 ▾"),
        title: L("Branch actions", "分支操作"),
        items: [
          { label: L("Rename", "改名"), keys: "F2", onClick: () => status("rename") },
          { label: L("Delete branch", "删除分支"), danger: true, onClick: () => status("delete") },
        ],
      }),
      e("div", { style: { display: "flex", justifyContent: "flex-end", marginTop: 16 } }, e("button", { type: "button", className: "pm-send-btn", onClick: onClose }, L("Done", "完成"))),
    ),
  );
}

function Harness() {
  const [theme, setTheme] = useState(currentTheme);
  const [dialog, setDialog] = useState(false);
  const [lastStatus, setStatus] = useState("");
  const [busy, setBusy] = useState(false);
  const [version, setVersion] = useState("");
  const status = (s) => setStatus(String(s));
  useEffect(() => {
    themeListeners.add(setTheme);
    appVersion().then(setVersion);
    const onKb = (ev) => status("kb:" + JSON.stringify(ev.detail));
    window.addEventListener(OPEN_KB_EVENT, onKb);
    return () => {
      themeListeners.delete(setTheme);
      window.removeEventListener(OPEN_KB_EVENT, onKb);
    };
  }, []);

  const note = L("# Study notes\n\n- Offer lapses after a reasonable time\n", "# 学习笔记\n\n- 要约在合理期间后失效\n");
  const save = async () => {
    try {
      const ok = await saveTextFile(slugForTitle(L("Study notes: contract law", "学习笔记：合同法")) + ".md", note);
      status(ok ? "saved" : "cancelled");
    } catch (err) {
      status("error:" + err.message);
    }
  };
  const copy = async () => status((await copyText(note)) ? "copied" : "copy-failed");

  const night = theme === "dark";
  return e(
    "div",
    { className: "look-harness" },
    e(
      "header",
      { className: "pm-topbar" },
      e("div", { className: "pm-brand" }, e("span", { className: "pm-brand-dot" + (busy ? " busy" : "") }), e("span", { className: "pm-brand-title" }, L("Offer and acceptance — a long reading title", "要约与承诺——一个很长的阅读标题"))),
      e("span", { className: "pm-sync-note" }, L("Saved", "已保存")),
      e(
        "div",
        { className: "pm-topbar-controls" },
        e(DropMenu, {
          label: L("Export ▾", "导出 ▾"),
          title: L("Export this reading", "导出这篇阅读"),
          alignRight: true,
          items: [
            { label: L("Save as Markdown", "存成 Markdown"), desc: L("Notes and the article, as text", "笔记和正文，纯文本"), keys: "Ctrl+S", onClick: save },
            { label: L("Copy notes", "复制笔记"), onClick: copy },
            "-",
            { label: L("Print", "打印"), disabled: true, onClick: () => status("print") },
            null,
            { note: L("Exports keep your notes; the AIs' reactions stay in the app.", "导出会带上你的笔记；AI 的反应留在应用里。") },
          ],
        }),
        e("button", { type: "button", className: "pm-icon-btn", onClick: () => setBusy((b) => !b) }, e(icons.BulbIcon), L("Busy", "忙碌")),
        e("button", { type: "button", className: "pm-panel-toggle on", title: L("Contents", "目录"), "aria-label": L("Contents", "目录") }, e(icons.TocIcon)),
        e("button", { type: "button", className: "pm-panel-toggle", title: L("Chat", "聊天"), "aria-label": L("Chat", "聊天") }, e(icons.PanelRightIcon)),
      ),
    ),
    e(
      "main",
      { className: "look-main" },
      e(
        "div",
        { className: "look-side" },
        e(
          "div",
          { className: "look-row" },
          e("button", { type: "button", className: "pm-icon-btn", "data-testid": "save", onClick: save }, e(icons.ArchiveIcon), L("Save notes", "保存笔记")),
          e("button", { type: "button", className: "pm-icon-btn", "data-testid": "copy", onClick: copy }, e(icons.PlusIcon), L("Copy", "复制")),
          e("button", { type: "button", className: "pm-icon-btn", "data-testid": "open-dialog", onClick: () => setDialog(true) }, e(icons.ShelfIcon), L("Dialog", "对话框")),
          e(
            "button",
            { type: "button", className: "pm-icon-btn", "data-testid": "theme", onClick: () => setThemeOverride(night ? "light" : "dark") },
            night ? "☾ " + L("Night", "夜间") : "☀ " + L("Day", "白天"),
          ),
        ),
        e(
          "div",
          { className: "look-row look-icons", "aria-label": "icons" },
          ["ChatIcon", "PenIcon", "BookIcon", "BulbIcon", "ShelfIcon", "ArchiveIcon", "PlusIcon", "SendIcon", "ChevronDownIcon", "PinIcon", "SearchIcon", "PanelLeftIcon", "PanelRightIcon", "TocIcon", "DragHandleIcon", "SettingsIcon"].map((n) =>
            e("span", { key: n, title: n, className: "look-icon" }, e(icons[n], { size: 20 })),
          ),
        ),
        e(
          "div",
          { className: "look-row" },
          e("label", { className: "pm-toggle" }, e("input", { type: "checkbox", defaultChecked: true }), L("Translation under each paragraph", "每段下面显示译文")),
          e("input", { className: "pm-input", placeholder: L("Find in the article", "在文章里查找") }),
        ),
        e(
          "div",
          { className: "look-second pm-chat-input-row", "data-testid": "second-box" },
          e(ChatGrip),
          inboxSend(e("input", { className: "pm-input", placeholder: L("Add a note…", "写一条笔记…") }), { oneLine: true, busy: true }),
          e("textarea", { className: "pm-chat-input", rows: 2, "data-testid": "second-input", placeholder: L("A second chat box", "另一个打字框") }),
        ),
        e(
          "div",
          { className: "pm-undo-row" },
          e("span", { className: "pm-undo-label" }, L("Kimi rewrote this section", "Kimi 重写了这一节")),
          e("button", { type: "button", className: "pm-undo-btn" }, L("Undo", "撤销")),
          e("button", { type: "button", className: "pm-msg-undo" }, L("Undo these changes", "撤销这些修改")),
          e("span", { className: "pm-msg-undone" }, L("Undone", "已撤销")),
        ),
        e("p", { className: "look-status", "data-testid": "status" }, lastStatus),
        e("p", { className: "look-status" }, "v" + version),
      ),
      e(Chat, { status }),
    ),
    dialog ? e(Dialog, { onClose: () => setDialog(false), status }) : null,
  );
}

settleLanguage();
startTheme();
settleReducedMotion();
applyPlatformClass();
installSendLaunch();
applyChatInputHeight();
applyTheme();
createRoot(document.getElementById("app-root")).render(e(Harness));
// for the browser tests
window.__look = { withViewTransition, setThemeOverride };
