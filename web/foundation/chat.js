// The chat pieces every mode shares: one message, the notice line, the grip
// that makes the chat box taller, the send button inside a text box, and the
// search within a chat with its hit marks.
import { e, memo, useEffect, useRef } from "./react.js";
import { L, colorForCollaborator, tagClass, tagLabel } from "./lang.js";
import { ArchiveIcon, SearchIcon, SendIcon } from "./icons.js";
import { openKnowledgeBase } from "./navigation.js";
import {
  CHAT_HEIGHT_KEY,
  NOTICE_REF_LIMIT,
  chatBoxMaxHeight,
  draggedHeight,
  findMatches,
  kbWordsList,
  noSearchResults,
  parseChatHeight,
  refLabel,
  searchCountText,
} from "./chat-text.js";

export {
  CHAT_HEIGHT_KEY,
  CUT_NOTE,
  filterChatMessages,
  messageMatches,
  noCollaboratorMessage,
  noSearchResults,
  searchCountText,
} from "./chat-text.js";
import { useLang } from "./lang-view.js";

// ---- hit marks -------------------------------------------------------------------

/**
 * `text` with every hit of `query` marked (class `pm-hit`, keyed "h0", "h1", …),
 * as a list of pieces; the text unchanged when the query is blank or absent.
 * `h` is the element factory.
 */
export function highlightMatches(text, query, h = e) {
  if (typeof text !== "string") return text;
  const hits = findMatches(text, query);
  if (!hits.length) return text;
  const pieces = [];
  let at = 0;
  hits.forEach(([start, end], i) => {
    if (start > at) pieces.push(text.slice(at, start));
    pieces.push(h("mark", { key: "h" + i, className: "pm-hit" }, text.slice(start, end)));
    at = end;
  });
  if (at < text.length) pieces.push(text.slice(at));
  return pieces;
}

// ---- one message ----------------------------------------------------------------------

/** The notice line: a quiet line, or the passages a knowledge-base look-up read as links. */
export function chatNotice(m) {
  const refs = Array.isArray(m.kbRefs) ? m.kbRefs.filter(Boolean) : [];
  if (!refs.length) {
    return e(
      "div",
      { className: "pm-notice" },
      m.plain ? null : e(ArchiveIcon, { size: 13 }),
      e("span", { className: "pm-notice-text" }, m.text),
    );
  }
  const words = kbWordsList(m.kbWords);
  const pieces = [];
  refs.slice(0, NOTICE_REF_LIMIT).forEach((ref, i) => {
    if (i) pieces.push(L(", ", "、"));
    pieces.push(
      e(
        "button",
        {
          key: "r" + i,
          type: "button",
          className: "pm-notice-link",
          title: L("Open the passage it read", "打开它看的那一段"),
          onClick: () => openKnowledgeBase({ tab: "all", open: ref, words }),
        },
        "《" + refLabel(ref.title) + "》",
      ),
    );
  });
  if (refs.length > NOTICE_REF_LIMIT) pieces.push(L(" and more", " 等"));
  return e(
    "div",
    { className: "pm-notice" },
    e(ArchiveIcon, { size: 13 }),
    e("span", { className: "pm-notice-text" }, m.name, L(" looked in the knowledge base: ", " 查了知识库："), ...pieces),
  );
}

/**
 * One chat message as all three chats draw it. `query` marks search hits,
 * `collabs` is the collaborator list that decides an AI's colour, and
 * `children` go under the bubble (Write mode's undo row).
 */
export const ChatMessage = memo(function ChatMessage({ m, query = "", collabs = [], children = null }) {
  useLang(); // redrawn on a language switch
  if (!m) return null;
  if (m.notice || m.role === "notice") return chatNotice(m);
  const ai = m.role === "ai";
  const coloured = ai && !!m.collabId;
  return e(
    "div",
    { className: "pm-msg " + (ai ? "theirs" : "mine") + (m.spontaneous ? " ai-spontaneous" : "") },
    e(
      "div",
      { className: "pm-msg-head" },
      e(
        "span",
        {
          className: "pm-msg-name" + (coloured ? " ai" : ""),
          style: coloured ? { color: colorForCollaborator(m.collabId, collabs) } : undefined,
        },
        m.name,
      ),
      m.tag ? e("span", { className: "pm-msg-tag " + tagClass(m.tag) }, tagLabel(m.tag)) : null,
      m.section ? e("span", { className: "pm-msg-section-tag" }, m.section) : null,
      e("span", { className: "pm-msg-time" }, m.time),
    ),
    e("div", { className: "pm-msg-bubble" }, e("div", { className: "pm-msg-body" }, highlightMatches(m.text, query))),
    children,
  );
});

// ---- the chat-box height ---------------------------------------------------------------

function rootStyle() {
  return typeof document !== "undefined" ? document.documentElement.style : null;
}

function setChatHeight(px) {
  const style = rootStyle();
  if (!style) return;
  if (px == null) style.removeProperty("--chat-input-h");
  else style.setProperty("--chat-input-h", px + "px");
}

/** At page start: the kept chat-box height, when there is one, for every chat box. */
export function applyChatInputHeight() {
  let stored = null;
  try {
    stored = localStorage.getItem(CHAT_HEIGHT_KEY);
  } catch {
    stored = null;
  }
  const px = parseChatHeight(stored);
  if (px != null) setChatHeight(px);
  return px;
}

// Written straight to local storage: the height is no setting the modes re-read,
// and a reset removes it.
function keepChatHeight(px) {
  try {
    if (px == null) localStorage.removeItem(CHAT_HEIGHT_KEY);
    else localStorage.setItem(CHAT_HEIGHT_KEY, String(px));
  } catch {
    // refused: the height still holds for this run
  }
}

/** The grip on the top edge of a chat's input row: drag up to make every chat box taller, double-click to reset. */
export function ChatGrip() {
  const drag = useRef(null);
  useEffect(() => () => drag.current?.stop(), []);

  const onPointerDown = (ev) => {
    if (ev.button != null && ev.button > 0) return;
    const grip = ev.currentTarget;
    const row = grip.parentElement;
    const box = row && row.querySelector(".pm-chat-input");
    if (!box) return;
    ev.preventDefault();
    const panel = row.parentElement;
    const startY = ev.clientY;
    const startHeight = box.getBoundingClientRect().height;
    const maxHeight = chatBoxMaxHeight(window.innerHeight, panel ? panel.getBoundingClientRect().height : NaN);
    let last = null;
    const move = (m) => {
      last = draggedHeight(startHeight, startY, m.clientY, maxHeight);
      setChatHeight(last);
    };
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
      document.body.classList.remove("pm-resizing");
      grip.classList.remove("dragging");
      drag.current = null;
      if (last != null) keepChatHeight(last);
    };
    drag.current?.stop();
    drag.current = { stop };
    document.body.classList.add("pm-resizing");
    grip.classList.add("dragging");
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
  };

  const onDoubleClick = () => {
    setChatHeight(null);
    keepChatHeight(null);
  };

  const tip = L("Drag up to make the box taller · double-click to reset", "往上拖可以把打字框拉大 · 双击恢复原样");
  return e(
    "div",
    {
      className: "pm-chat-grip",
      title: tip,
      role: "separator",
      "aria-orientation": "horizontal",
      "aria-label": tip,
      onPointerDown,
      onDoubleClick,
    },
    e("span", { className: "pm-chat-grip-bar" }),
  );
}

// ---- the send button inside a text box ------------------------------------------------------

/** A text field with its round send button inside the box. `o`: onSend, disabled, busy, title, oneLine. */
export function inboxSend(field, o = {}) {
  const busy = !!o.busy;
  return e(
    "div",
    { className: "pm-inbox" + (o.oneLine ? " one-line" : "") },
    field,
    e(
      "button",
      {
        type: "button",
        className: "pm-send-btn pm-send-in",
        title: o.title || L("Send (Enter)", "发送（回车）"),
        "aria-label": o.title || L("Send", "发送"),
        "aria-busy": busy || undefined,
        disabled: !!o.disabled || busy,
        // the field keeps the focus
        onMouseDown: (ev) => ev.preventDefault(),
        onClick: () => {
          if (o.onSend) o.onSend();
        },
      },
      busy ? e("span", { className: "pm-send-spin", "aria-hidden": "true" }) : e(SendIcon, { size: o.oneLine ? 14 : 16 }),
    ),
  );
}

// ---- searching a chat ---------------------------------------------------------------------------

/** The search bar above a chat log, shown while it is open or holds a query. */
export function ChatSearch({ open, setOpen, query, setQuery, shown, total }) {
  const field = useRef(null);
  const showing = !!open || !!query;
  useEffect(() => {
    if (showing && field.current) field.current.focus();
  }, [showing]);
  if (!showing) return null;
  const close = () => {
    setQuery("");
    setOpen(false);
  };
  const q = String(query || "").trim();
  return e(
    "div",
    { className: "pm-chat-search" },
    e(
      "div",
      { className: "pm-chat-search-row" },
      e("input", {
        ref: field,
        type: "text",
        className: "pm-chat-search-field",
        value: query || "",
        placeholder: L("Search the chat…", "搜索聊天记录…"),
        "aria-label": L("Search the chat", "搜索聊天记录"),
        spellCheck: false,
        onChange: (ev) => setQuery(ev.target.value),
        onKeyDown: (ev) => {
          if (ev.key === "Escape") {
            ev.preventDefault();
            ev.stopPropagation();
            close();
          }
        },
      }),
      e("button", { type: "button", className: "pm-chat-search-clear", onClick: close }, L("Close", "收起")),
    ),
    q ? e("div", { className: "pm-chat-search-count", "aria-live": "polite" }, searchCountText(shown, total)) : null,
  );
}

export function renderChatSearch(query, setQuery, shown, total, open, setOpen) {
  return e(ChatSearch, { query, setQuery, shown, total, open, setOpen });
}

/** The magnifier for a chat's header: on while the search is open or holds a query. */
export function chatSearchToggle(open, setOpen, query, setQuery) {
  const on = !!open || !!query;
  const tip = L("Search the chat", "搜索聊天记录");
  return e(
    "button",
    {
      type: "button",
      className: "pm-chat-search-toggle" + (on ? " on" : ""),
      title: tip,
      "aria-label": tip,
      "aria-pressed": on,
      onClick: () => {
        if (on) {
          setQuery("");
          setOpen(false);
        } else setOpen(true);
      },
    },
    e(SearchIcon, { size: 15 }),
  );
}

/** What the log shows when a search matches nothing. */
export function noSearchResultsView(query) {
  return e("div", { className: "pm-chat-empty" }, noSearchResults(query));
}
