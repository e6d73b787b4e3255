// The places of the chat and of the reference files. The chat shows the open
// document's log (searchable), the edit reports' one-click undo, the answers
// being written, and the box the person writes in. Every text an AI wrote is
// drawn as text.
import { e, useRef, useLayoutEffect } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import {
  ChatGrip,
  ChatMessage,
  chatSearchToggle,
  filterChatMessages,
  inboxSend,
  noSearchResultsView,
  renderChatSearch,
} from "../../foundation/chat.js";
import { LiveReplies } from "../../ai/live.js";
import { activeCollaborators } from "../../ai/providers.js";
import { renderRefFilesContent } from "../refs/ref-panel.js";
import { emptyChatText, chatPlaceholder } from "./chat-model.js";

/** Enter without Shift, outside an input-method composition (Enter then picks the characters). */
export function isSendKey(ev) {
  const native = ev.nativeEvent || ev;
  return ev.key === "Enter" && !ev.shiftKey && !native.isComposing && native.keyCode !== 229;
}

/** The chat of the open document. `w`: the workspace. */
export function renderChatPlace(w) {
  return renderChatContent(w);
}

export function renderChatContent(w) {
  return e(ChatContent, { w });
}

function ChatContent({ w }) {
  const { ai, life, settings } = w;
  const logRef = useRef(null);
  const log = life.chat;
  const { open, query } = ai.search;
  const setQuery = (q) => ai.setSearch((s) => ({ ...s, query: q }));
  const setOpen = (o) => ai.setSearch((s) => ({ ...s, open: typeof o === "function" ? o(s.open) : o }));
  const searching = String(query || "").trim() !== "";
  const shown = filterChatMessages(log, query);
  useLayoutEffect(() => {
    const el = logRef.current;
    if (el && !searching) el.scrollTop = el.scrollHeight;
  }, [log, searching]);

  const collabs = settings.collaborators;
  const canSend = activeCollaborators(collabs).length > 0;
  const anyKey = collabs.some((c) => c && c.apiKey);
  const blank = !String(ai.draft || "").trim();
  const place = chatPlaceholder(anyKey);
  const box = e("textarea", {
    className: "pm-chat-input wr-chat-input",
    rows: 2,
    value: ai.draft,
    placeholder: place,
    "aria-label": place,
    onChange: (ev) => ai.setDraft(ev.target.value),
    onKeyDown: (ev) => {
      if (!isSendKey(ev)) return;
      ev.preventDefault();
      ai.handleSend();
    },
  });

  let body;
  if (!log.length) body = e("div", { className: "pm-chat-empty" }, emptyChatText());
  else if (searching && !shown.length) body = noSearchResultsView(query);
  else {
    body = shown.map((m, i) =>
      e(ChatMessage, { key: m.id || "i" + i, m, query, collabs }, Array.isArray(m.undo) && m.undo.length ? undoRow(w, m) : null),
    );
  }
  return e(
    "div",
    { className: "wr-chat-place" },
    log.length ? renderChatSearch(query, setQuery, shown.length, log.length, open, setOpen) : null,
    e(
      "div",
      { className: "pm-chat-log wr-chat-log" + (log.length ? "" : " pm-chat-log-empty"), ref: logRef },
      body,
      searching ? null : e(LiveReplies, { scope: "write", collaborators: collabs, waiting: ai.pending }),
    ),
    e("div", { className: "pm-chat-input-row wr-chat-input-row" }, e(ChatGrip), inboxSend(box, { onSend: ai.handleSend, disabled: blank || !canSend })),
  );
}

/** The magnifier of the chat's head, while the log holds messages. */
export function chatSearchButton(w) {
  if (!w.life.chat.length) return null;
  const { open, query } = w.ai.search;
  return chatSearchToggle(
    open,
    (o) => w.ai.setSearch((s) => ({ ...s, open: o })),
    query,
    (q) => w.ai.setSearch((s) => ({ ...s, query: q })),
  );
}

/** An edit report's one-click undo. */
function undoRow(w, m) {
  return e(
    "div",
    { className: "wr-undo-row" },
    e(
      "button",
      { type: "button", className: "wr-chip-btn wr-undo-edits", disabled: !!m.reverted, onClick: () => w.ai.undoTextEdits(m) },
      m.reverted ? L("Undone", "已撤销") : L("Undo these changes", "撤销这些修改"),
    ),
  );
}

/** The reference files of the open document. */
export function renderRefsPlace(w) {
  return renderRefFilesContent(w);
}

/** The busy collaborators' names, as the chat heads show them ("" when none is busy). */
export function busyNames(collaborators, busy, collabName) {
  const names = collaborators.filter((c) => busy[c.id]).map((c) => collabName(c));
  return names.length ? names.join(" & ") + L(" working…", " 正在处理…") : "";
}
