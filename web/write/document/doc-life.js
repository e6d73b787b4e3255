// The open document's life inside Write mode: which document opens when the
// mode is entered, saving with a version number, the 3-second poll that takes
// in another copy's changes, the chat log, and creating, opening, renaming and
// deleting documents.
//
// The latest document, its version counter and the chat log are kept in refs
// and set at once, so that two saves in one moment never share a version and
// timers and late answers read what is open now. Every read that comes back
// later carries the document id and the generation it began in, and changes
// nothing once another document was opened or a newer opening was asked for.
import { useState, useEffect, useRef, useCallback, useMemo } from "../../foundation/react.js";
import { buildDocFromTemplate } from "./templates.js";
import { cleanDocSections, asOnePage, indexEntryFor } from "./model.js";
import {
  readIndex,
  readCurrentDocId,
  writeCurrentDocId,
  clearCurrentDocId,
  readDocument,
  pollDocument,
  writeDocument,
  deleteDocumentRecords,
  readChatLog,
  updateChatLog,
  chatReadMark,
  chatMarkHolds,
  readMemory,
  makeIndexWriter,
} from "./records.js";

export const POLL_MS = 3000;
const TITLE_MAX = 80;

const sameEntries = (a, b) =>
  a.length === b.length && a.every((x, i) => x.docId === b[i].docId && x.title === b[i].title);

/**
 * `chatShowingRef`: whether the chat is on screen (no unread count then);
 * `resetExtrasRef.current()`: clears what the editor and the AI work keep for
 * the document that was open.
 */
export function useDocumentLife({ chatShowingRef, resetExtrasRef }) {
  const [doc, setDoc] = useState(null);
  const docRef = useRef(null);
  const [version, setVersion] = useState(0);
  const versionRef = useRef(0);
  const [index, setIndex] = useState([]);
  const indexRef = useRef([]);
  const [chat, setChat] = useState([]);
  const chatRef = useRef([]);
  const [unread, setUnread] = useState(0);
  const [memory, setMemory] = useState([]);
  const memoryRef = useRef([]);
  memoryRef.current = memory;
  const [activeSectionId, setActiveSectionId] = useState(null);
  const [pickerAsked, setPickerAsked] = useState(false);
  const [opening, setOpening] = useState(false);
  const [storageOk, setStorageOk] = useState(true);
  const [initialized, setInitialized] = useState(false);
  const [docListOpen, setDocListOpen] = useState(false);
  const genRef = useRef(0);
  const aliveRef = useRef(true);

  const showDoc = useCallback((next, ver) => {
    docRef.current = next;
    setDoc(next);
    if (ver !== undefined) {
      versionRef.current = ver;
      setVersion(ver);
    }
  }, []);

  const showIndex = useCallback((list) => {
    if (sameEntries(list, indexRef.current)) {
      indexRef.current = list;
      return;
    }
    indexRef.current = list;
    setIndex(list);
  }, []);

  const showChat = useCallback((log) => {
    chatRef.current = log;
    setChat(log);
  }, []);

  const indexWriter = useMemo(
    () =>
      makeIndexWriter({
        onIndex: (list) => aliveRef.current && showIndex(list),
        onFail: () => aliveRef.current && setStorageOk(false),
      }),
    [showIndex],
  );

  // ---- saving --------------------------------------------------------------------------

  const saveDoc = useCallback(
    (nextDoc) => {
      const ver = versionRef.current + 1;
      showDoc(nextDoc, ver);
      writeDocument(nextDoc, ver).catch(() => aliveRef.current && setStorageOk(false));
      const entry = indexEntryFor(nextDoc);
      indexRef.current = [entry, ...indexRef.current.filter((x) => x.docId !== entry.docId)];
      setIndex(indexRef.current);
      indexWriter.touch(entry);
    },
    [showDoc, indexWriter],
  );

  // ---- the chat log ------------------------------------------------------------------------

  /** Appends a message to the open document's log and stores the log. */
  const pushMessage = useCallback(
    (msg) => {
      const docId = docRef.current ? docRef.current.docId : null;
      const gen = genRef.current;
      showChat([...chatRef.current, msg]);
      if (!chatShowingRef.current) setUnread((u) => u + 1);
      // Appended to what is stored, so that what another copy added stays.
      updateChatLog(docId, (stored) => [...stored, msg])
        .then((stored) => {
          if (!aliveRef.current || gen !== genRef.current) return;
          const mark = chatReadMark(docId);
          if (mark.pendingAtStart === 0 && Array.isArray(stored) && stored.length >= chatRef.current.length) showChat(stored);
        })
        .catch(() => {});
    },
    [showChat, chatShowingRef],
  );

  /** Changes one message of the open document's log (an undo mark), here and in the whole stored log. */
  const changeMessage = useCallback(
    (id, patch) => {
      const docId = docRef.current ? docRef.current.docId : null;
      showChat(chatRef.current.map((m) => (m && m.id === id ? { ...m, ...patch } : m)));
      updateChatLog(docId, (stored) => (stored.some((m) => m && m.id === id) ? stored.map((m) => (m && m.id === id ? { ...m, ...patch } : m)) : undefined)).catch(() => {});
    },
    [showChat],
  );

  /** Takes a chat log read for `docId` (begun at `mark`, in generation `gen`) when it is still the right one. */
  const takeChatLog = useCallback(
    (docId, gen, mark, log, countUnread) => {
      if (!aliveRef.current || gen !== genRef.current) return;
      if ((docRef.current ? docRef.current.docId : null) !== docId) return;
      if (!Array.isArray(log) || !chatMarkHolds(mark)) return;
      const open = chatRef.current;
      if (countUnread) {
        if (log.length === open.length) return;
        if (!chatShowingRef.current) setUnread((u) => Math.max(0, u + log.length - open.length));
      }
      showChat(log);
    },
    [showChat, chatShowingRef],
  );

  // ---- another document ----------------------------------------------------------------------

  const resetLocalDocState = useCallback(() => {
    genRef.current++;
    showChat([]);
    setUnread(0);
    if (resetExtrasRef.current) resetExtrasRef.current();
  }, [showChat, resetExtrasRef]);

  const openFresh = useCallback(
    (newDoc) => {
      resetLocalDocState();
      saveDoc(newDoc);
      writeCurrentDocId(newDoc.docId);
      setActiveSectionId(newDoc.sections[0] ? newDoc.sections[0].id : null);
      setPickerAsked(false);
      setDocListOpen(false);
    },
    [resetLocalDocState, saveDoc],
  );

  const startWithTemplate = useCallback((templateId) => openFresh(buildDocFromTemplate(templateId)), [openFresh]);

  const startFromImportedHtml = useCallback(
    (html, suggestedTitle) => {
      const d = buildDocFromTemplate("blank");
      d.sections[0].text = String(html ?? "");
      const title = typeof suggestedTitle === "string" ? suggestedTitle.trim() : "";
      if (title) d.customTitle = title.slice(0, TITLE_MAX);
      openFresh(d);
      return d.docId;
    },
    [openFresh],
  );

  // Shows a stored document that was read for `docId` and its chat log.
  const showStored = useCallback(
    (docId, rec) => {
      resetLocalDocState();
      const gen = genRef.current;
      const next = asOnePage(cleanDocSections({ ...rec.doc, docId }));
      showDoc(next, rec.version);
      setActiveSectionId(next.sections[0] ? next.sections[0].id : null);
      const mark = chatReadMark(docId);
      readChatLog(docId).then(
        (log) => takeChatLog(docId, gen, mark, log, false),
        () => {},
      );
    },
    [resetLocalDocState, showDoc, takeChatLog],
  );

  /** Opens a saved document; resolves to whether it opened. */
  const openDocument = useCallback(
    async (docId) => {
      const gen = ++genRef.current;
      let rec = null;
      try {
        rec = await readDocument(docId);
      } catch {
        rec = null;
      }
      if (!aliveRef.current || gen !== genRef.current || !rec) return false;
      showStored(docId, rec);
      writeCurrentDocId(docId);
      setDocListOpen(false);
      setPickerAsked(false);
      return true;
    },
    [showStored],
  );

  const renameCurrentDocument = useCallback(
    (newTitle) => {
      const d = docRef.current;
      if (!d) return;
      const title = String(newTitle ?? "").trim();
      saveDoc({ ...d, customTitle: title || null });
    },
    [saveDoc],
  );

  const deleteDocument = useCallback(
    async (docId) => {
      deleteDocumentRecords(docId);
      indexRef.current = indexRef.current.filter((x) => x.docId !== docId);
      setIndex(indexRef.current);
      indexWriter.remove(docId);
      if (!docRef.current || docRef.current.docId !== docId) return;
      // The deleted document leaves the screen first, so that nothing saves it again.
      resetLocalDocState();
      showDoc(null);
      setActiveSectionId(null);
      setOpening(true);
      try {
        for (const entry of indexRef.current) {
          if (await openDocument(entry.docId)) return;
          if (docRef.current || !aliveRef.current) return;
        }
        clearCurrentDocId();
      } finally {
        if (aliveRef.current) setOpening(false);
      }
    },
    [indexWriter, resetLocalDocState, showDoc, openDocument],
  );

  // ---- opening Write mode ------------------------------------------------------------------------

  useEffect(() => {
    aliveRef.current = true;
    const gen = genRef.current;
    (async () => {
      let ok = true;
      let list = [];
      try {
        list = await readIndex();
      } catch {
        ok = false;
      }
      const current = await readCurrentDocId();
      let target = null;
      if (ok && current && list.some((x) => x.docId === current)) target = current;
      else if (ok && list.length) target = list[0].docId;
      let rec = null;
      if (target) {
        try {
          rec = await readDocument(target);
        } catch {
          ok = false;
        }
      }
      if (!aliveRef.current || gen !== genRef.current) return;
      indexRef.current = list;
      setIndex(list);
      if (!ok) setStorageOk(false);
      if (rec) showStored(target, rec);
      else {
        const mark = chatReadMark(null);
        readChatLog(null).then(
          (log) => takeChatLog(null, genRef.current, mark, log, false),
          () => {},
        );
      }
      readMemory().then(
        (m) => aliveRef.current && m && setMemory(m),
        () => {},
      );
      setInitialized(true);
    })();
    return () => {
      aliveRef.current = false;
    };
  }, [showStored, takeChatLog]);

  const reloadMemory = useCallback(() => {
    readMemory().then(
      (m) => aliveRef.current && m && setMemory(m),
      () => {},
    );
  }, []);

  // ---- the poll ---------------------------------------------------------------------------------------

  const docId = doc ? doc.docId : null;
  useEffect(() => {
    if (!initialized || !docId) return undefined;
    const timer = setInterval(() => {
      const open = docRef.current;
      if (!open) return;
      const id = open.docId;
      const gen = genRef.current;
      pollDocument(id).then(
        (rec) => {
          if (!aliveRef.current || gen !== genRef.current || !docRef.current || docRef.current.docId !== id) return;
          if (rec && rec.doc && rec.version > versionRef.current) showDoc(cleanDocSections({ ...rec.doc, docId: id }), rec.version);
        },
        () => {},
      );
      const mark = chatReadMark(id);
      readChatLog(id).then(
        (log) => takeChatLog(id, gen, mark, log, true),
        () => {},
      );
    }, POLL_MS);
    return () => clearInterval(timer);
  }, [initialized, version, docId, showDoc, takeChatLog]);

  const refreshIndex = useCallback(() => setIndex(indexRef.current), []);

  return {
    doc,
    docRef,
    version,
    versionRef,
    index,
    indexRef,
    refreshIndex,
    chat,
    chatRef,
    unread,
    setUnread,
    memory,
    memoryRef,
    setMemory,
    reloadMemory,
    activeSectionId,
    setActiveSectionId,
    pickerShowing: initialized && !opening && (pickerAsked || !doc),
    setPickerAsked,
    storageOk,
    initialized,
    docListOpen,
    setDocListOpen,
    generationRef: genRef,
    saveDoc,
    pushMessage,
    changeMessage,
    updateChatLog,
    resetLocalDocState,
    startWithTemplate,
    startFromImportedHtml,
    openDocument,
    renameCurrentDocument,
    deleteDocument,
  };
}
