// What a collaborator is told in Think mode and how its answer is read: the
// stance (ask and reflect, never hand down verdicts), the system text, the
// prompt with the topic, the notes and the conversation, the one web-search
// offer, and the reply with its optional note. Pure functions only.
import { L } from "../foundation/lang.js";
import { CUT_NOTE } from "../foundation/chat-text.js";
import { extractJson, replyText } from "../ai/replies.js";
import { othersAskNote, followUpNote, earlierAnswersBlock } from "../ai/rounds.js";
import { buildPersonaPrefix as personaCore, THINK_PERSONA_ENDING } from "../ai/persona.js";
import { NOTE_MAX } from "./model.js";
import { hintedError } from "../ai/error-hints.js";

export const THINK_MODE_STANCE =
  "This is an open-ended brainstorming/reflection space — often about genuinely personal, undecided questions (career, relationships, big life choices) that don't have a correct answer. Your role here is different from a typical assistant: mostly ask, reflect back, and surface angles the person may not have considered — not to hand down verdicts or tell them what to do. Avoid confident prescriptive advice (\"you should...\"), and avoid therapy-speak or forced validation. Be a genuinely thoughtful presence: it's fine to gently push back, name a tension you notice, or share a real observation — just don't moralize or steer toward a particular outcome. If they directly ask what you'd do, you can share a perspective while being clear it's one view, not a verdict.";

/** The reply shape Think mode asks for. */
export const THINK_REPLY_SHAPE = '{"reply": "your response", "note": "<short note text, or null>"}';

/** Think's offer of one web search, added after a blank line when a web-search key is set. */
export const THINK_SEARCH_OFFER =
  'If a factual/current-events check would genuinely help, you may request a web search INSTEAD of answering: respond with ONLY {"search": "<query>"}. Use rarely. One attempt, then answer for real.';

/** How many of the latest messages (notices left out) the prompt shows. */
export const CONVERSATION_TAIL = 12;

/** Think's persona preface of a collaborator. */
export function buildPersonaPrefix(collab) {
  return personaCore(collab, THINK_PERSONA_ENDING);
}

/**
 * The system text of one answer. `otherNames`: the shown names of the other
 * active collaborators; `askNames`: the others the first answerer of an
 * ask-first round is asked about; `earlier`: the round's answers so far.
 */
export function thinkSystemText(collab, { otherNames = [], askNames = [], earlier = [] } = {}) {
  const present = otherNames.length
    ? "Also present: " + otherNames.join(", ") + " — check recent chat so you're not just repeating them. "
    : "";
  return (
    buildPersonaPrefix(collab) +
    THINK_MODE_STANCE +
    " " +
    present +
    "You may add ONE short note to the shared notes if something in this exchange feels like a genuine key insight worth keeping — most exchanges don't produce one, so most of the time this should be null. The person decides which notes get pinned; you only add. Respond in strict JSON only, no markdown fences: " +
    THINK_REPLY_SHAPE +
    ". IMPORTANT: reply in whatever language they just wrote in." +
    othersAskNote(askNames) +
    followUpNote(earlier)
  );
}

/** One line of the notes block: "- ", "[pinned] " when pinned, the text and " (author)". */
export function noteLine(n) {
  return "- " + (n.pinned ? "[pinned] " : "") + n.text + " (" + n.byName + ")";
}

/** One line of the conversation: "name: text" for the person, "name (AI): text" for an AI. */
export function conversationLine(m) {
  return m.role === "ai" ? `${m.name} (AI): ${m.text}` : `${m.name}: ${m.text}`;
}

const isNotice = (m) => !m || m.notice || m.role === "notice";

/** The prompt of one answer. */
export function thinkPrompt({ topic, notes = [], chat = [], person, message, earlier = [] }) {
  let out = "TOPIC: " + String(topic ?? "");
  const list = (Array.isArray(notes) ? notes : []).filter(Boolean);
  if (list.length) {
    out +=
      "\n\nSHARED NOTES SO FAR (the ones marked [pinned] are those the person chose to keep at the top):\n" +
      list.map(noteLine).join("\n");
  }
  const talk = (Array.isArray(chat) ? chat : []).filter((m) => !isNotice(m)).slice(-CONVERSATION_TAIL);
  out += "\n\nCONVERSATION SO FAR:\n" + talk.map(conversationLine).join("\n");
  out += "\n\nLatest from " + person + ": " + message;
  return out + earlierAnswersBlock(earlier);
}

/** The query when an answer is only a web-search request (an object whose one key is `search`, a text), else null. */
export function searchRequestOf(parsed) {
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  const keys = Object.keys(parsed);
  if (keys.length !== 1 || keys[0] !== "search" || typeof parsed.search !== "string") return null;
  return parsed.search;
}

/** The prompt of the call after a web search: the results, or "(nothing useful found)". */
export function searchFollowUpPrompt(prompt, results) {
  return prompt + "\n\n---\nSearch results: \n" + (results ? results : "(nothing useful found)") + "\n\nNow respond for real.";
}

/** The chat text of a web-search request. */
export function searchedWebText(query) {
  return "🔍 " + query;
}

/** Posted when no reply could be read from an answer. */
export function thinkApology() {
  return L("Sorry, I got tangled up there — could you say that again?", "抱歉，刚才没理顺 —— 能再说一次吗？");
}

/** Posted when a call failed. */
export function apiErrorMessage(err) {
  return L("API error: ", "API 出错：") + hintedError(err);
}

/**
 * An answer read: `reply` (the chat text, `CUT_NOTE` added when the connection
 * dropped and there is a reply), `note` (trimmed and cut to 200, or null) and
 * `others` (a boolean the answer holds, else null).
 */
export function readThinkAnswer(raw, { cut = false } = {}) {
  const parsed = extractJson(raw);
  let reply = replyText(raw, parsed);
  if (typeof reply !== "string") reply = "";
  if (cut && reply.trim() !== "") reply += CUT_NOTE();
  const isObject = parsed !== null && typeof parsed === "object" && !Array.isArray(parsed);
  // A note of the word null in quotes is the shape's "or null" taken literally: no note.
  let rawNote = isObject && typeof parsed.note === "string" ? parsed.note.trim() : "";
  if (rawNote.toLowerCase() === "null") rawNote = "";
  return {
    reply,
    note: rawNote ? rawNote.slice(0, NOTE_MAX) : null,
    others: isObject && typeof parsed.others === "boolean" ? parsed.others : null,
  };
}
