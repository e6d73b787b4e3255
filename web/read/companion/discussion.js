// The reader's questions in the Discussion tab: a message goes to the shared
// answer round, each AI answering strictly in turn from what the reader has
// revealed, seeing the answers before it. A round belongs to the reading it
// was sent in: once another reading is open, its answerers not yet begun are
// never started, and an answer under way is saved with its notices into its
// own reading's stored log.
import { APP_NAME, uid, nowLabel, personName } from "../../foundation/lang.js";
import { noCollaboratorMessage, CUT_NOTE } from "../../foundation/chat-text.js";
import { extractJson, replyText } from "../../ai/replies.js";
import { liveReplyFor } from "../../ai/live.js";
import { activeCollaborators, collabName } from "../../ai/providers.js";
import { answerInTurn, repeatsEarlier, nothingToAddMessage, roundNoticeMessage } from "../../ai/rounds.js";
import { withKnowledgeBase, kbNoticeMessage } from "../../knowledge/offer.js";
import { topVisibleParaIndex } from "../session/reading-store.js";
import { articleForQuestion, discussionSystemText, discussionPrompt, tangledText, apiErrorText } from "./discussion-model.js";

/** The live-reply scope of a reading's answers: an answer shows only in its own reading's discussion. */
export const liveScopeFor = (readingId) => "read:" + readingId;

export function createDiscussion(rc, companion) {
  let chatRound = 0;

  // Storage failures of the log are silent; they never count as a failed answer.
  const post = (readingId, m) => Promise.resolve(rc.store.pushMessageTo(readingId, m)).catch(() => null);

  /**
   * One AI's answer in the round of `ctx.readingId`, from the paragraphs
   * revealed when the message was sent (`ctx.paras`). Resolves to a
   * `RoundAnswer`, or nothing when the call failed.
   */
  async function respondInChat(collab, text, askNames, earlier, ctx) {
    const { readingId, paras } = ctx;
    const name = collabName(collab);
    rc.act.setCollaboratorBusy(collab.id, true);
    const live = liveReplyFor(liveScopeFor(readingId), collab);
    try {
      const others = activeCollaborators(rc.collabsRef.current)
        .filter((c) => c.id !== collab.id)
        .map(collabName);
      const sys = discussionSystemText(collab, { otherNames: others, askNames, earlier });
      const open = rc.sessionRef.current;
      const messages = open && open.id === readingId ? rc.messagesRef.current : [];
      const prompt = discussionPrompt({
        article: articleForQuestion(paras, text, topVisibleParaIndex(rc)),
        messages,
        person: personName(rc.nameRef.current),
        question: text,
        earlier,
      });
      const onLooked = (titles, words, refs) => post(readingId, { id: uid(), ...kbNoticeMessage(collab, titles, words, refs) });
      const raw = await withKnowledgeBase((s, p) => companion.callAIWithSearch(collab, s, p, live.opts, readingId), sys, prompt, onLooked);
      const parsed = extractJson(raw);
      let reply = replyText(raw, parsed);
      if (live.opts.cut && reply.trim()) reply += CUT_NOTE();
      if (earlier.length && (!reply.trim() || repeatsEarlier(reply, earlier))) {
        await post(readingId, nothingToAddMessage(collab, earlier));
        return { others: null, reply: "" };
      }
      await post(readingId, { id: uid(), role: "ai", name, collabId: collab.id, time: nowLabel(), text: reply.trim() ? reply : tangledText() });
      const said = parsed && typeof parsed === "object" ? parsed.others : undefined;
      return { others: typeof said === "boolean" ? said : null, reply };
    } catch (err) {
      await post(readingId, { id: uid(), role: "ai", name, collabId: collab.id, time: nowLabel(), text: apiErrorText(err) });
      return undefined;
    } finally {
      live.stop();
      rc.act.setCollaboratorBusy(collab.id, false);
    }
  }

  /** Sends the chat box's text to the open reading's discussion. */
  function handleSend() {
    const s = rc.sessionRef.current;
    const text = String(rc.v.chatText ?? "").trim();
    if (!s || !text) return;
    const active = activeCollaborators(rc.collabsRef.current);
    if (!active.length) {
      // The typed text stays in the box.
      rc.store.pushMessage({ id: uid(), role: "ai", name: APP_NAME, tag: "setup", time: nowLabel(), text: noCollaboratorMessage() });
      return;
    }
    rc.patch({ chatText: "" });
    rc.store.pushMessage({ id: uid(), role: "user", name: personName(rc.nameRef.current), time: nowLabel(), text });
    const round = ++chatRound;
    const ctx = { readingId: s.id, paras: s.paras.slice(0, rc.v.revealedCount) };
    return answerInTurn(text, active, {
      respond: (collab, message, askNames, earlier) => respondInChat(collab, message, askNames, earlier, ctx),
      stillCurrent: () => chatRound === round && !!rc.sessionRef.current && rc.sessionRef.current.id === ctx.readingId,
      notice: (t) => post(ctx.readingId, roundNoticeMessage(t)),
    });
  }

  return { handleSend, respondInChat, currentRound: () => chatRound };
}
