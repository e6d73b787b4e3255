// Where the AI collaboration plugs into the workspace. The workspace calls
// these hooks at fixed moments.
//
//   noteCaret(sectionId, box)                 on every change in a box, before anything else
//   negotiateEdit(sectionId, aiVersion, userVersion)
//                                             the person changed a section an AI rewrote
//   scheduleIdleCheck()                       after every save from typing (the pause timer)
//   undoRewrite(sectionId)                    the "Undo" of a rewrite mark
//   reset()                                   another document was opened or created
//   renderCursors()                           the AIs' cursors in the document pane
//
// Rewrite marks: `marks` maps a section id to { collabId, name, before } while an AI's
// rewrite of it stands; `setMark` / `dropMark` change it (the ref at once).
import { useState, useRef, useCallback } from "../../foundation/react.js";
import { useAiCalls } from "./ai-calls.js";
import { useAiWork } from "./ai-work.js";
import { useRefFiles } from "../refs/ref-work.js";
import { useWriteChat } from "../chat/chat-work.js";
import { useWritePause } from "./pause.js";
import { renderAiCursors } from "./ai-cursor.js";

export function useRewriteMarks() {
  const [marks, setMarks] = useState({});
  const marksRef = useRef(marks);
  const apply = useCallback((next) => {
    marksRef.current = next;
    setMarks(next);
  }, []);
  const setMark = useCallback((sectionId, mark) => apply({ ...marksRef.current, [sectionId]: mark }), [apply]);
  const dropMark = useCallback(
    (sectionId) => {
      if (!(sectionId in marksRef.current)) return;
      const next = { ...marksRef.current };
      delete next[sectionId];
      apply(next);
    },
    [apply],
  );
  const clearMarks = useCallback(() => apply({}), [apply]);
  return { marks, marksRef, setMark, dropMark, clearMarks };
}

/**
 * The AI hooks of the workspace; `ctx` is the workspace (document life,
 * editor, layout, settings). Besides the hooks above, it carries what the chat
 * and the pause build on: the call pieces (`callAIWithSearch`, `contextWant`,
 * `addNamedParts`, `buildDocContext`, `refBlock`, `caretFocusText`,
 * `buildPersonaPrefix`, `buildMemoryContext`, `addMemory`), the edits
 * (`applyAiTextEdits`, `undoTextEdits`, `applyAiRewrite`, `aiEditSection`,
 * `moveAiCursorTo`, `hideAiCursor`) and the reference files
 * (`aiSaveRefFile`, `aiRemoveRefFile`, `handleRefFileUpload`, …), the chat
 * (`handleSend`, `respondInChat`, `setReplyPending`, the draft, the pending
 * set, the search) and the pause (`scheduleIdleCheck`, `aiJudgeAndAct`).
 */
export function useWriteAi(ctx) {
  const rewrite = useRewriteMarks();
  const calls = useAiCalls(ctx);
  const work = useAiWork(ctx, calls, rewrite);
  const refs = useRefFiles(ctx);
  const pieces = { ...rewrite, ...calls, ...work, ...refs };
  const chat = useWriteChat(ctx, pieces);
  const pause = useWritePause(ctx, pieces);
  return {
    ...pieces,
    ...chat,
    ...pause,
    undoRewrite: work.undoAiEdit,
    reset() {
      pause.resetPause();
      chat.resetChat();
      rewrite.clearMarks();
      calls.resetCalls();
      work.resetWork();
      refs.resetRefs();
    },
    renderCursors() {
      return renderAiCursors(work.cursors, ctx.settings.collaborators);
    },
    ctx,
  };
}
