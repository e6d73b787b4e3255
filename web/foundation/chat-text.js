// What the three chats share apart from their drawing: the standard texts,
// searching a chat, the chat-box height rule and the wording of knowledge-base
// notices. No DOM and no UI library here.
import { L } from "./lang.js";

// ---- standard texts ------------------------------------------------------------

/** The log's text when a search finds nothing. */
export function noSearchResults(query) {
  const q = String(query ?? "").trim();
  return L(`No messages contain “${q}”.`, `没有找到包含「${q}」的消息。`);
}

/** Posted by the application when the person sends with no AI set up. */
export function noCollaboratorMessage() {
  return L(
    "No AI is set up yet — open Settings (⚙ at the top right) and paste an API key. Your message is still in the box.",
    "还没有接上 AI —— 点右上角的 ⚙「设置」，填上一个 API key。你刚才的消息还在输入框里。",
  );
}

/** Added at the end of an answer whose connection dropped. */
export function CUT_NOTE() {
  return L("\n\n(The connection dropped here — this is as far as the answer got.)", "\n\n（网络在这里断了，回答只收到这些。）");
}

// ---- searching a chat ----------------------------------------------------------------

/** `text` with every pattern character escaped, so typed text is matched literally. */
export function escapeRegExp(text) {
  return String(text).replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
}

/** A global, case-ignoring pattern for the trimmed query, or null when it is blank. */
export function searchPattern(query) {
  const q = String(query ?? "").trim();
  return q ? new RegExp(escapeRegExp(q), "giu") : null;
}

/**
 * The hits of `query` in `text`, left to right without overlap, ignoring case:
 * a list of [start, end] offsets (empty for a blank query or no hit).
 */
export function findMatches(text, query) {
  const re = searchPattern(query);
  const s = String(text ?? "");
  const out = [];
  if (!re) return out;
  for (let m = re.exec(s); m; m = re.exec(s)) {
    if (m[0].length === 0) {
      re.lastIndex++;
      continue;
    }
    out.push([m.index, m.index + m[0].length]);
  }
  return out;
}

/** Whether a message's text or sender name contains the query, ignoring case. */
export function messageMatches(m, query) {
  const re = searchPattern(query);
  if (!re) return true;
  if (!m) return false;
  const hit = (v) => {
    re.lastIndex = 0;
    return re.test(String(v ?? ""));
  };
  return hit(m.text) || hit(m.name);
}

/** The messages a chat shows for the query: all of them while it is blank. */
export function filterChatMessages(messages, query) {
  const list = Array.isArray(messages) ? messages : [];
  if (!String(query ?? "").trim()) return list;
  return list.filter((m) => messageMatches(m, query));
}

/** The search bar's count line. */
export function searchCountText(shown, total) {
  if (!shown) return L("No matching messages", "没有匹配的消息");
  return L(`${shown} of ${total} messages match`, `匹配到 ${shown} 条（共 ${total} 条）`);
}

// ---- the chat-box height ---------------------------------------------------------------

/** Local-storage key of the chat boxes' height in whole pixels (absent: natural height). */
export const CHAT_HEIGHT_KEY = "pm:chat-input-height";
export const MIN_CHAT_HEIGHT = 44;

/** The stored height as a number of pixels, or null when there is none worth applying. */
export function parseChatHeight(stored) {
  if (stored == null || stored === "") return null;
  const n = Number(stored);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The tallest a drag may make the box: 120 px at least, else 60 % of the window or the panel less 120 px. */
export function chatBoxMaxHeight(windowHeight, panelHeight) {
  const panel = Number.isFinite(panelHeight) ? panelHeight - 120 : Infinity;
  return Math.max(120, Math.min(windowHeight * 0.6, panel));
}

/** The height during a drag: the start height plus how far the pointer went up, kept in bounds. */
export function draggedHeight(startHeight, startY, y, maxHeight) {
  const h = Math.round(startHeight + (startY - y));
  return Math.min(maxHeight, Math.max(MIN_CHAT_HEIGHT, h));
}

// ---- knowledge-base notices -------------------------------------------------------------

/** A passage's title as a link label: less a final extension of 2 to 5 letters or digits. */
export function refLabel(title) {
  return String(title ?? "").replace(/\.[A-Za-z0-9]{2,5}$/, "");
}

/** The words an AI searched with, as the knowledge-base panel marks them: at most 8, each 2 characters or more. */
export function kbWordsList(kbWords) {
  return String(kbWords ?? "")
    .split(/[,，、;；\r\n]+/)
    .map((w) => w.trim())
    .filter((w) => w.length >= 2)
    .slice(0, 8);
}

/** How many references a notice lists before " and more". */
export const NOTICE_REF_LIMIT = 5;
