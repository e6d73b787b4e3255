// The places of the chat and of the reference files. The chat panel itself and
// the reference files are the AI collaboration's; until they fill these in,
// the chat place shows the open document's log as it stands and the reference
// place its intro line.
import { e } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { ChatMessage } from "../foundation/chat.js";

/** The chat of the open document. `w`: the workspace. */
export function renderChatPlace(w) {
  const log = w.life.chat;
  return e(
    "div",
    { className: "wr-chat-place" },
    log.map((m) => e(ChatMessage, { key: m.id, m, collabs: w.settings.collaborators })),
  );
}

/** The reference files of the open document. */
export function renderRefsPlace() {
  return e(
    "div",
    { className: "wr-refs-place" },
    e(
      "p",
      { className: "wr-refs-intro" },
      L(
        "Attach judgments, notes, an outline or other sources — the AI reads them while writing, commenting on and editing this document.",
        "放判决、笔记、提纲或别的资料 —— AI 写、评论和修改这篇的时候都会参考。",
      ),
    ),
  );
}

/** The busy collaborators' names, as the chat heads show them ("" when none is busy). */
export function busyNames(collaborators, busy, collabName) {
  const names = collaborators.filter((c) => busy[c.id]).map((c) => collabName(c));
  return names.length ? names.join(" & ") + L(" working…", " 正在处理…") : "";
}
