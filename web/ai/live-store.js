// Answers shown while they are written: one page-wide store of the reply text
// so far, per mode ("write", "read", "think") and collaborator. Each call owns
// its own entry, so two answers of one AI in one mode never mix and the end of
// one never removes the other; the newest one is what shows.
import { partialReply } from "./replies.js";

function makeLiveReplies() {
  const entries = new Map(); // "scope:id" → [{ token, text }], oldest first
  const subscribers = new Set();
  let queued = false;
  let nextToken = 1;

  const keyOf = (scope, id) => `${scope}:${id}`;

  const notify = () => {
    if (queued) return;
    queued = true;
    const run = () => {
      queued = false;
      for (const fn of [...subscribers]) {
        try {
          fn();
        } catch {
          // one broken view must not stop the others
        }
      }
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
    else setTimeout(run, 0);
  };

  const slotOf = (scope, id, token) => {
    const list = entries.get(keyOf(scope, id));
    if (!list || list.length === 0) return null;
    return token === undefined ? list[list.length - 1] : list.find((s) => s.token === token) || null;
  };

  return {
    /** The newest live text of this AI in this scope; undefined when none is under way. */
    get(scope, id) {
      const slot = slotOf(scope, id);
      return slot ? slot.text : undefined;
    },
    /** Opens a new entry with empty text and returns its token. */
    start(scope, id) {
      const key = keyOf(scope, id);
      const token = nextToken++;
      const list = entries.get(key) || [];
      list.push({ token, text: "" });
      entries.set(key, list);
      notify();
      return token;
    },
    /** Sets the text of the entry (the newest, or the one with `token`) while it exists. */
    set(scope, id, text, token) {
      const slot = slotOf(scope, id, token);
      if (!slot) return;
      slot.text = String(text ?? "");
      notify();
    },
    /** Drops the entry with `token`, or every entry of this AI in this scope when none is given. */
    end(scope, id, token) {
      const key = keyOf(scope, id);
      const list = entries.get(key);
      if (!list) return;
      const rest = token === undefined ? [] : list.filter((s) => s.token !== token);
      if (rest.length === list.length) return;
      if (rest.length) entries.set(key, rest);
      else entries.delete(key);
      notify();
    },
    /** Calls `fn` after changes, at most once a frame; returns the unsubscribe. */
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
  };
}

export const liveReplies = makeLiveReplies();

/**
 * Opens the live entry of one chat answer. Pass `opts` to every provider call
 * of that answer; call `stop()` once the finished message is saved or the
 * answer failed.
 */
export function liveReplyFor(scope, collab) {
  const id = collab && collab.id;
  const token = liveReplies.start(scope, id);
  return {
    opts: {
      feature: "chat",
      onText: (text) => liveReplies.set(scope, id, partialReply(text), token),
    },
    stop: () => liveReplies.end(scope, id, token),
  };
}
