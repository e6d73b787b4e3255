// The chat answers being written, drawn under a chat's messages: one bubble
// per AI that has an answer under way (or is waiting for its turn), in the
// list's order. AI text is drawn as text, never as HTML.
import { e, useEffect, useLayoutEffect, useRef, useState } from "../foundation/react.js";
import { L, colorForCollaborator } from "../foundation/lang.js";
import { collabName } from "./providers.js";
import { liveReplies, liveReplyFor } from "./live-store.js";

export { liveReplies, liveReplyFor };

/** A reader scrolled up further than this from the bottom is left where they are. */
export const FOLLOW_DISTANCE_PX = 160;

function isWaiting(waiting, id) {
  if (!waiting) return false;
  if (waiting instanceof Map) return !!waiting.get(id);
  if (waiting instanceof Set) return waiting.has(id);
  return !!waiting[id];
}

function LiveBubble({ collab, collaborators, text }) {
  const writing = typeof text === "string" && text !== "";
  const body = writing
    ? [text, e("span", { key: "caret", className: "pm-live-caret" })]
    : [
        L("replying", "正在回复"),
        e("span", { key: "dots", className: "pm-typing-dots" }, e("span"), e("span"), e("span")),
      ];
  return e(
    "div",
    { className: "pm-msg theirs " + (writing ? "pm-live" : "pm-typing") },
    e(
      "div",
      { className: "pm-msg-head" },
      e("span", { className: "pm-msg-name ai", style: { color: colorForCollaborator(collab.id, collaborators) } }, collabName(collab)),
    ),
    e("div", { className: "pm-msg-bubble" }, e("div", { className: "pm-msg-body" }, ...body)),
  );
}

/**
 * Props: `scope` ("write", "read", "think"), `collaborators` (the mode's list,
 * in order), optional `waiting` (id → true, as an object, a Map or a Set of ids).
 */
export function LiveReplies({ scope, collaborators, waiting }) {
  const [, redraw] = useState(0);
  const anchor = useRef(null);

  useEffect(() => liveReplies.subscribe(() => redraw((n) => n + 1)), []);

  const list = Array.isArray(collaborators) ? collaborators : [];
  const shown = list.filter((c) => c && (liveReplies.get(scope, c.id) !== undefined || isWaiting(waiting, c.id)));
  const hadAny = useRef(false);

  useLayoutEffect(() => {
    const any = shown.length > 0;
    const had = hadAny.current;
    hadAny.current = any;
    // with no reply on its way now or before, there is nothing to follow (and asking the log's height lays the page out at once)
    if (!any && !had) return;
    const log = anchor.current && anchor.current.closest(".pm-chat-log");
    if (!log) return;
    if (log.scrollHeight - log.scrollTop - log.clientHeight < FOLLOW_DISTANCE_PX) log.scrollTop = log.scrollHeight;
  });

  return e(
    "div",
    { className: "pm-live-replies", ref: anchor },
    shown.map((c) =>
      e(LiveBubble, { key: "live-" + c.id, collab: c, collaborators: list, text: liveReplies.get(scope, c.id) }),
    ),
  );
}
