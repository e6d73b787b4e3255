// How the collaborators answer in Think mode: a message goes to the shared
// answer round; each answerer is told the stance, the topic, the notes and the
// conversation, may first look in the knowledge base or ask for one web
// search, and replies with its text and, rarely, one note. Every post checks
// first that the answer's session is still the open one.
import { APP_NAME, nowLabel, uid, personName } from "../foundation/lang.js";
import { noCollaboratorMessage } from "../foundation/chat-text.js";
import { activeCollaborators, collabName } from "../ai/providers.js";
import { callProvider, tavilySearch } from "../ai/call.js";
import { extractJson } from "../ai/replies.js";
import { liveReplyFor } from "../ai/live.js";
import { answerInTurn, repeatsEarlier, nothingToAddMessage, roundNoticeMessage } from "../ai/rounds.js";
import { withKnowledgeBase, kbNoticeMessage } from "../knowledge/offer.js";
import { makeNote } from "./model.js";
import {
  THINK_SEARCH_OFFER,
  apiErrorMessage,
  readThinkAnswer,
  searchFollowUpPrompt,
  searchRequestOf,
  searchedWebText,
  thinkApology,
  thinkPrompt,
  thinkSystemText,
} from "./prompts.js";
import { isOpenToken, openToken } from "./sessions.js";

/** A collaborator busy with other work is waited for this often … */
export const IDLE_POLL_MS = 200;
/** … at most this many times (one minute), then the answer goes ahead. */
export const IDLE_POLLS = 300;

// Thrown inside an answer whose session is no longer open: it ends quietly.
class Dropped extends Error {}

const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** Marks a collaborator busy or free (the brand dot pulses while any is busy). */
export function setBusy(think, id, on) {
  if (on) think.busy.set(id, true);
  else think.busy.delete(id);
  think.refresh();
}

/** Think's provider call (the map and the debate use it too). */
export const callAI = callProvider;

/** The exchange's functions over the screen state and the session functions. */
export function makeThinkExchange(think, sessions) {
  const post = (message, token) => {
    if (!isOpenToken(think, token)) throw new Dropped();
    sessions.pushMessage(message, token);
  };

  /**
   * Think's call with the one web search: with a web-search key the AI may
   * answer with only a search request; the search then runs and the AI is
   * asked again with the results. `token`: the answer's session.
   */
  async function callAIWithSearch(collab, sys, prompt, opts, token) {
    const key = think.searchKey;
    if (!key) return callAI(collab, sys, prompt, opts);
    const first = await callAI(collab, sys + "\n\n" + THINK_SEARCH_OFFER, prompt, opts);
    const query = searchRequestOf(extractJson(first));
    if (query === null) return first;
    post({ id: uid(), role: "ai", name: collabName(collab), collabId: collab.id, time: nowLabel(), tag: "searched web", text: searchedWebText(query) }, token);
    const results = await tavilySearch(key, query);
    if (!isOpenToken(think, token)) throw new Dropped();
    return callAI(collab, sys, searchFollowUpPrompt(prompt, results), opts);
  }

  const liveStart = (id, token) => {
    think.live.set(id, [...(think.live.get(id) || []), token]);
  };
  const liveEnd = (id, token) => {
    const rest = (think.live.get(id) || []).filter((t) => t !== token);
    if (rest.length) think.live.set(id, rest);
    else think.live.delete(id);
  };

  /**
   * One collaborator's answer to `text` in the session of `token`. Returns a
   * `RoundAnswer`, or nothing when the call failed or the session is no longer open.
   */
  async function respondInChat(collab, text, askNames, earlier, token = openToken(think)) {
    if (!isOpenToken(think, token)) return undefined;
    const session = think.open.session;
    setBusy(think, collab.id, true);
    const live = liveReplyFor("think", collab);
    liveStart(collab.id, token);
    try {
      const others = activeCollaborators(think.collabs)
        .filter((c) => c.id !== collab.id)
        .map(collabName);
      const sys = thinkSystemText(collab, { otherNames: others, askNames, earlier });
      const prompt = thinkPrompt({
        topic: session.topic,
        notes: think.notes,
        chat: think.chat,
        person: personName(think.username),
        message: text,
        earlier,
      });
      const onLooked = (titles, words, refs) => {
        if (isOpenToken(think, token)) sessions.pushMessage(kbNoticeMessage(collab, titles, words, refs), token);
      };
      const raw = await withKnowledgeBase((s, p) => callAIWithSearch(collab, s, p, live.opts, token), sys, prompt, onLooked);
      if (!isOpenToken(think, token)) return undefined;
      const answer = readThinkAnswer(raw, { cut: !!live.opts.cut });
      const name = collabName(collab);
      if (earlier.length && (answer.reply.trim() === "" || repeatsEarlier(answer.reply, earlier))) {
        post(nothingToAddMessage(collab, earlier), token);
        return { others: null, reply: "" };
      }
      const shown = answer.reply.trim() === "" ? thinkApology() : answer.reply;
      post({ id: uid(), role: "ai", name, collabId: collab.id, time: nowLabel(), text: shown }, token);
      if (answer.note) sessions.pushNote(makeNote(answer.note, name, collab.id), token);
      return { others: answer.others, reply: answer.reply };
    } catch (err) {
      if (err instanceof Dropped || !isOpenToken(think, token)) return undefined;
      sessions.pushMessage({ id: uid(), role: "ai", name: collabName(collab), collabId: collab.id, time: nowLabel(), text: apiErrorMessage(err) }, token);
      return undefined;
    } finally {
      live.stop();
      liveEnd(collab.id, token);
      setBusy(think, collab.id, false);
    }
  }

  /** Waits while the collaborator is busy (a debate turn), at most one minute. */
  async function waitIdle(collab) {
    for (let i = 0; i < IDLE_POLLS && think.busy.get(collab.id); i++) await wait(IDLE_POLL_MS);
  }

  /** One answer round on `text` in the open session. */
  function answerThinkRound(text, active) {
    const round = ++think.rounds;
    const token = openToken(think);
    if (!token) return Promise.resolve();
    return answerInTurn(text, active, {
      respond: (collab, message, askNames, earlier) => respondInChat(collab, message, askNames, earlier, token),
      waitIdle,
      stillCurrent: () => think.rounds === round && isOpenToken(think, token),
      notice: (t) => sessions.pushMessage(roundNoticeMessage(t), token),
    });
  }

  /**
   * Sends the chat box's text. Resolves to the text to leave in the box: the
   * same text when nothing was sent, "" once it was posted.
   */
  function handleSend(draft) {
    const text = String(draft ?? "").trim();
    if (!text || !think.open) return draft;
    const active = activeCollaborators(think.collabs);
    if (!active.length) {
      sessions.pushMessage({ id: uid(), role: "ai", name: APP_NAME, tag: "setup", time: nowLabel(), text: noCollaboratorMessage() });
      return draft;
    }
    sessions.pushMessage({ id: uid(), role: "user", name: personName(think.username), time: nowLabel(), text });
    answerThinkRound(text, active);
    return "";
  }

  /** Starts a session on the topic and its first round; false (nothing started) with no AI set up. */
  function startWithTopic(draft) {
    const text = String(draft ?? "").trim();
    if (!text) return false;
    const active = activeCollaborators(think.collabs);
    if (!active.length) return false;
    sessions.startSession(text);
    answerThinkRound(text, active);
    return true;
  }

  return { callAI, callAIWithSearch, respondInChat, answerThinkRound, handleSend, startWithTopic, waitIdle };
}
