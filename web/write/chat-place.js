// The places of the chat and of the reference files. Until the chat panel
// lands, the chat place shows the open document's log as it stands, with the
// edit reports' undo; the reference place is the reference files panel.
import { e } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { ChatMessage } from "../foundation/chat.js";
import { renderRefFilesContent } from "./ref-panel.js";

/** The chat of the open document. `w`: the workspace. */
export function renderChatPlace(w) {
  const log = w.life.chat;
  return e(
    "div",
    { className: "wr-chat-place" },
    log.map((m) =>
      e(
        ChatMessage,
        { key: m.id, m, collabs: w.settings.collaborators },
        Array.isArray(m.undo) && m.undo.length ? undoRow(w, m) : null,
      ),
    ),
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
