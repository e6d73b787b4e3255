// The Discussion tab: the search within the discussion, the log (the reader's
// questions, the AIs' answers and unasked reactions, the notices) with the
// answers being written for this reading, and the chat box. Every message is
// drawn as text.
import { e, useEffect, useLayoutEffect, useRef } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { ChatGrip, ChatMessage, chatSearchToggle, inboxSend, noSearchResultsView, renderChatSearch } from "../../foundation/chat.js";
import { LiveReplies } from "../../ai/live.js";
import { shownMessages } from "./discussion-model.js";
import { liveScopeFor } from "./discussion.js";

/** Enter without Shift, outside an input-method composition (Enter then picks the characters). */
export function isSendKey(ev) {
  const native = ev.nativeEvent || ev;
  return ev.key === "Enter" && !ev.shiftKey && !native.isComposing && native.keyCode !== 229;
}

const searchOf = (rc) => ({
  open: !!rc.v.talkSearchOpen,
  query: rc.v.talkQuery || "",
  setOpen: (open) => rc.patch({ talkSearchOpen: !!open }),
  setQuery: (q) => rc.patch({ talkQuery: q }),
});

/** The magnifier in the tab row. */
export function discussionSearchToggle(rc) {
  const s = searchOf(rc);
  return rc.v.messages.length ? chatSearchToggle(s.open, s.setOpen, s.query, s.setQuery) : null;
}

export function DiscussionPanel({ rc, talk }) {
  const v = rc.v;
  const session = v.session;
  const logRef = useRef(null);
  const boxRef = useRef(null);
  const search = searchOf(rc);
  const query = search.query.trim();
  const shown = shownMessages(v.messages, search.query);

  // The newest message comes into view, except while the reader looks through search results.
  useLayoutEffect(() => {
    const log = logRef.current;
    // an empty log has nowhere to go (and asking its height lays the page out at once, as a reading opens)
    if (log && !query && v.messages.length) log.scrollTop = log.scrollHeight;
  }, [v.messages, v.sideTab, v.showImporter, query]);

  // "Ask AI" fills the box and brings the reader here: the cursor waits at the end of it.
  useEffect(() => {
    const box = boxRef.current;
    if (box && v.chatText) {
      box.focus({ preventScroll: true });
      box.setSelectionRange(box.value.length, box.value.length);
    }
  }, [v.chatAsk]);

  const blank = !String(v.chatText || "").trim();
  const box = e("textarea", {
    ref: boxRef,
    className: "pm-chat-input rd-chat-input",
    rows: 2,
    value: v.chatText || "",
    placeholder: L("Ask about what you just read…", "问问刚读到的内容…"),
    "aria-label": L("Ask about what you just read…", "问问刚读到的内容…"),
    onChange: (ev) => rc.patch({ chatText: ev.target.value }),
    onKeyDown: (ev) => {
      if (!isSendKey(ev)) return;
      ev.preventDefault();
      talk.handleSend();
    },
  });

  let body;
  if (!shown.length) {
    body = query
      ? noSearchResultsView(search.query)
      : e("p", { className: "rd-notes-empty" }, L("Start reading — reactions will show up here as you go.", "开始读吧 —— 读的过程中，AI 的反应会出现在这里。"));
  } else {
    body = shown.map((m, i) => e(ChatMessage, { key: m.id || "m" + i, m, query: search.query, collabs: v.collabs }));
  }
  return e(
    "div",
    { className: "rd-discussion rd-talk" },
    v.messages.length ? renderChatSearch(search.query, search.setQuery, shown.length, v.messages.length, search.open, search.setOpen) : null,
    e(
      "div",
      { className: "pm-chat-log rd-talk-log", ref: logRef },
      body,
      query || !session ? null : e(LiveReplies, { scope: liveScopeFor(session.id), collaborators: v.collabs }),
    ),
    e("div", { className: "pm-chat-input-row rd-talk-input" }, e(ChatGrip), inboxSend(box, { onSend: talk.handleSend, disabled: blank })),
  );
}
