// The pause: ten seconds after the person's last saved keystroke, one
// collaborator, in turn, looks at the document and decides for itself whether
// anything is worth doing — usually nothing; else a remark, a question or an
// edit of one section. Never while the chime-in switch is off, never twice on
// the same unchanged text, and never into a document the person has left.
import { useRef, useEffect } from "../../foundation/react.js";
import { activeCollaborators, collabName } from "../../ai/providers.js";
import { extractJson } from "../../ai/replies.js";
import { buildFullDocContext } from "./ai-context.js";
import { aiMessage } from "./ai-calls.js";
import {
  PAUSE_MS,
  JUDGE_RECENT,
  JUDGE_REF_BUDGET,
  judgeSystemText,
  judgePrompt,
  judgeAction,
  recentChatLines,
  plainObject,
  answerText,
  answerSavedFile,
  ownRefFile,
  hasAnyText,
  savedRefText,
  removedRefText,
} from "../chat/chat-model.js";

/** `w`: the workspace; `ai`: the AI pieces (calls, edits, reference files). */
export function useWritePause(w, ai) {
  const { life, layout, settings } = w;
  const timerRef = useRef(null);
  const bgTurn = useRef(0);
  const lastJudged = useRef(new Map()); // collaborator id → the whole-document text it last judged

  const stopTimer = () => {
    if (timerRef.current !== null) clearTimeout(timerRef.current);
    timerRef.current = null;
  };

  useEffect(() => stopTimer, []);

  /** One judgment call of `collab` on the open document. */
  const aiJudgeAndAct = async (collab) => {
    const d0 = life.docRef.current;
    if (!collab || !collab.apiKey || !d0 || !ai.stillOpen(d0.docId) || layout.isCollaboratorBusy(collab.id) || !hasAnyText(d0)) return;
    const whole = buildFullDocContext(d0);
    if (lastJudged.current.get(collab.id) === whole) return;
    lastJudged.current.set(collab.id, whole);
    const docId = d0.docId;
    layout.setCollaboratorBusy(collab.id, true);
    let handedOn = false;
    try {
      const others = activeCollaborators(settings.collaboratorsRef.current)
        .filter((c) => c.id !== collab.id)
        .map(collabName);
      const view = ai.buildDocContext(d0, ai.contextWant(null));
      const ref = ai.refBlock(d0, { focus: ai.caretFocusText(), budget: JUDGE_REF_BUDGET });
      const system = judgeSystemText({
        persona: ai.buildPersonaPrefix(collab),
        others,
        memory: ai.buildMemoryContext(),
        doc: d0,
        partial: view.partial,
      });
      const prompt = judgePrompt(view.text, ref.text, recentChatLines(life.chatRef.current, JUDGE_RECENT));
      const answer = await ai.callAIWithSearch(collab, system, prompt, { feature: "write-auto", docId });
      if (!ai.stillOpen(docId)) return;
      // An answer that cannot be read decides nothing.
      const parsed = plainObject(extractJson(answer)) || { action: "none" };
      const memory = answerText(parsed, "newMemory");
      if (memory.trim()) ai.addMemory(memory);
      const file = answerSavedFile(parsed);
      if (file) {
        const saved = ai.aiSaveRefFile(collab, file.name, file.content, docId);
        if (saved) ai.postFor(docId, aiMessage(collab, savedRefText(saved), { tag: "saved reference" }));
      }
      const gone = ownRefFile(d0, answerText(parsed, "removeRefFileName"), collab.id);
      if (gone && ai.aiRemoveRefFile(collab, gone.id, docId)) ai.postFor(docId, aiMessage(collab, removedRefText(gone.name), { tag: "removed reference" }));
      const act = judgeAction(parsed);
      if (act.kind === "comment") ai.postFor(docId, aiMessage(collab, act.text, { spontaneous: true }));
      else if (act.kind === "ask") ai.postFor(docId, aiMessage(collab, act.text, { spontaneous: true, tag: "asking" }));
      else if (act.kind === "edit") {
        // The edit marks the collaborator busy itself, until it is done.
        layout.setCollaboratorBusy(collab.id, false);
        handedOn = true;
        ai.aiEditSection(collab, act.sectionId, act.text || undefined);
      }
    } catch {
      // work nobody asked for fails quietly
    } finally {
      if (!handedOn) layout.setCollaboratorBusy(collab.id, false);
    }
  };

  const onPause = () => {
    timerRef.current = null;
    const d = life.docRef.current;
    if (!settings.settingsRef.current.autonomy || !d || !ai.stillOpen(d.docId)) return;
    const ready = activeCollaborators(settings.collaboratorsRef.current);
    if (!ready.length) return;
    const collab = ready[bgTurn.current % ready.length];
    bgTurn.current += 1;
    aiJudgeAndAct(collab);
  };

  /** After every saved input: the pause starts again. */
  const scheduleIdleCheck = () => {
    stopTimer();
    if (!ai.aliveRef.current) return;
    timerRef.current = setTimeout(onPause, PAUSE_MS);
  };

  /** Another document opens: no pause pending, and every collaborator judges it afresh. */
  const resetPause = () => {
    stopTimer();
    lastJudged.current = new Map();
  };

  return { scheduleIdleCheck, aiJudgeAndAct, bgTurn, resetPause };
}
