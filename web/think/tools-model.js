// What the thinking map and the debate ask of a collaborator and what they
// post: the map's system text and prompt, the debate's rounds, turn and
// moderator texts, its context and its chat lines. Pure functions only.
import { L } from "../foundation/lang.js";
import { extractJson } from "../ai/replies.js";
import { cleanMindMap } from "../mindmap/model.js";
import { hintedError } from "../ai/error-hints.js";

/** The shape a map is asked in (no paragraph numbers in this mode). */
export const THINK_MAP_SHAPE = '{"label": "...", "detail": "...", "children": [{"label": "...", "detail": "...", "children": [...]}]}';

/** How many of the latest messages (notices left out) the map's prompt shows. */
export const MAP_CONVERSATION_TAIL = 60;

/** How many of the latest messages (notices and debates left out) a debate's context shows. */
export const DEBATE_CONVERSATION_TAIL = 10;

export const THINK_MAP_SYSTEM =
  "Draw a mind map of where a person's thinking has got to on a question they are weighing. The root is the question itself; first-level branches are the main considerations (3 to 6) — options, reasons for and against, worries, values, open questions; below them the specific points raised (at most 5 under any node, at most 3 levels below the root). Map what was actually said, giving the person's own points priority over the AI's; do not add a verdict. Each node has a SHORT label (at most about 12 Chinese characters or 6 English words) and a one-sentence \"detail\", both in the language of the conversation. Plain text only. Respond in strict JSON only, no markdown fences: " +
  THINK_MAP_SHAPE +
  ".";

const isNotice = (m) => !m || m.notice || m.role === "notice";
const isDebate = (m) => typeof m.tag === "string" && m.tag.startsWith("debate");

/** The map's prompt: the question, the conversation, then the notes when there are any. */
export function thinkMapPrompt({ topic, chat = [], notes = [] }) {
  const talk = (Array.isArray(chat) ? chat : []).filter((m) => !isNotice(m)).slice(-MAP_CONVERSATION_TAIL);
  const lines = talk.map((m) => (m.role === "ai" ? `${m.name} (AI): ${m.text}` : `PERSON: ${m.text}`));
  let out = "QUESTION: " + String(topic ?? "") + "\n\nCONVERSATION:\n" + lines.join("\n");
  const list = (Array.isArray(notes) ? notes : []).filter(Boolean);
  if (list.length) out += "\n\nNOTES:\n" + list.map((n) => "- " + (n.pinned ? "[pinned] " : "") + n.text).join("\n");
  return out;
}

/** The map an answer holds: a cleaned root with branches, else an Error to show. */
export function readThinkMap(raw) {
  const root = cleanMindMap(extractJson(raw));
  if (!root || !root.children.length) throw new Error(L("The AI returned no map.", "AI 没有返回导图。"));
  return root;
}

/** The error line of a failed drawing. */
export function mapErrorText(err) {
  return L("Couldn’t draw the map: ", "画图失败：") + hintedError(err);
}

export const SETUP_FIRST = () => L("Add an API key in Settings (⚙ at the top right) first.", "先在右上角 ⚙「设置」里填上 API key。");

// ---- the debate ----------------------------------------------------------------

export const DEBATE_ROUNDS = [
  {
    key: "opening",
    brief: "OPENING: make your side's case. Give your two or three strongest reasons, grounded in what the person has actually said about their situation.",
  },
  {
    key: "rebuttal",
    brief: "REBUTTAL: answer the other side's points directly — quote or name them — and show where they are weaker than they look. Concede anything that is simply true.",
  },
  {
    key: "closing",
    brief: "CLOSING: in three or four sentences, state the single strongest reason for your side and what the person would have to believe for the other side to be right.",
  },
];

export const DEBATE_REPLY_SHAPE = '{"reply": "..."}';

/** A debater's system text for one turn (after its persona preface). */
export function debateTurnSystem(side, motion, round) {
  return (
    "You are the " +
    (side === "pro" ? "FOR" : "AGAINST") +
    " side in a structured debate held to help a person think through a decision. The motion: \"" +
    motion +
    "\". Argue your side as well and as honestly as you can: concrete reasons, no strawmen, nothing invented about the person's life beyond what they have said. " +
    round.brief +
    " Keep it tight: at most about 150 words (or 250 Chinese characters). Write in the same language as the person's topic. Plain text, no Markdown. Respond in strict JSON only, no markdown fences: " +
    DEBATE_REPLY_SHAPE +
    "."
  );
}

/** The moderator's system text (after its persona preface). */
export const DEBATE_MODERATOR_SYSTEM =
  "You moderated a debate held to help a person decide. Do NOT pick a winner and do not tell them what to do. In the same language as the person's topic, write: the real crux the two sides disagree about (one or two sentences), the strongest point each side made, and two or three questions the person could ask themselves to decide. Plain text with line breaks, no Markdown. Respond in strict JSON only, no markdown fences: " +
  DEBATE_REPLY_SHAPE +
  ".";

/** One transcript entry: "FOR (opening): …". */
export function transcriptEntry(side, roundKey, text) {
  return (side === "pro" ? "FOR" : "AGAINST") + " (" + roundKey + "): " + text;
}

/** The context of every debate call: the topic, the talk before (no notices, no debates), the transcript. */
export function debateContext({ topic, chat = [], transcript = [] }) {
  let out = "TOPIC: " + String(topic ?? "");
  const talk = (Array.isArray(chat) ? chat : []).filter((m) => !isNotice(m) && !isDebate(m)).slice(-DEBATE_CONVERSATION_TAIL);
  if (talk.length) {
    out +=
      "\n\nWHAT THE PERSON HAS SAID SO FAR (and the conversation around it):\n" +
      talk.map((m) => (m.role === "ai" ? `${m.name} (AI): ${m.text}` : `${m.name}: ${m.text}`)).join("\n");
  }
  if (transcript.length) out += "\n\nDEBATE SO FAR:\n" + transcript.join("\n\n");
  return out;
}

/** The announcement the debate opens with. */
export function debateAnnouncement(motion, proName, conName) {
  return L("Debate: " + motion + "\nFor: " + proName + "   Against: " + conName, "辩题：" + motion + "\n正方：" + proName + "\u3000\u3000反方：" + conName);
}

/** The name a debate line is posted under. */
export function debateSpeaker(name, role) {
  if (role === "pro") return name + L(" · for", " · 正方");
  if (role === "con") return name + L(" · against", " · 反方");
  return name + L(" · moderator", " · 主持人");
}

export const debateStoppedText = () => L("Debate stopped.", "辩论已停止。");
export const debateBrokeText = (reason) => L("The debate broke off: ", "辩论中断了：") + reason;
export const noAnswerReason = () => L("a debater gave no answer", "有一方没有给出发言");

/** The `reply` text of a debate answer, or "" when it holds none. */
export function debateReplyOf(raw) {
  const parsed = extractJson(raw);
  if (parsed && typeof parsed === "object" && !Array.isArray(parsed) && typeof parsed.reply === "string") return parsed.reply.trim();
  return "";
}

/** The setup a debate starts from: motion = topic, for = first ready, against = second or first again. */
export function debateSetupFor(topic, ready) {
  return {
    motion: String(topic ?? ""),
    proId: ready[0] ? ready[0].id : null,
    conId: ready[1] ? ready[1].id : ready[0] ? ready[0].id : null,
  };
}
