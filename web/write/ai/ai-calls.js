// The pieces every Write-mode AI call is built from, bound to the open
// workspace: the caret record, the views of the document and of the reference
// files (the latter remembered for the file viewer), the persona preface and
// the memory, and the call with its one web search. Everything reads the
// workspace through refs, so a job that began earlier sees what is open now,
// and a job carries the id of the document it began for: nothing it posts
// lands in another document.
import { useRef, useState, useCallback, useEffect } from "../../foundation/react.js";
import { uid, nowLabel } from "../../foundation/lang.js";
import { callProvider, tavilySearch } from "../../ai/call.js";
import { extractJson } from "../../ai/replies.js";
import { collabName } from "../../ai/providers.js";
import { buildPersonaPrefix as personaCore, WRITE_PERSONA_ENDING } from "../../ai/persona.js";
import { changeMemory } from "../../ai/memory-records.js";
import { textShareAt } from "../editor/box-groups.js";
import {
  caretRatio,
  contextWant as wantFor,
  addNamedParts as addNamed,
  buildDocContext as docView,
  buildFullDocContext,
  buildRefFilesContext,
  caretFocusText as focusAt,
  buildMemoryContext as memoryBlock,
  memoryNote,
  withMemoryNote,
  webSearchQuery,
  searchedPrompt,
  WEB_SEARCH_OFFER,
} from "./ai-context.js";

/** A collaborator's chat message. */
export function aiMessage(collab, text, extra = {}) {
  return { id: uid(), role: "ai", name: collabName(collab), collabId: collab.id, text, time: nowLabel(), ...extra };
}

/** `w`: the workspace (life, editor, layout, settings). */
export function useAiCalls(w) {
  const { life, settings } = w;
  const caretRef = useRef(null);
  const activeRef = useRef(life.activeSectionId);
  activeRef.current = life.activeSectionId;
  const [refShown, setRefShownState] = useState({});
  const refShownRef = useRef(refShown);
  const setRefShown = useCallback((v) => {
    refShownRef.current = v;
    setRefShownState(v);
  }, []);

  // Once Write mode is left, no document is open for any job.
  const aliveRef = useRef(true);
  useEffect(() => {
    aliveRef.current = true;
    return () => {
      aliveRef.current = false;
    };
  }, []);

  const at = () => ({ caret: caretRef.current, activeSectionId: activeRef.current });
  const openDocId = () => (aliveRef.current && life.docRef.current ? life.docRef.current.docId : null);
  /** Whether the document a job began for is still the open one (and Write mode still on screen). */
  const stillOpen = (docId) => !!docId && openDocId() === docId;

  /** Posts a message into the job's document, and nowhere else. */
  const postFor = (docId, msg) => {
    if (!stillOpen(docId)) return false;
    life.pushMessage(msg);
    return true;
  };

  /** Records where the caret is in a section's box (before anything else an input does). */
  const noteCaret = (sectionId, box) => {
    let ratio = 1;
    try {
      const sel = typeof document !== "undefined" ? document.getSelection() : null;
      if (box && sel && sel.rangeCount > 0 && sel.anchorNode && box.contains(sel.anchorNode)) {
        const { before, total } = textShareAt(box, sel.anchorNode, sel.anchorOffset);
        ratio = caretRatio(before, total);
      }
    } catch {
      ratio = 1;
    }
    caretRef.current = { sectionId, ratio };
  };

  const contextWant = (message) => wantFor(life.docRef.current, at(), message);
  const addNamedParts = (want, text) => addNamed(life.docRef.current, want, text);
  const buildDocContext = (doc, want) => docView(doc || life.docRef.current, want);
  const caretFocusText = (sectionId) => focusAt(life.docRef.current, at(), sectionId);

  /** The reference view for a call; a non-empty one becomes the viewer's record of what the AI read. */
  const refBlock = (doc, opts) => {
    const view = buildRefFilesContext(doc || life.docRef.current, opts);
    if (view.text) setRefShown(view.shown);
    return view;
  };

  const buildPersonaPrefix = (collab) => personaCore(collab, WRITE_PERSONA_ENDING);
  const buildMemoryContext = () => memoryBlock(life.memoryRef.current);

  /** Stores one note about the person: shown at once, then appended to the stored list in the key's queue. */
  const addMemory = (text) => {
    const note = memoryNote(text, uid(), Date.now());
    if (!note) return;
    const next = withMemoryNote(life.memoryRef.current, note);
    life.memoryRef.current = next;
    life.setMemory(next);
    changeMemory((stored) => withMemoryNote(stored, note)).catch(() => {});
  };

  const callAI = (collab, system, prompt, opts) => callProvider(collab, system, prompt, opts);
  const performWebSearch = (query) => tavilySearch(settings.settingsRef.current.searchKey, query);

  /**
   * A Write-mode call, offering one web search when the person has a search
   * key. `opts`: the call options (feature, onText) and `docId`, the document
   * the job began for (the "searched web" line is posted only there).
   */
  const callAIWithSearch = async (collab, system, prompt, opts = {}) => {
    const key = settings.settingsRef.current.searchKey;
    if (!key) return callAI(collab, system, prompt, opts);
    const first = await callAI(collab, system + "\n\n" + WEB_SEARCH_OFFER, prompt, opts);
    const query = webSearchQuery(extractJson(first));
    if (query === null) return first;
    const docId = opts.docId === undefined ? openDocId() : opts.docId;
    postFor(docId, aiMessage(collab, "🔍 " + query, { tag: "searched web" }));
    const results = await performWebSearch(query);
    return callAI(collab, system, searchedPrompt(prompt, query, results), opts);
  };

  const reset = () => {
    setRefShown({});
  };

  return {
    caretRef,
    aliveRef,
    at,
    stillOpen,
    postFor,
    noteCaret,
    contextWant,
    addNamedParts,
    buildDocContext,
    buildFullDocContext,
    caretFocusText,
    refBlock,
    refShown,
    refShownRef,
    buildPersonaPrefix,
    buildMemoryContext,
    addMemory,
    callAI,
    performWebSearch,
    callAIWithSearch,
    resetCalls: reset,
    collabNameOf: collabName,
  };
}
