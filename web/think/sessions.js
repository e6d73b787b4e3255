// The open thinking session and everything that changes it. The screen's
// shared state lives in one plain object (`think`, made by `makeThinkState`)
// whose fields change at once, before anything is written, so that work
// finishing in any order always starts from the latest state: the open session
// with its token, the chat log, the notes, the index, the busy flags.
//
// Work belongs to the session it began in. Every job takes the open session's
// `token` when it starts and hands it to each write; a write whose token is no
// longer the open one's (another session was opened, or this one deleted)
// changes nothing, in memory or in the store.
import { nowLabel, personName, uid } from "../foundation/lang.js";
import {
  THINK_SESSION_INDEX_KEY,
  deriveThinkTitle,
  indexEntryFor,
  indexWithEntry,
  indexWithout,
  makeNote,
  newThinkSession,
  notesWithPin,
  notesWithout,
  deleteCounts,
} from "./model.js";
import {
  appendToList,
  changeIndex,
  changeList,
  chatKeyFor,
  deleteSessionRecords,
  notesKeyFor,
  readIndex,
  readList,
  readSession,
  writeSession,
  unseenThen,
} from "./records.js";
import { isRecordUnsaved } from "../storage/kept-records.js";

// The Think screens mounted now. Work of a screen the person has left (an
// answer or a debate's last post still on its way when they switched modes)
// lands in its own session's records; a screen that shows that session
// meanwhile shows it too.
const screens = new Set();

/** Counts `think` among the mounted screens until the returned function is called. */
export function watchSessions(think) {
  screens.add(think);
  return () => screens.delete(think);
}

/** Redraws every mounted screen (work that ended elsewhere changes what they offer). */
export function refreshScreens() {
  for (const think of screens) think.refresh();
}

// Applies a change made by `think` to every other mounted screen showing session `id`.
function alsoShow(think, id, apply) {
  for (const other of screens) {
    if (other === think || !other.open || other.open.session.id !== id) continue;
    if (apply(other) !== false) other.refresh();
  }
}

const hasId = (list, id) => list.some((x) => x && x.id === id);

// Sessions deleted in this run. A screen the person left still holds its
// session as open; its late work must not bring back one deleted since.
const deleted = new Set();

/** The screen's shared state; `refresh()` redraws the screen from it. */
export function makeThinkState(refresh = () => {}) {
  return {
    open: null, // { session, token }: the open session, null when none
    chat: [],
    notes: [],
    index: [],
    collabs: [],
    username: "",
    searchKey: "",
    busy: new Map(), // collaborator id → true while it works
    live: new Map(), // collaborator id → tokens of its chat answers under way
    rounds: 0,
    showStart: true,
    historyOpen: false,
    pendingDelete: null, // { entry, counts }
    problems: { chat: false, notes: false, index: false }, // stored but unreadable
    refresh,
  };
}

/** Whether `token` is the open session's. */
export function isOpenToken(think, token) {
  return !!token && !!think.open && think.open.token === token && !deleted.has(think.open.session.id);
}

/** The open session's token, or null. */
export function openToken(think) {
  return think.open ? think.open.token : null;
}

/** The session's functions over `think`. */
export function makeThinkSessions(think) {
  let openSeq = 0; // the latest open or start; an older open that finishes late is dropped
  let opening = null; // the id being opened
  let indexChanges = 0;

  const problem = (which, on) => {
    if (think.problems[which] === on) return;
    think.problems = { ...think.problems, [which]: on };
    think.refresh();
  };

  // Writes of the open session's lists: the change is made in memory at once
  // and queued in the store. A stored list that could not be read when the
  // session was opened is never written over: what is made meanwhile waits
  // and is laid over it once it can be read (a whole list written from memory
  // then keeps the stored items it never saw), and from then on the list in
  // memory is the stored one.
  const unread = new Set();
  const writeList = (which, key, change, whole = false) => {
    const id = think.open && think.open.session.id;
    const step = whole && unread.has(key) ? (list) => unseenThen(list, change(list)) : change;
    const onLanded = (before) => {
      if (!unread.has(key)) return;
      unread.delete(key);
      if (!think.open || think.open.session.id !== id) return;
      think[which] = unseenThen(before, think[which]);
      problem(which, false);
      think.refresh();
    };
    changeList(key, step, { onLanded }).then(
      () => problem(which, isRecordUnsaved(key)),
      () => problem(which, true),
    );
  };

  // The index change `mine` was written: the stored index, which may hold more
  // than was read at mount (a read that failed then, or a change that waited
  // for it), is the list from now on, unless a later change is on its way.
  const indexLanded = (mine) => (before, stored) => {
    if (mine === indexChanges && Array.isArray(stored)) think.index = stored;
    problem("index", false);
    think.refresh();
  };

  const tokenFor = (token) => (token === undefined ? openToken(think) : token);

  /**
   * Shows the open session's record, writes it, and puts its entry at the
   * front of the index. A session that is not the open one (or a token no
   * longer open) is not saved, so late work never brings back a deleted session.
   */
  function saveSession(session, token) {
    const open = think.open;
    if (!open || !session || open.session.id !== session.id || deleted.has(session.id)) return false;
    if (token !== undefined && token !== open.token) return false;
    open.session = session;
    writeSession(session).catch(() => {});
    alsoShow(think, session.id, (other) => {
      other.open.session = session;
    });
    const entry = indexEntryFor(session, Date.now());
    think.index = indexWithEntry(think.index, entry);
    const mine = ++indexChanges;
    changeIndex((list) => indexWithEntry(list, entry), { onLanded: indexLanded(mine) }).then(
      () => problem("index", isRecordUnsaved(THINK_SESSION_INDEX_KEY)),
      () => problem("index", true),
    );
    think.refresh();
    return true;
  }

  function saveMessages(list, token) {
    const t = tokenFor(token);
    if (!isOpenToken(think, t)) return false;
    const next = Array.isArray(list) ? list.slice() : [];
    think.chat = next;
    think.refresh();
    writeList("chat", chatKeyFor(think.open.session.id), () => next, true);
    return true;
  }

  function pushMessage(message, token) {
    const t = tokenFor(token);
    if (!isOpenToken(think, t) || !message) return false;
    think.chat = [...think.chat, message];
    think.refresh();
    const id = think.open.session.id;
    writeList("chat", chatKeyFor(id), (list) => [...list, message]);
    alsoShow(think, id, (other) => {
      if (hasId(other.chat, message.id)) return false;
      other.chat = [...other.chat, message];
    });
    return true;
  }

  function saveNotes(list, token) {
    const t = tokenFor(token);
    if (!isOpenToken(think, t)) return false;
    const next = Array.isArray(list) ? list.slice() : [];
    think.notes = next;
    think.refresh();
    writeList("notes", notesKeyFor(think.open.session.id), () => next, true);
    return true;
  }

  function pushNote(note, token) {
    const t = tokenFor(token);
    if (!isOpenToken(think, t) || !note) return false;
    think.notes = [...think.notes, note];
    think.refresh();
    const id = think.open.session.id;
    writeList("notes", notesKeyFor(id), (list) => [...list, note]);
    alsoShow(think, id, (other) => {
      if (hasId(other.notes, note.id)) return false;
      other.notes = [...other.notes, note];
    });
    return true;
  }

  function removeNote(id) {
    if (!think.open) return false;
    think.notes = notesWithout(think.notes, id);
    think.refresh();
    writeList("notes", notesKeyFor(think.open.session.id), (list) => notesWithout(list, id));
    return true;
  }

  function togglePin(id) {
    if (!think.open) return false;
    const note = think.notes.find((n) => n && n.id === id);
    if (!note) return false;
    const pinned = !note.pinned;
    const now = Date.now();
    think.notes = notesWithPin(think.notes, id, pinned, now);
    think.refresh();
    writeList("notes", notesKeyFor(think.open.session.id), (list) => notesWithPin(list, id, pinned, now));
    return true;
  }

  /** The person's note from the note box; true when one was added. */
  function addOwnNote(draft) {
    const text = String(draft ?? "").trim();
    if (!text || !think.open) return false;
    return pushNote(makeNote(text, personName(think.username), null));
  }

  /** Makes a session of the topic the open one, saves it and posts the topic; returns its token. */
  function startSession(topic) {
    const text = String(topic ?? "").trim();
    if (!text) return null;
    openSeq++;
    opening = null;
    const session = newThinkSession(text);
    const token = { id: session.id };
    think.open = { session, token };
    think.chat = [];
    think.notes = [];
    think.problems = { ...think.problems, chat: false, notes: false };
    saveSession(session, token);
    think.showStart = false;
    think.historyOpen = false;
    pushMessage({ id: uid(), role: "user", name: personName(think.username), time: nowLabel(), text }, token);
    think.refresh();
    return token;
  }

  /** Opens a past session; resolves to true when it opened. */
  async function openSession(id) {
    // The session already open (under the starting screen, or picked again in
    // History) is shown as it is: its answers under way still belong to it.
    if (think.open && think.open.session.id === id) {
      openSeq++;
      opening = null;
      think.showStart = false;
      think.historyOpen = false;
      think.refresh();
      return true;
    }
    const seq = ++openSeq;
    opening = id;
    const session = await readSession(id);
    if (!session || seq !== openSeq) return false;
    const [chat, notes] = await Promise.all([readList(chatKeyFor(id)), readList(notesKeyFor(id))]);
    if (seq !== openSeq) return false;
    opening = null;
    think.open = { session, token: { id } };
    think.chat = chat.list;
    think.notes = notes.list;
    think.problems = { ...think.problems, chat: !chat.readable, notes: !notes.readable };
    for (const [key, list] of [
      [chatKeyFor(id), chat],
      [notesKeyFor(id), notes],
    ])
      if (list.readable) unread.delete(key);
      else unread.add(key);
    think.showStart = false;
    think.historyOpen = false;
    think.refresh();
    return true;
  }

  /** Reads the counts for the delete question and asks it. */
  async function askDeleteSession(entry) {
    if (!entry) return;
    const [chat, notes] = await Promise.all([readList(chatKeyFor(entry.id)), readList(notesKeyFor(entry.id))]);
    const counts = deleteCounts(chat.readable ? chat.list.length : 0, notes.readable ? notes.list.length : 0);
    think.pendingDelete = { entry, counts };
    think.refresh();
  }

  /**
   * Deletes a session's records and its index entry. Deleting the open session
   * closes it (its token is no longer open), so late work of it writes nothing.
   */
  function deleteSession(id) {
    deleted.add(id);
    if (opening === id) {
      openSeq++;
      opening = null;
    }
    if (think.open && think.open.session.id === id) {
      think.open = null;
      think.chat = [];
      think.notes = [];
      think.problems = { ...think.problems, chat: false, notes: false };
      think.showStart = true;
    }
    think.index = indexWithout(think.index, id);
    think.pendingDelete = null;
    think.refresh();
    const mine = ++indexChanges;
    const done = deleteSessionRecords(id).then(() =>
      changeIndex((list) => indexWithout(list, id), { onLanded: indexLanded(mine) }).then(
        () => problem("index", isRecordUnsaved(THINK_SESSION_INDEX_KEY)),
        () => problem("index", true),
      ),
    );
    return done;
  }

  /** Renames the open session (a blank title goes back to the derived one). */
  function renameSession(title) {
    const open = think.open;
    if (!open) return false;
    const custom = String(title ?? "").trim();
    return saveSession({ ...open.session, customTitle: custom || null, updatedAt: Date.now() }, open.token);
  }

  /** Reads the index of past sessions (at mount). */
  async function loadIndex() {
    const mine = indexChanges;
    const { list, readable } = await readIndex();
    if (mine !== indexChanges) return;
    think.index = list;
    think.problems = { ...think.problems, index: !readable };
    think.refresh();
  }

  return {
    saveSession,
    saveMessages,
    pushMessage,
    saveNotes,
    pushNote,
    removeNote,
    togglePin,
    addOwnNote,
    startSession,
    openSession,
    askDeleteSession,
    deleteSession,
    renameSession,
    loadIndex,
    title: () => (think.open ? deriveThinkTitle(think.open.session) : deriveThinkTitle(null)),
  };
}

export { THINK_SESSION_INDEX_KEY };
