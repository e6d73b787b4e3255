// ThinkModeApp: the Think mode screen. It owns the screen's shared state
// (`think`, whose fields change at once, see sessions.js), the drafts and the
// chat search, reads the settings it needs, and draws the starting screen or
// the open session with its dialogs.
import { e, useEffect, useRef, useState } from "../foundation/react.js";
import { uid } from "../foundation/lang.js";
import { readSetting, SETTINGS_EVENT } from "../storage/settings.js";
import { loadCollaborators, activeCollaborators } from "../ai/providers.js";
import { makeThinkState, makeThinkSessions, openToken, watchSessions } from "./sessions.js";
import { makeThinkExchange } from "./exchange.js";
import { StartScreen, SessionTopBar, ChatColumn, NotesColumn } from "./views.js";
import { HistoryDialog, DeleteSessionDialog } from "./dialogs.js";
import { useThinkTools } from "./tools.js";

/**
 * The person's name, the web-search key and the collaborators, as they are
 * now; a setting that is absent leaves the value held as it is (the list is
 * read again only when one is stored).
 */
function readThinkSettings(think, first = false) {
  const name = readSetting("username", null);
  if (name !== null) think.username = name;
  const key = readSetting("tavilykey", null);
  if (key !== null) think.searchKey = key;
  if (first || readSetting("collaborators", null) !== null) think.collabs = loadCollaborators();
}

export function ThinkModeApp() {
  const [, setTick] = useState(0);
  const alive = useRef(true);
  const holder = useRef(null);
  if (!holder.current) {
    const think = makeThinkState(() => {
      if (alive.current) setTick((n) => n + 1);
    });
    readThinkSettings(think, true);
    const sessions = makeThinkSessions(think);
    const exchange = makeThinkExchange(think, sessions);
    holder.current = { think, sessions, exchange, mount: uid() };
  }
  const { think, sessions, exchange, mount } = holder.current;

  const [topic, setTopic] = useState("");
  const [setupShown, setSetupShown] = useState(false);
  const [chatDraft, setChatDraft] = useState("");
  const [noteDraft, setNoteDraft] = useState("");
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState("");
  const tools = useThinkTools(think, sessions, exchange);

  useEffect(() => {
    alive.current = true;
    const unwatch = watchSessions(think);
    sessions.loadIndex();
    const reread = () => {
      readThinkSettings(think);
      think.refresh();
    };
    window.addEventListener("focus", reread);
    window.addEventListener(SETTINGS_EVENT, reread);
    return () => {
      alive.current = false;
      unwatch();
      window.removeEventListener("focus", reread);
      window.removeEventListener(SETTINGS_EVENT, reread);
    };
  }, [think, sessions]);

  const clearSearch = () => {
    setQuery("");
    setSearchOpen(false);
  };

  const start = () => {
    if (!topic.trim()) return;
    if (!activeCollaborators(think.collabs).length) {
      setSetupShown(true);
      return;
    }
    setSetupShown(false);
    clearSearch();
    setTopic("");
    exchange.startWithTopic(topic);
  };

  const send = () => {
    const left = exchange.handleSend(chatDraft);
    if (left !== chatDraft) setChatDraft(left);
  };

  const openPast = (id) => {
    sessions.openSession(id).then((opened) => {
      if (opened && alive.current) clearSearch();
    });
  };

  const showHistory = (on) => {
    think.historyOpen = on;
    think.refresh();
  };

  const newSession = () => {
    think.showStart = true;
    think.refresh();
  };

  const open = think.open;
  const session = open ? open.session : null;
  const token = openToken(think);
  const search = { open: searchOpen, setOpen: setSearchOpen, query, setQuery };
  const busy = think.busy.size > 0;
  // Live answers show only in the session they were asked in.
  const liveCollabs = think.collabs.filter((c) => (think.live.get(c.id) || []).includes(token));

  const screen =
    think.showStart || !session
      ? e(StartScreen, {
          draft: topic,
          setDraft: setTopic,
          onStart: start,
          // the setup line stays until an AI is set up
          setupShown: setupShown && activeCollaborators(think.collabs).length === 0,
          busy,
          historyCount: think.index.length,
          onHistory: () => showHistory(true),
        })
      : e(
          "div",
          { className: "tk-session", "data-session": session.id },
          e(SessionTopBar, {
            session,
            title: sessions.title(),
            busy,
            hasMessages: think.chat.length > 0,
            search,
            historyCount: think.index.length,
            tools,
            onRename: (t) => sessions.renameSession(t),
            onHistory: () => showHistory(true),
            onNew: newSession,
          }),
          e(
            "div",
            { className: "tk-columns" },
            e(ChatColumn, {
              sessionId: session.id,
              chat: think.chat,
              collabs: think.collabs,
              liveCollabs,
              search,
              draft: chatDraft,
              setDraft: setChatDraft,
              onSend: send,
              problem: think.problems.chat,
            }),
            e(NotesColumn, {
              notes: think.notes,
              collabs: think.collabs,
              draft: noteDraft,
              setDraft: setNoteDraft,
              onAdd: () => {
                if (sessions.addOwnNote(noteDraft)) setNoteDraft("");
              },
              onPin: (id) => sessions.togglePin(id),
              onRemove: (id) => sessions.removeNote(id),
              problem: think.problems.notes,
            }),
          ),
        );

  return e(
    "main",
    { className: "tk-app", "data-mode": "think", "data-mount": mount },
    screen,
    think.historyOpen
      ? e(HistoryDialog, {
          index: think.index,
          problem: think.problems.index,
          onOpen: openPast,
          onAskDelete: (entry) => sessions.askDeleteSession(entry),
          onClose: () => showHistory(false),
        })
      : null,
    think.pendingDelete
      ? e(DeleteSessionDialog, {
          entry: think.pendingDelete.entry,
          counts: think.pendingDelete.counts,
          onConfirm: () => sessions.deleteSession(think.pendingDelete.entry.id),
          onCancel: () => {
            think.pendingDelete = null;
            think.refresh();
          },
        })
      : null,
    tools.overlays,
  );
}
