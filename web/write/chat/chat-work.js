// The chat with the collaborators: a message starts a round in which the
// chosen collaborators answer one after another, each shown the document, the
// recent chat and what the earlier ones said; an answer may carry edits, a
// section rewrite, a reference file saved or removed and a memory note.
//
// Every answer keeps the id of the document it began for. Once another
// document is open (or Write mode has been left) it posts and changes nothing,
// its live bubble goes, and the round's later answerers are never asked. All
// changes take the open document or log from its ref and save in the same
// step, nothing awaited in between, so two answers landing at once never undo
// each other.
import { useState, useRef, useCallback, useEffect } from "../../foundation/react.js";
import { APP_NAME, uid, nowLabel, personName } from "../../foundation/lang.js";
import { noCollaboratorMessage, CUT_NOTE } from "../../foundation/chat-text.js";
import { activeCollaborators, collabName } from "../../ai/providers.js";
import { extractJson, partialReply } from "../../ai/replies.js";
import { liveReplyFor } from "../../ai/live.js";
import { answerInTurn, othersAskNote, followUpNote, earlierAnswersBlock, repeatsEarlier, nothingToAddMessage, roundNoticeMessage } from "../../ai/rounds.js";
import { withKnowledgeBase, kbNoticeMessage } from "../../knowledge/offer.js";
import { plainTextOf } from "../document/model.js";
import { findSection } from "../ai/ai-context.js";
import { editingLabel } from "../ai/ai-edits.js";
import { aiMessage } from "../ai/ai-calls.js";
import {
  CHAT_RECENT,
  CHAT_REF_BUDGET,
  SECOND_LOOK_REF_BUDGET,
  CHAT_REWRITE_MAX,
  IDLE_POLL_MS,
  IDLE_POLLS,
  chatSystemText,
  firstLookSystem,
  secondLookSystem,
  chatPrompt,
  recentChatLines,
  secondLookRequest,
  plainObject,
  answerEdits,
  answerRewrite,
  answerText,
  answerSavedFile,
  ownRefFile,
  noReplyText,
  apiErrorText,
  tangledText,
  rewriteRefusedText,
  savedRefText,
  removedRefText,
} from "./chat-model.js";
import { hintedError } from "../../ai/error-hints.js";

/**
 * `w`: the workspace; `ai`: the AI pieces composed so far (calls, edits,
 * reference files). Returns the chat's state and functions.
 */
export function useWriteChat(w, ai) {
  const { life, layout, settings } = w;
  const [draft, setDraftState] = useState("");
  const draftRef = useRef("");
  const setDraft = useCallback((v) => {
    draftRef.current = v;
    setDraftState(v);
  }, []);
  const [pending, setPending] = useState(() => new Set());
  const pendingRef = useRef(pending);
  const roundRef = useRef(0);
  const [search, setSearch] = useState({ open: false, query: "" });
  // The live bubbles of answers under way, with the document each began for.
  const runningRef = useRef(new Set());
  const aliveRef = useRef(true);

  useEffect(() => {
    aliveRef.current = true;
    const running = runningRef.current;
    return () => {
      aliveRef.current = false;
      for (const r of running) r.live.stop();
    };
  }, []);

  /** Marks a collaborator's turn as begun (shown as "replying" until its first words) or over. */
  const setReplyPending = useCallback((id, on) => {
    const next = new Set(pendingRef.current);
    if (on) next.add(id);
    else next.delete(id);
    pendingRef.current = next;
    setPending(next);
  }, []);

  const busy = (id) => layout.isCollaboratorBusy(id);
  const setBusy = (id, on) => layout.setCollaboratorBusy(id, on);
  const current = (docId) => ai.stillOpen(docId);

  /** Waits while the collaborator is busy (an edit it chose to make, a judgment call), at most a minute. */
  const waitIdle = async (collab) => {
    for (let i = 0; i < IDLE_POLLS && aliveRef.current && busy(collab.id); i++) {
      await new Promise((ok) => setTimeout(ok, IDLE_POLL_MS));
    }
  };

  /**
   * One collaborator's answer in a round on `text`, for the document `docId`.
   * Returns a `RoundAnswer` ({ others, reply }), or nothing when it failed,
   * could not be read or was dropped.
   */
  const respondInChat = async (collab, text, askNames, earlier, docId) => {
    if (!current(docId)) {
      setReplyPending(collab.id, false);
      return undefined;
    }
    setBusy(collab.id, true);
    const d0 = life.docRef.current;
    const live = liveReplyFor("write", collab);
    const run = { live, docId, collabId: collab.id };
    runningRef.current.add(run);
    const opts = live.opts;
    opts.docId = docId;
    const post = (msg) => ai.postFor(docId, msg);
    try {
      const others = activeCollaborators(settings.collaboratorsRef.current)
        .filter((c) => c.id !== collab.id)
        .map(collabName);
      const base = chatSystemText({
        persona: ai.buildPersonaPrefix(collab),
        others,
        memory: ai.buildMemoryContext(),
        doc: d0,
        askNote: othersAskNote(askNames),
        followUp: followUpNote(earlier),
      });
      const person = personName(settings.settingsRef.current.username);
      const promptFor = (view, ref) =>
        chatPrompt({
          view: view.text,
          refText: ref.text,
          recent: recentChatLines(life.chatRef.current, CHAT_RECENT),
          person,
          message: text,
          earlierBlock: earlierAnswersBlock(earlier),
        });
      const focus = ai.caretFocusText();
      let view = ai.buildDocContext(d0, ai.contextWant(text));
      let ref = ai.refBlock(d0, { focus, message: text, budget: CHAT_REF_BUDGET });
      const onLooked = (titles, words, refs) => {
        if (current(docId)) post({ id: uid(), ...kbNoticeMessage(collab, titles, words, refs) });
      };
      let answer = await withKnowledgeBase(
        (s, p) => ai.callAIWithSearch(collab, s, p, opts),
        firstLookSystem(base, view.partial, ref.partial),
        promptFor(view, ref),
        onLooked,
      );
      if (!current(docId)) return undefined;
      let parsed = plainObject(extractJson(answer));

      const ask = secondLookRequest(parsed, view.partial, ref.partial);
      if (ask) {
        if (ask.parts.length) {
          const want = ai.contextWant(text);
          for (const part of ask.parts) ai.addNamedParts(want, part);
          view = ai.buildDocContext(life.docRef.current, want);
        }
        if (ask.search) ref = ai.refBlock(life.docRef.current, { focus, message: text, search: ask.search, budget: SECOND_LOOK_REF_BUDGET });
        answer = await ai.callAIWithSearch(collab, secondLookSystem(base, view.partial, ref.partial), promptFor(view, ref), opts);
        if (!current(docId)) return undefined;
        parsed = plainObject(extractJson(answer));
      }

      // From here on nothing is awaited: the document and log are taken as they are now.
      if (!parsed) {
        const sofar = opts.cut ? partialReply(answer) : "";
        post(aiMessage(collab, sofar.trim() ? sofar + CUT_NOTE() : tangledText()));
        return undefined;
      }
      const memory = answerText(parsed, "newMemory");
      if (memory.trim()) ai.addMemory(memory);
      const file = answerSavedFile(parsed);
      if (file) {
        const saved = ai.aiSaveRefFile(collab, file.name, file.content, docId);
        if (saved) post(aiMessage(collab, savedRefText(saved), { tag: "saved reference" }));
      }
      const gone = ownRefFile(d0, answerText(parsed, "removeRefFileName"), collab.id);
      if (gone && ai.aiRemoveRefFile(collab, gone.id, docId)) post(aiMessage(collab, removedRefText(gone.name), { tag: "removed reference" }));

      const reply = answerText(parsed, "reply");
      const edits = answerEdits(parsed);
      const rewrite = answerRewrite(parsed);
      if (earlier.length && !edits.length && !rewrite && (!reply.trim() || repeatsEarlier(reply, earlier))) {
        post(nothingToAddMessage(collab, earlier));
        return { others: null, reply: "" };
      }
      post(aiMessage(collab, reply.trim() ? reply : noReplyText()));
      if (edits.length) ai.applyAiTextEdits(collab, edits, docId);
      if (rewrite && current(docId)) {
        const sec = findSection(life.docRef.current, rewrite.sectionId);
        if (sec && plainTextOf(sec.text).length > CHAT_REWRITE_MAX) {
          post(aiMessage(collab, rewriteRefusedText(), { tag: "edited" }));
        } else if (sec) {
          ai.moveAiCursorTo(collab, sec.id, editingLabel());
          ai.applyAiRewrite(collab, sec.id, rewrite.html, docId);
          ai.hideAiCursor(collab);
        }
      }
      return { others: typeof parsed.others === "boolean" ? parsed.others : null, reply };
    } catch (err) {
      post(aiMessage(collab, apiErrorText(hintedError(err))));
      return undefined;
    } finally {
      live.stop();
      runningRef.current.delete(run);
      setBusy(collab.id, false);
      setReplyPending(collab.id, false);
    }
  };

  /** Sends the chat box's text: the person's message, then the round of answers. */
  const handleSend = () => {
    const text = String(draftRef.current ?? "").trim();
    const d = life.docRef.current;
    if (!text || !d || !aliveRef.current) return;
    const active = activeCollaborators(settings.collaboratorsRef.current);
    if (!active.length) {
      life.pushMessage({ id: uid(), role: "ai", name: APP_NAME, tag: "setup", text: noCollaboratorMessage(), time: nowLabel() });
      return;
    }
    setDraft("");
    life.pushMessage({ id: uid(), role: "user", name: personName(settings.settingsRef.current.username), text, time: nowLabel() });
    const round = ++roundRef.current;
    const docId = d.docId;
    return answerInTurn(text, active, {
      respond: (collab, message, askNames, earlier) => {
        setReplyPending(collab.id, true);
        return respondInChat(collab, message, askNames, earlier, docId);
      },
      waitIdle,
      stillCurrent: () => round === roundRef.current && current(docId),
      notice: (t) => current(docId) && ai.postFor(docId, roundNoticeMessage(t)),
    });
  };

  /** Another document opens: the bubbles of the answers under way go with the old one. */
  const resetChat = () => {
    for (const r of runningRef.current) r.live.stop();
    runningRef.current.clear();
    pendingRef.current = new Set();
    setPending(pendingRef.current);
    setSearch({ open: false, query: "" });
  };

  return {
    draft,
    setDraft,
    pending,
    setReplyPending,
    search,
    setSearch,
    chatRound: roundRef,
    respondInChat,
    handleSend,
    waitIdle,
    resetChat,
  };
}
