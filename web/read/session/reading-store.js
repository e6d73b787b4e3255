// The open reading, its chat log and the reading index as Read mode holds
// them, and every way they change: the one save of the open reading, the log
// append, opening, renaming and deleting a reading, the reading position, and
// results of work for a reading that is no longer open. No React here: it
// works on the mode's context `rc` (its references, the view's setters and
// the hooks the views register), made once per mount by ReadModeApp.
//
// The references are updated before anything is written, so two saves made
// before a redraw build on each other; every write goes through the store's
// per-key queue, so an older record, log or index never lands last.
import { clock } from "../clock.js";
import { finishBeforeQuit } from "../../storage/pending-saves.js";
import {
  deriveReadingTitle,
  indexWithEntry,
  indexWithout,
  positionToRestore,
  renamedReading,
} from "./sessions-model.js";
import {
  loadReadingIndex,
  storeIndexEntry,
  dropIndexEntry,
  loadReading,
  loadChat,
  loadPosition,
  writeReading,
  writeChat,
  writePosition,
  deleteReadingRecords,
  updateStoredReading,
  appendStoredMessages,
  loadChatChecked,
  keepOpenLogForLater,
  wasDeleted,
} from "./records.js";

const POSITION_SAVE_MS = 800;
const RESTORE_TRIES = 30;
const RESTORE_STEP_MS = 60;
const RESTORE_SETTLE_MS = 400;
const TOAST_MS = 8000;
const TOP_LINE_PX = 24;

const quietly = (p) => Promise.resolve(p).catch(() => undefined);

// `list` less the messages of `laid`: its tail when it starts with them (the
// log only grows), else every message not among them.
function without(list, laid) {
  if (laid.length <= list.length && laid.every((m, i) => list[i] === m)) return list.slice(laid.length);
  const gone = new Set(laid);
  return list.filter((m) => !gone.has(m));
}

// Readings whose stored log could not be read when they were opened: id → the
// messages said since, waiting to be laid after the stored ones. Kept for the
// page's life, so that reopening the reading (or the mode) goes on from them.
const waitingLogs = new Map();

/**
 * The first drawn paragraph, in index order, whose bottom edge lies more than
 * `line` px below the article's scroll position; -1 when none does or nothing
 * is drawn. Paragraphs stand in index order, so a binary search finds it.
 */
export function firstParaBelow(rc, line) {
  const scroller = rc.scrollerRef.current;
  if (!scroller || !rc.paraEls.size) return -1;
  const top = scroller.scrollTop + line;
  const indexes = rc.paraKeys || (rc.paraKeys = [...rc.paraEls.keys()].sort((a, b) => a - b));
  let lo = 0;
  let hi = indexes.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const el = rc.paraEls.get(indexes[mid]);
    if (el.offsetTop + el.offsetHeight > top) hi = mid;
    else lo = mid + 1;
  }
  return lo < indexes.length ? indexes[lo] : -1;
}

/**
 * The paragraph at the top of the article view: the first drawn one whose
 * bottom lies more than 24 px below the scroll position, else the last one
 * drawn; -1 without a scroller or paragraphs.
 */
export function topVisibleParaIndex(rc) {
  if (!rc.scrollerRef.current || !rc.paraEls.size) return -1;
  const i = firstParaBelow(rc, TOP_LINE_PX);
  return i >= 0 ? i : Math.max(...rc.paraEls.keys());
}

export function createReadingStore(rc) {
  const timers = { pos: 0, posNow: null, posFor: null, toast: 0, restore: 0, settle: 0 };
  let restoring = false;
  let openSeq = 0;
  // The id of a reading being opened right now (its record is being read).
  let opening = null;
  let openDone = Promise.resolve();

  // The index is read once when the mode mounts; nothing is written to it
  // before that read has ended, so the library is never cut to one entry.
  let indexLoaded = Promise.resolve();
  function loadIndex() {
    indexLoaded = loadReadingIndex()
      .then(
        (list) => list,
        () => {
          // unreadable: an empty library on screen; the stored list is never written over,
          // and the first change that lands on it brings it back (see `indexLanded`)
          indexUnread = true;
          return [];
        },
      )
      .then((list) => {
        // Saves made while the index was read already stand in memory; keep them first.
        let merged = withMemory(list);
        for (const id of rc.deletedWhileLoading) merged = indexWithout(merged, id);
        rc.indexRef.current = merged;
        rc.indexReady = true;
        rc.set.index(rc.indexRef.current);
      });
    return indexLoaded;
  }

  // Whether the library on screen lacks the stored index (it could not be read at mount).
  let indexUnread = false;

  // `list` with the entries held in memory laid over it, first.
  function withMemory(list) {
    let merged = list;
    for (const entry of [...rc.indexRef.current].reverse()) merged = indexWithEntry(merged, entry);
    return merged;
  }

  // A change of the index was written: when the library on screen lacked the
  // stored index, it is the stored one from now on, with what memory holds.
  function indexLanded(stored) {
    if (!indexUnread) return;
    indexUnread = false;
    rc.indexRef.current = withMemory(stored.filter((x) => !wasDeleted(x.id)));
    rc.set.index(rc.indexRef.current);
  }

  function persistSessionIndex(next, storedStep) {
    rc.indexRef.current = next;
    rc.set.index(next);
    quietly(indexLoaded.then(storedStep));
  }

  /** The one way every change to the open reading is saved. */
  function saveSession(next) {
    if (!next || !next.id) return;
    rc.sessionRef.current = next;
    rc.set.session(next);
    quietly(writeReading(next));
    const entry = { id: next.id, title: deriveReadingTitle(next), updatedAt: clock.now() };
    persistSessionIndex(indexWithEntry(rc.indexRef.current, entry), () => storeIndexEntry(entry, indexLanded));
  }

  /** The open reading's whole new log: kept at once, then written under its ":chat" key. */
  function saveMessages(list) {
    rc.messagesRef.current = list;
    rc.set.messages(list);
    const s = rc.sessionRef.current;
    if (!s) return;
    if (rc.chatWritable) quietly(writeChat(s.id, list));
    else keepLogForLater(s.id, list);
  }

  /**
   * The open reading's log could not be read: what is said meanwhile waits in
   * memory and is laid after the stored messages once the log can be read;
   * from then on the log on screen is the stored one with those after it.
   */
  function keepLogForLater(id, list) {
    waitingLogs.set(id, list);
    quietly(
      keepOpenLogForLater(
        id,
        () => waitingLogs.get(id),
        (written, laid) => {
          const open = rc.sessionRef.current;
          if (open && open.id === id && !rc.chatWritable && opening !== id) {
            // The log on screen is the one written (a job's message that waited
            // with it included) with what was said since that step took its messages.
            waitingLogs.delete(id);
            const since = without(rc.messagesRef.current, laid);
            rc.chatWritable = true;
            rc.messagesRef.current = [...written, ...since];
            rc.set.messages(rc.messagesRef.current);
            if (since.length) quietly(writeChat(id, rc.messagesRef.current));
            return;
          }
          // Not open (or being opened, which reads the log as written): what was
          // said after the step took its messages still waits, for the next step.
          const rest = without(waitingLogs.get(id) || [], laid);
          if (rest.length) waitingLogs.set(id, rest);
          else waitingLogs.delete(id);
        },
      ),
    );
  }

  function pushMessage(m) {
    saveMessages([...rc.messagesRef.current, m]);
  }

  /**
   * Saves a result for the reading `id` that a job began for: into the open
   * reading through `applyOpen(session)` when it is open (or opening) now,
   * else into its stored copy through `applyStored(record)`, one queued step.
   */
  async function forReading(id, applyOpen, applyStored) {
    for (;;) {
      if (opening === id) await openDone;
      const open = rc.sessionRef.current;
      if (open && open.id === id) return applyOpen(open);
      let reopened = false;
      const result = await updateStoredReading(id, (stored) => {
        if (opening === id || (rc.sessionRef.current && rc.sessionRef.current.id === id)) {
          reopened = true;
          return undefined;
        }
        return applyStored(stored);
      });
      if (!reopened) return result;
    }
  }

  /** Appends a message to the log of reading `id`, open or not (dropped when that reading is gone). */
  async function pushMessageTo(id, m) {
    for (;;) {
      if (opening === id) await openDone;
      const open = rc.sessionRef.current;
      if (open && open.id === id) return pushMessage(m);
      let reopened = false;
      const openNow = () => {
        reopened = opening === id || !!(rc.sessionRef.current && rc.sessionRef.current.id === id);
        return reopened;
      };
      const result = await appendStoredMessages(id, [m], openNow);
      if (!reopened) return result;
    }
  }

  function clearPositionTimer() {
    clock.clearTimeout(timers.pos);
    timers.pos = 0;
    timers.posNow = null;
  }

  // Before the program ends, a position waiting for its timer is written now.
  const dropFinisher = finishBeforeQuit(() => (timers.posNow ? timers.posNow() : undefined));

  function hideResume() {
    clock.clearTimeout(timers.toast);
    rc.set.resumeAt(null);
  }

  /** Opens a stored reading; resolves to whether it opened. */
  async function openSession(id, opts = {}) {
    const seq = ++openSeq;
    let finish;
    opening = id;
    openDone = new Promise((r) => (finish = r));
    try {
      let record = null;
      try {
        record = await loadReading(id);
      } catch {
        record = null;
      }
      if (seq !== openSeq || !record) return false;
      clearPositionTimer();
      hideResume();
      clock.clearTimeout(timers.restore);
      restoring = false;
      // The log reference is emptied at once, so nothing lands in the old log under the new key.
      rc.messagesRef.current = [];
      rc.chatWritable = false;
      rc.sessionRef.current = record;
      rc.set.session(record);
      rc.resetPerReading();
      rc.revealTo(record.paras.length);
      rc.set.messages([]);
      const chat = await loadChatChecked(id);
      if (seq !== openSeq) return rc.sessionRef.current === record;
      if (rc.sessionRef.current === record || (rc.sessionRef.current && rc.sessionRef.current.id === id)) {
        // Messages posted while the log was being read come after the stored ones.
        // A log that could not be read goes on from what still waits to be written to it.
        const during = [...(chat.ok ? [] : waitingLogs.get(id) || []), ...rc.messagesRef.current];
        rc.chatWritable = chat.ok;
        rc.messagesRef.current = [...chat.messages, ...during];
        rc.set.messages(rc.messagesRef.current);
        if (during.length) {
          if (chat.ok) quietly(writeChat(id, rc.messagesRef.current));
          else keepLogForLater(id, rc.messagesRef.current);
        }
      }
      rc.set.showImporter(false);
      rc.set.historyOpen(false);
      if (opts.restore !== false) restorePosition(id);
      return true;
    } finally {
      if (opening === id && seq === openSeq) opening = null;
      finish();
    }
  }

  /** Starts a new reading made by the importer: the log is emptied in memory only (the old reading is still open). */
  function startReading(session, shown) {
    openSeq++;
    clearPositionTimer();
    hideResume();
    rc.messagesRef.current = [];
    rc.set.messages([]);
    rc.resetPerReading();
    rc.revealTo(shown);
    rc.chatWritable = true;
    saveSession(session);
    rc.set.showImporter(false);
  }

  function renameSession(text) {
    const s = rc.sessionRef.current;
    if (!s) return;
    saveSession(renamedReading(s, text, clock.now()));
  }

  /** Prepares the delete confirmation of an index entry: its title and what goes with it. */
  async function askDeleteSession(entry) {
    const ask = { id: entry.id, title: entry.title || null, notes: 0, messages: 0 };
    rc.set.deleteAsk(ask);
    try {
      const [record, chat] = await Promise.all([loadReading(entry.id), loadChat(entry.id)]);
      const counted = { ...ask, notes: record && Array.isArray(record.annotations) ? record.annotations.length : 0, messages: chat.length };
      rc.set.deleteAsk((cur) => (cur && cur.id === entry.id ? counted : cur));
    } catch {
      // shown without the counts
    }
  }

  async function deleteSession(id) {
    rc.set.deleteAsk(null);
    const open = rc.sessionRef.current;
    if (open && open.id === id) {
      // Closed before its log is emptied, so no empty log is written under its key.
      openSeq++;
      clearPositionTimer();
      hideResume();
      rc.sessionRef.current = null;
      rc.set.session(null);
      rc.messagesRef.current = [];
      rc.set.messages([]);
      rc.resetPerReading();
      rc.set.showImporter(true);
    }
    if (!rc.indexReady) rc.deletedWhileLoading.add(id);
    const records = deleteReadingRecords(id);
    persistSessionIndex(indexWithout(rc.indexRef.current, id), () => dropIndexEntry(id, indexLanded));
    await quietly(records);
  }

  // ---- the reading position ----

  function schedulePositionSave() {
    const s = rc.sessionRef.current;
    if (!s || restoring) return;
    const id = s.id;
    clearPositionTimer();
    const savePosition = () => {
      clearPositionTimer();
      const scroller = rc.scrollerRef.current;
      const cur = rc.sessionRef.current;
      if (!cur || cur.id !== id || !scroller || restoring) return undefined;
      const para = topVisibleParaIndex(rc);
      const el = para >= 0 ? rc.paraEls.get(para) : null;
      if (!el) return undefined;
      const offset = Math.max(0, Math.round(scroller.scrollTop - el.offsetTop));
      return quietly(writePosition(id, { para, offset, at: clock.now() }));
    };
    timers.pos = clock.setTimeout(savePosition, POSITION_SAVE_MS);
    // the place read up to is kept when the program ends before the timer
    timers.posNow = savePosition;
  }

  async function restorePosition(id) {
    const pos = positionToRestore(await loadPosition(id));
    if (!pos) return;
    const cur = rc.sessionRef.current;
    if (!cur || cur.id !== id) return;
    restoring = true;
    if (rc.drawPara) rc.drawPara(pos.para);
    let tries = 0;
    const attempt = () => {
      const open = rc.sessionRef.current;
      const el = open && open.id === id ? rc.paraEls.get(pos.para) : null;
      const scroller = rc.scrollerRef.current;
      if (!el || !scroller) {
        tries++;
        if (tries >= RESTORE_TRIES) {
          restoring = false;
          return;
        }
        timers.restore = clock.setTimeout(attempt, RESTORE_STEP_MS);
        return;
      }
      // Paragraphs far from the view are laid out lazily; as the ones near the
      // place come into view their heights settle, so the place is set again
      // on the next frames until it holds.
      let passes = 0;
      const place = () => {
        const want = el.offsetTop + pos.offset;
        if (Math.abs(scroller.scrollTop - want) > 1) scroller.scrollTop = want;
        if (++passes < 4 && el.isConnected) requestAnimationFrame(place);
      };
      place();
      clock.clearTimeout(timers.settle);
      timers.settle = clock.setTimeout(() => {
        restoring = false;
      }, RESTORE_SETTLE_MS);
      showResume(pos.para);
    };
    timers.restore = clock.setTimeout(attempt, RESTORE_STEP_MS);
  }

  function showResume(para) {
    clock.clearTimeout(timers.toast);
    rc.set.resumeAt(para);
    timers.toast = clock.setTimeout(() => rc.set.resumeAt(null), TOAST_MS);
  }

  function readFromTop() {
    const scroller = rc.scrollerRef.current;
    if (scroller) scroller.scrollTop = 0;
    hideResume();
    schedulePositionSave();
  }

  function dispose() {
    openSeq++;
    clearPositionTimer();
    dropFinisher();
    for (const k of ["toast", "restore", "settle"]) clock.clearTimeout(timers[k]);
  }

  return {
    loadIndex,
    saveSession,
    saveMessages,
    pushMessage,
    pushMessageTo,
    forReading,
    openSession,
    startReading,
    renameSession,
    askDeleteSession,
    deleteSession,
    schedulePositionSave,
    restorePosition,
    readFromTop,
    hideResume,
    isRestoring: () => restoring,
    dispose,
  };
}
