// Where the AI collaboration plugs into the workspace. The workspace calls
// these hooks at fixed moments; until the collaboration fills them in, each
// does nothing and no section carries a rewrite mark.
//
//   noteCaret(sectionId, box)                 on every change in a box, before anything else
//   negotiateEdit(sectionId, aiVersion, userVersion)
//                                             the person changed a section an AI rewrote
//   scheduleIdleCheck()                       after every save from typing (the pause timer)
//   undoRewrite(sectionId)                    the "Undo" of a rewrite mark
//   reset()                                   another document was opened or created
//   renderCursors()                           the AIs' cursors in the document pane
//
// Rewrite marks: `marks` maps a section id to { collabId, name } while an AI's
// rewrite of it stands; `setMark` / `dropMark` change it (the ref at once).
import { useState, useRef, useCallback } from "../foundation/react.js";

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

/** The AI hooks of the workspace; `ctx` is the workspace (document life, editor, layout, settings). */
export function useWriteAi(ctx) {
  const rewrite = useRewriteMarks();
  const [negotiating, setNegotiating] = useState(null);
  return {
    ...rewrite,
    negotiating,
    setNegotiating,
    noteCaret() {},
    negotiateEdit() {},
    scheduleIdleCheck() {},
    undoRewrite(sectionId) {
      rewrite.dropMark(sectionId);
    },
    reset() {
      rewrite.clearMarks();
      setNegotiating(null);
    },
    renderCursors() {
      return null;
    },
    ctx,
  };
}
