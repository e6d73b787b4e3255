// Think mode's screens: the starting card, the session's top bar, the chat
// column and the notes column. They draw what they are given and call back;
// the state and every change of it live in ThinkModeApp.
import { e, useEffect, useLayoutEffect, useRef, useState } from "../foundation/react.js";
import { L, colorForCollaborator } from "../foundation/lang.js";
import { PinIcon, PlusIcon } from "../foundation/icons.js";
import { DropMenu } from "../foundation/menu.js";
import {
  ChatGrip,
  ChatMessage,
  chatSearchToggle,
  filterChatMessages,
  inboxSend,
  noCollaboratorMessage,
  noSearchResultsView,
  renderChatSearch,
} from "../foundation/chat.js";
import { LiveReplies } from "../ai/live.js";
import { orderNotes } from "./model.js";

/** Enter without Shift, outside an input-method composition. */
export function isSendKey(ev) {
  const native = ev.nativeEvent || ev;
  return ev.key === "Enter" && !ev.shiftKey && !native.isComposing && native.keyCode !== 229;
}

const historyLabel = (count) => (count > 0 ? [L("History", "历史"), " ", e("span", { key: "n", className: "pm-btn-count" }, count)] : L("History", "历史"));

/** The starting screen: "What's on your mind?" and the box that starts a session. */
export function StartScreen({ draft, setDraft, onStart, setupShown, busy, historyCount, onHistory }) {
  const blank = !String(draft || "").trim();
  const fieldRef = useRef(null);
  useEffect(() => {
    if (fieldRef.current) fieldRef.current.focus({ preventScroll: true });
  }, []);
  const field = e("textarea", {
    ref: fieldRef,
    className: "tk-start-input",
    value: draft,
    placeholder: L("e.g. \"I don't know if I should take the new job offer…\"", "比如：「我不知道该不该接受那个新工作…」"),
    "aria-label": L("What's on your mind?", "在想什么？"),
    onChange: (ev) => setDraft(ev.target.value),
    onKeyDown: (ev) => {
      if (!isSendKey(ev)) return;
      ev.preventDefault();
      onStart();
    },
  });
  return e(
    "div",
    { className: "tk-start" },
    e(
      "div",
      { className: "pm-topbar tk-topbar" },
      e(
        "div",
        { className: "pm-brand" },
        e("span", { className: "pm-brand-dot" + (busy ? " busy" : "") }),
        e("span", { className: "pm-brand-title" }, L("Think it through", "想一想")),
      ),
      e("div", { className: "pm-topbar-controls" }, e("button", { type: "button", className: "pm-icon-btn tk-history-btn", onClick: onHistory }, historyLabel(historyCount))),
    ),
    e(
      "div",
      { className: "tk-start-body" },
      e(
        "section",
        { className: "tk-start-card" },
        e("h1", { className: "tk-start-title" }, L("What's on your mind?", "在想什么？")),
        e(
          "p",
          { className: "tk-start-sub" },
          L(
            "Open-ended — a decision, a worry, something you can't quite work out yet. No pressure to land on an answer.",
            "什么都可以 —— 一个决定、一件心事、一个还没想通的问题。不用非得想出答案。",
          ),
        ),
        inboxSend(field, { onSend: onStart, disabled: blank, title: L("Start talking it through (Enter)", "开始聊（回车）") }),
        setupShown ? e("p", { className: "tk-setup", role: "status" }, noCollaboratorMessage()) : null,
      ),
    ),
  );
}

/** The title, edited in place: Enter or leaving the field renames, Escape cancels. */
function SessionTitle({ title, customTitle, onRename }) {
  const [editing, setEditing] = useState(null);
  const done = useRef(false);
  if (editing === null) {
    return e(
      "button",
      {
        type: "button",
        className: "pm-brand-title tk-title",
        title: L("Rename", "改名"),
        onClick: () => {
          done.current = false;
          setEditing(customTitle || "");
        },
      },
      title,
    );
  }
  const finish = (save) => {
    if (done.current) return;
    done.current = true;
    if (save) onRename(editing);
    setEditing(null);
  };
  return e("input", {
    className: "pm-title-input tk-title-input",
    value: editing,
    autoFocus: true,
    "aria-label": L("Session title", "对话标题"),
    placeholder: title,
    onChange: (ev) => setEditing(ev.target.value),
    onBlur: () => finish(true),
    onKeyDown: (ev) => {
      if (ev.key === "Enter" && !(ev.nativeEvent && ev.nativeEvent.isComposing)) {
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

/** The session's top bar. */
export function SessionTopBar({ session, title, busy, hasMessages, search, historyCount, tools, onRename, onHistory, onNew }) {
  const hasMap = !!(session && session.mindMap);
  const items = [
    {
      label: L("Mind map", "思维导图"),
      desc: hasMap ? L("Open the map — you can edit it", "打开画好的图，可以接着改") : L("Draw where your thinking has got to", "把你想到哪了画成一张图"),
      onClick: () => tools.openMap(),
    },
    {
      label: L("Debate it", "辩论"),
      desc: L("Two AIs argue for and against", "让两个 AI 正反两方辩一辩"),
      disabled: !!tools.debating,
      onClick: () => tools.openDebate(),
    },
  ];
  return e(
    "div",
    { className: "pm-topbar tk-topbar" },
    e(
      "div",
      { className: "pm-brand" },
      e("span", { className: "pm-brand-dot" + (busy ? " busy" : "") }),
      e(SessionTitle, { key: session ? session.id : "none", title, customTitle: session ? session.customTitle : "", onRename }),
    ),
    e(
      "div",
      { className: "pm-topbar-controls" },
      tools.debating ? e("button", { type: "button", className: "pm-icon-btn tk-stop-debate", onClick: () => tools.stopDebate() }, L("Stop debate", "停止辩论")) : null,
      hasMessages ? chatSearchToggle(search.open, search.setOpen, search.query, search.setQuery) : null,
      e("button", { type: "button", className: "pm-icon-btn tk-history-btn", onClick: onHistory }, historyLabel(historyCount)),
      e(DropMenu, { label: L("Tools ▾", "工具 ▾"), title: L("Tools", "工具"), items, buttonClass: "tk-tools", alignRight: true }),
      e("button", { type: "button", className: "pm-icon-btn tk-new", onClick: onNew }, e(PlusIcon, { size: 15 }), L("New session", "新对话")),
    ),
  );
}

/** The chat column: search, the log with the live answers, the input row. */
export function ChatColumn({ sessionId, chat, collabs, liveCollabs, search, draft, setDraft, onSend, problem }) {
  const logRef = useRef(null);
  const boxRef = useRef(null);
  // A session that starts or opens is ready to be talked to.
  useEffect(() => {
    if (boxRef.current) boxRef.current.focus({ preventScroll: true });
  }, [sessionId]);
  const query = String(search.query || "").trim();
  const shown = filterChatMessages(chat, search.query);
  useLayoutEffect(() => {
    const log = logRef.current;
    if (log && !query) log.scrollTop = log.scrollHeight;
  }, [chat, query]);
  const blank = !String(draft || "").trim();
  const box = e("textarea", {
    ref: boxRef,
    className: "pm-chat-input tk-chat-input",
    rows: 2,
    value: draft,
    placeholder: L("Keep talking it through…", "接着聊…"),
    "aria-label": L("Keep talking it through…", "接着聊…"),
    onChange: (ev) => setDraft(ev.target.value),
    onKeyDown: (ev) => {
      if (!isSendKey(ev)) return;
      ev.preventDefault();
      onSend();
    },
  });
  return e(
    "section",
    { className: "tk-chat-col" },
    chat.length ? renderChatSearch(search.query, search.setQuery, shown.length, chat.length, search.open, search.setOpen) : null,
    problem
      ? e(
          "p",
          { className: "tk-problem", role: "alert" },
          L(
            "This session's chat could not be read, so nothing new is saved into it until it can be. What is stored stays as it is.",
            "这次对话的聊天记录读不出来，在能读出来之前不会往里面存新内容。已存的记录保持原样。",
          ),
        )
      : null,
    e(
      "div",
      { className: "pm-chat-log tk-chat-log", ref: logRef },
      query && !shown.length ? noSearchResultsView(search.query) : shown.map((m, i) => e(ChatMessage, { key: m.id || "i" + i, m, query: search.query, collabs })),
      query ? null : e(LiveReplies, { scope: "think", collaborators: liveCollabs }),
    ),
    e("div", { className: "pm-chat-input-row tk-input-row" }, e(ChatGrip), inboxSend(box, { onSend, disabled: blank })),
  );
}

function NoteCard({ note, collabs, onPin, onRemove }) {
  const edge = note.collabId ? colorForCollaborator(note.collabId, collabs) : "var(--plain-note)";
  const pinTip = note.pinned ? L("Unpin", "取消置顶") : L("Pin to top", "置顶");
  return e(
    "li",
    { className: "tk-note" + (note.pinned ? " pinned" : ""), style: { borderLeftColor: edge }, "data-id": note.id },
    e("div", { className: "tk-note-text" }, note.text),
    e(
      "div",
      { className: "tk-note-foot" },
      e("span", { className: "tk-note-by" }, note.byName),
      e(
        "button",
        { type: "button", className: "tk-note-pin" + (note.pinned ? " on" : ""), title: pinTip, "aria-label": pinTip, "aria-pressed": !!note.pinned, onClick: () => onPin(note.id) },
        e(PinIcon, { size: 13 }),
      ),
      e(
        "button",
        { type: "button", className: "tk-note-remove", title: L("Remove note", "移除笔记"), "aria-label": L("Remove note", "移除笔记"), onClick: () => onRemove(note.id) },
        "✕",
      ),
    ),
  );
}

/** The notes column: pinned notes first, then the rest, and the note box. */
export function NotesColumn({ notes, collabs, draft, setDraft, onAdd, onPin, onRemove, problem }) {
  const { pinned, rest } = orderNotes(notes);
  const card = (n) => e(NoteCard, { key: n.id, note: n, collabs, onPin, onRemove });
  const field = e("input", {
    type: "text",
    className: "tk-note-input",
    value: draft,
    placeholder: L("Write a note…", "写一条笔记…"),
    "aria-label": L("Write a note…", "写一条笔记…"),
    onChange: (ev) => setDraft(ev.target.value),
    onKeyDown: (ev) => {
      if (!isSendKey(ev)) return;
      ev.preventDefault();
      onAdd();
    },
  });
  return e(
    "aside",
    { className: "tk-notes-col" },
    e("h2", { className: "tk-notes-head" }, L("Notes", "笔记")),
    problem
      ? e(
          "p",
          { className: "tk-problem", role: "alert" },
          L(
            "This session's notes could not be read, so no new note is saved until they can be. What is stored stays as it is.",
            "这次对话的笔记读不出来，在能读出来之前不会存新笔记。已存的笔记保持原样。",
          ),
        )
      : null,
    e(
      "div",
      { className: "tk-notes-list" },
      !pinned.length && !rest.length
        ? e(
            "p",
            { className: "tk-notes-empty" },
            L(
              "Post a note whenever something is worth keeping — the AI may add one now and then too. Pin the few that really matter and they stay on top.",
              "觉得值得留下的想法就发一条笔记 —— AI 偶尔也会自己记一条。真正要紧的那几条点图钉置顶，它们会一直待在最上面。",
            ),
          )
        : null,
      pinned.length ? e("div", { className: "tk-notes-label" }, L("Pinned", "置顶")) : null,
      pinned.length ? e("ul", { className: "tk-notes tk-notes-pinned" }, pinned.map(card)) : null,
      pinned.length && rest.length ? e("div", { className: "tk-notes-label" }, L("All notes", "全部笔记")) : null,
      rest.length ? e("ul", { className: "tk-notes tk-notes-rest" }, rest.map(card)) : null,
    ),
    e("div", { className: "tk-note-box" }, inboxSend(field, { onSend: onAdd, disabled: !String(draft || "").trim(), oneLine: true, title: L("Keep this note (Enter)", "记下（回车）") })),
  );
}
