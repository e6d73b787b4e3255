// Read mode ("Read together"): the orchestrator that the root mounts while
// the mode is "read". It holds the mode's one context `rc` and wires the
// pieces together:
//   reading-store.js   the open reading, its log and the index: saveSession,
//                      saveMessages, pushMessage, pushMessageTo, forReading,
//                      openSession, renameSession, deleteSession, positions
//   read-actions.js    reveal, scrolling, find, selection box, notes, busy
//                      counts, jumpToSource
//   import-state.js    the importer and the tidy-up screen
//   *-view.js          what is drawn
//
// The context, for the parts of Read mode that build on it (AI companion and
// discussion, translation and guide, study notes, map and terms):
//   rc.sessionRef, rc.messagesRef, rc.indexRef   references updated before any write
//   rc.v                         the view state as it is now (read it when a job runs)
//   rc.collabsRef, rc.nameRef, rc.searchKeyRef, rc.busyRef
//   rc.scrollerRef, rc.paraEls (index → element), rc.cards (note id → card)
//   rc.drawPara(i)               a long article's paragraphs are drawn a chunk at a
//                                time after it opens: ask for paragraph i before
//                                looking it up in rc.paraEls to scroll to it
//   rc.store.*, rc.act.*         the functions above
//   rc.hooks.onReveal(i, id), rc.hooks.onScrollFrame(), rc.hooks.onReadingChange()
//   rc.slotsKey                  change it when what the paragraph slots draw changes
//   rc.slots.*                   places in the view: paraAbove(i) (false hides the
//                                paragraph), paraInstead(i) (drawn in the paragraph's
//                                place, registering itself as paraEls(i)),
//                                paraBelow(i), paraClass(i), articleTop(),
//                                articleEnd(), scrollerTop(), selectionActions(sel),
//                                cardCheck(a), cardButtons(a), topbarSwitches(),
//                                tidyMenuItems(), readingBar(), discussion(),
//                                discussionTools(), dialogs(), openGuidePara(i),
//                                openTermDraft({ quote, paraIndex, note? }),
//                                openStudyNotes()
// A part adds itself by a hook in READ_EXTENSIONS, called with `rc` at every draw;
// where several parts draw into one place, each adds its piece with
// `joinSlot(rc, name, key, draw)` (slots.js).
import { e, useState, useRef, useEffect, useMemo, useLayoutEffect } from "../foundation/react.js";
import { L, uid } from "../foundation/lang.js";
import { READ_JUMP_EVENT, takePendingReadJump } from "../foundation/navigation.js";
import { openDialogCount } from "../foundation/dialog.js";
import { readSetting, SETTINGS_EVENT } from "../storage/settings.js";
import { loadCollaborators } from "../ai/providers.js";
import { deriveReadingTitle } from "./session/sessions-model.js";
import { findHits, currentHitIndex } from "./article/find.js";
import { createReadingStore } from "./session/reading-store.js";
import { createReadActions } from "./article/read-actions.js";
import { useImporter } from "./import/import-state.js";
import { ImporterScreen, TidyScreen } from "./import/import-view.js";
import { LibraryDialog, DeleteReadingDialog, ResumeToast } from "./session/library-view.js";
import { ArticleView } from "./article/article-view.js";
import { NotesColumn, DeleteNoteDialog } from "./notes/notes-view.js";
import { ReadTopBar } from "./article/topbar-view.js";
import { readingAids } from "./reading-aids.js";
import { studyAidsExtension } from "./study/study-aids.js";
import { useReadCompanions } from "./companion/companion-part.js";

/** Hooks of the parts that build on Read mode, each called with `rc` at every draw. */
export const READ_EXTENSIONS = [
  readingAids, // translation and the reading guide
  studyAidsExtension, // study notes, the article's map, the term list
];

// The parts built into the mode, in this order at every draw (each may use React hooks).
const READ_PARTS = [useReadCompanions];

function storedSideTab() {
  try {
    return localStorage.getItem("pm:read-side-tab") === "notes" ? "notes" : "discussion";
  } catch {
    return "discussion";
  }
}

function makeContext() {
  const rc = {
    sessionRef: { current: null },
    messagesRef: { current: [] },
    indexRef: { current: [] },
    indexReady: false,
    deletedWhileLoading: new Set(),
    chatWritable: true,
    collabsRef: { current: loadCollaborators() },
    nameRef: { current: readSetting("username", "") },
    searchKeyRef: { current: readSetting("tavilykey", "") },
    busyRef: { current: {} },
    scrollerRef: { current: null },
    notesListRef: { current: null },
    paraEls: new Map(),
    cards: new Map(),
    hooks: { onReveal: [], onScrollFrame: [], onReadingChange: [] },
    slots: {},
    v: {
      session: null,
      messages: [],
      index: [],
      showImporter: true,
      historyOpen: false,
      revealedCount: 0,
      resumeAt: null,
      deleteAsk: null,
      sideTab: storedSideTab(),
      find: { open: false, query: "", index: 0 },
      selAction: null,
      activeAnnId: null,
      flashAnnId: null,
      freshIds: [],
      draft: null,
      draftNote: "",
      draftKind: "note",
      pendingDeleteNote: null,
      busy: {},
      chatText: "",
      collabs: [],
    },
  };
  rc.v.collabs = rc.collabsRef.current;
  rc.registerPara = (i, el) => {
    if (el) {
      if (rc.paraEls.get(i) !== el) rc.paraKeys = null;
      rc.paraEls.set(i, el);
    } else if (rc.paraEls.get(i) && !rc.paraEls.get(i).isConnected) {
      rc.paraEls.delete(i);
      rc.paraKeys = null;
    }
  };
  // A long article is drawn a chunk at a time after it opens; a part that
  // needs paragraph `i` on the page at once (to scroll to it) asks for it here.
  rc.drawRequests = [];
  rc.drawPara = (i) => {
    const s = rc.sessionRef.current;
    if (!s || rc.drawRequests.some((r) => r.id === s.id && r.para === i)) return;
    rc.drawRequests = [...rc.drawRequests.filter((r) => r.id === s.id).slice(-15), { id: s.id, para: i }];
    if (rc.patch) rc.patch({});
  };
  rc.registerCard = (id, el) => {
    if (el) rc.cards.set(id, el);
    else rc.cards.delete(id);
  };
  return rc;
}

export function ReadModeApp() {
  const rc = useMemo(makeContext, []);
  const [, redraw] = useState(0);
  const [mount] = useState(uid);

  // Every view change goes through here: the context first, then the redraw.
  rc.patch = (change) => {
    const part = typeof change === "function" ? change(rc.v) : change;
    if (!part) return;
    rc.v = { ...rc.v, ...part };
    redraw((n) => n + 1);
  };
  const setter = (name) => (value) => rc.patch((v) => ({ [name]: typeof value === "function" ? value(v[name]) : value }));
  if (!rc.store) {
    rc.set = {
      session: setter("session"),
      messages: setter("messages"),
      index: setter("index"),
      showImporter: setter("showImporter"),
      historyOpen: setter("historyOpen"),
      resumeAt: setter("resumeAt"),
      deleteAsk: setter("deleteAsk"),
    };
    rc.store = createReadingStore(rc);
    rc.act = createReadActions(rc, rc.store);
    rc.resetPerReading = rc.act.resetPerReading;
    rc.revealTo = rc.act.revealTo;
    Object.assign(rc, rc.act, {
      renameSession: rc.store.renameSession,
      openShelf: () => rc.patch({ historyOpen: true }),
      closeShelf: () => rc.patch({ historyOpen: false }),
      showImporter: () => rc.patch({ showImporter: true, selAction: null }),
      askRemoveAnnotation: (a) => rc.patch({ pendingDeleteNote: a }),
      setDraftNote: (t) => rc.patch({ draftNote: t }),
      setDraftKind: (k) => rc.patch({ draftKind: k }),
      keepTermFromSelection: (sel) => {
        rc.patch({ selAction: null });
        if (rc.slots.openTermDraft) rc.slots.openTermDraft({ quote: sel.quote, paraIndex: sel.paraIndex });
      },
      keepTermFromNote: (a) => rc.slots.openTermDraft && rc.slots.openTermDraft({ quote: a.quote, paraIndex: a.paraIndex, note: a }),
    });
  }
  const imp = useImporter(rc.store, !!(rc.v.session && !rc.v.showImporter));
  for (const hook of READ_PARTS) hook(rc);
  for (const hook of READ_EXTENSIONS) hook(rc);

  const v = rc.v;
  const { store } = rc;

  // Mounting: the index once, then any jump the knowledge base left; settings follow-up.
  useEffect(() => {
    store.loadIndex();
    const takeJump = () => {
      const jump = takePendingReadJump();
      if (jump) rc.act.jumpToSource(jump);
    };
    takeJump();
    const refresh = () => {
      if (readSetting("collaborators", null) !== null) {
        rc.collabsRef.current = loadCollaborators();
        rc.patch({ collabs: rc.collabsRef.current });
      }
      const key = readSetting("tavilykey", null);
      if (key !== null) rc.searchKeyRef.current = key;
      const name = readSetting("username", null);
      if (name !== null) rc.nameRef.current = name;
    };
    const onKey = (ev) => {
      if ((ev.metaKey || ev.ctrlKey) && !ev.altKey && (ev.key === "f" || ev.key === "F")) {
        if (!rc.sessionRef.current || rc.v.showImporter || openDialogCount() > 0) return;
        ev.preventDefault();
        rc.act.openFind();
      }
    };
    window.addEventListener(READ_JUMP_EVENT, takeJump);
    window.addEventListener(SETTINGS_EVENT, refresh);
    window.addEventListener("focus", refresh);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener(READ_JUMP_EVENT, takeJump);
      window.removeEventListener(SETTINGS_EVENT, refresh);
      window.removeEventListener("focus", refresh);
      window.removeEventListener("keydown", onKey);
      store.dispose();
      rc.act.dispose();
    };
  }, [rc, store]);

  // The notes list follows the article when the tab, the reading, the screen or the reveal changes.
  useLayoutEffect(() => {
    if (v.sideTab !== "notes") return undefined;
    const f = requestAnimationFrame(() => rc.act.syncNotesToArticle());
    return () => cancelAnimationFrame(f);
  }, [rc, v.sideTab, v.session && v.session.id, v.showImporter, v.revealedCount]);

  const session = v.session;
  const hits = useMemo(() => (session && v.find.query.trim() ? findHits(session.paras, v.find.query) : []), [session && session.paras, v.find.query]);
  const current = currentHitIndex(v.find.index, hits.length);
  const currentHit = current >= 0 ? hits[current] : null;
  const busyIds = Object.keys(v.busy).filter((id) => v.busy[id] > 0);
  const busyNames = v.collabs.filter((c) => busyIds.includes(c.id)).map((c) => c.name);

  const libraryAndDelete = [
    v.historyOpen
      ? e(LibraryDialog, {
          key: "library",
          index: v.index,
          onClose: rc.closeShelf,
          onOpen: (id) => store.openSession(id),
          onAskDelete: (entry) => store.askDeleteSession(entry),
        })
      : null,
    v.deleteAsk
      ? e(DeleteReadingDialog, { key: "delete", ask: v.deleteAsk, onCancel: () => rc.patch({ deleteAsk: null }), onConfirm: (id) => store.deleteSession(id) })
      : null,
  ];

  let screen;
  if (v.showImporter || !session) {
    screen = imp.tidy
      ? e(TidyScreen, { imp })
      : e(ImporterScreen, { imp, readingCount: v.index.length, onOpenLibrary: rc.openShelf });
  } else {
    screen = e(
      "div",
      { className: "rd-screen rd-reading" },
      e(ReadTopBar, {
        session,
        title: deriveReadingTitle(session),
        busy: busyIds.length > 0,
        find: v.find,
        hitCount: hits.length,
        currentHit: current,
        readingCount: v.index.length,
        rc,
        slots: rc.slots,
      }),
      e(
        "div",
        { className: "rd-columns" },
        e(
          "div",
          { className: "rd-reading-col" },
          rc.slots.readingBar ? rc.slots.readingBar() : null,
          v.resumeAt !== null ? e(ResumeToast, { para: v.resumeAt, onTop: store.readFromTop, onClose: store.hideResume }) : null,
          e(ArticleView, {
            session,
            revealedCount: v.revealedCount,
            hits,
            currentHit,
            activeId: v.activeAnnId,
            flashId: v.flashAnnId,
            freshIds: v.freshIds,
            selAction: v.selAction,
            rc,
            slots: rc.slots,
          }),
        ),
        e(
          "aside",
          { className: "rd-side" },
          e(
            "div",
            { className: "rd-side-tabs", role: "tablist" },
            e(
              "button",
              {
                type: "button",
                role: "tab",
                "aria-selected": v.sideTab === "discussion",
                className: "rd-side-tab" + (v.sideTab === "discussion" ? " on" : ""),
                onClick: () => rc.act.setSideTab("discussion"),
              },
              L("Discussion", "讨论"),
              busyNames.length
                ? e("span", { className: "rd-busy-dot", title: busyNames.join(" & ") + L(" reading…", " 正在读…") })
                : null,
            ),
            e(
              "button",
              {
                type: "button",
                role: "tab",
                "aria-selected": v.sideTab === "notes",
                className: "rd-side-tab" + (v.sideTab === "notes" ? " on" : ""),
                title: L("Select text in the article to add your own", "选中正文就能自己加一条"),
                onClick: () => rc.act.setSideTab("notes"),
              },
              L("Annotations", "注释") + (session.annotations.length ? " " + session.annotations.length : ""),
            ),
            v.sideTab === "discussion" && rc.slots.discussionTools ? rc.slots.discussionTools() : null,
          ),
          v.sideTab === "notes"
            ? e(NotesColumn, {
                session,
                activeId: v.activeAnnId,
                draft: v.draft,
                draftNote: v.draftNote,
                draftKind: v.draftKind,
                collabs: v.collabs,
                userName: rc.nameRef.current,
                rc,
                slots: rc.slots,
              })
            : rc.slots.discussion(),
        ),
      ),
      v.pendingDeleteNote
        ? e(DeleteNoteDialog, { note: v.pendingDeleteNote, onCancel: () => rc.patch({ pendingDeleteNote: null }), onConfirm: rc.act.removeAnnotation })
        : null,
      rc.slots.dialogs ? rc.slots.dialogs() : null,
    );
  }
  return e("main", { className: "rd-mode", "data-mode": "read", "data-mount": mount }, screen, libraryAndDelete);
}
