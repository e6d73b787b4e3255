// Who answers a chat message, and in what order. A quick look-up needs one
// answer; a discussion wants everyone; otherwise the first AI answers and says
// whether the others should add theirs. Answers are strictly one after
// another, each later AI told who answered and shown what they said.
import { L, APP_NAME, nowLabel, uid } from "../foundation/lang.js";
import { readSetting } from "../storage/settings.js";
import { collabName } from "./providers.js";

export const QUICK_QUESTION_RE =
  /(?:是)?(?:什么|啥)意思|是啥|指(?:的是)?什么|怎么(?:翻译?|译|读|念|拼|写)|翻译(?:一下|成|为)?|读音|发音|(?:中|英)文(?:是|叫|怎么说)|怎么说|缩写|全称|同义词|反义词|词性|\bwhat does\b[\s\S]{1,80}\bmean\b|\bmeaning of\b|\bdefin(?:e|ition)\b|\btranslat|\bpronounc|\bstand(?:s)? for\b|\bsynonym|\bspell/i;
export const DISCUSS_RE =
  /怎么看|如何看|怎样看|如何评价|怎么评价|你(?:们)?(?:觉得|认为)|有没有道理|有道理吗|同意吗|赞同吗|讨论一下|一起讨论|辩一辩|争议|假如|\bdo you think\b|\bwhat do you think\b|\byour view\b|\bopinion\b|\b(?:dis)?agree\b|\bdebate\b|\bevaluate\b|\bwhat if\b/i;
export const EVERYONE_RE = /大家|你们|各位|每个人|都说说|一起讨论|\beveryone\b|\ball of you\b|\beach of you\b/i;

/** Messages longer than this are never quick questions. */
export const QUICK_MAX_LENGTH = 120;

const LEAD_SEPARATORS = ["，", ",", ":", "：", "、"];

/** The quick-question answerer: the chosen active AI, else the first active one. */
export function quickResponder(active) {
  const list = Array.isArray(active) ? active : [];
  const id = readSetting("quick-answerer", "");
  return (id && list.find((c) => c && c.id === id)) || list[0] || null;
}

function isNamed(message, name) {
  if (!name) return false;
  const at = message.indexOf("@" + name);
  if (at >= 0) {
    const after = message.charAt(at + 1 + name.length);
    if (!/[a-z0-9]/.test(after)) return true;
  }
  if (message.length > name.length && message.startsWith(name)) {
    const after = message.charAt(name.length);
    if (LEAD_SEPARATORS.includes(after) || /\s/.test(after)) return true;
  }
  return false;
}

/** The `ResponderPlan` for a message, given the active collaborators in list order. */
export function pickResponders(text, active) {
  const list = Array.isArray(active) ? active.filter(Boolean) : [];
  if (list.length <= 1) return { list, mode: "all" };
  const message = String(text ?? "").trim();
  const lower = message.toLowerCase();
  const named = list.filter((c) => isNamed(lower, collabName(c).toLowerCase()));
  if (named.length) return { list: named, mode: "named" };
  if (EVERYONE_RE.test(message) || DISCUSS_RE.test(message)) return { list, mode: "all" };
  if (QUICK_QUESTION_RE.test(message) && message.length <= QUICK_MAX_LENGTH) return { list: [quickResponder(list)], mode: "quick" };
  return { list, mode: "ask-first" };
}

/** Whose turn a paragraph is for work nobody asked for (zero-based index). */
export function paragraphOwner(active, paraIndex) {
  const n = active.length;
  const i = Math.max(0, Math.floor(Number(paraIndex) || 0));
  return active[i % n];
}

// The one-answer hint shows once per page run, whichever mode's round shows it.
let hintShown = false;

export function oneAnswerHintText(name) {
  return L(
    `Only ${name} answered — a quick question needs just one answer. Say “everyone” to hear them all, or “@name” to pick one. Who answers quick questions is set in Settings → AI.`,
    `简单问题只请 ${name} 回答，省得每个 AI 都答一遍。想听大家的看法，就说「大家怎么看」；想指定谁，就用「@名字」。简单问题交给谁，可以在设置 → AI 里换。`,
  );
}

/** Lets the hint show again (a new page run, in tests). */
export function resetOneAnswerHint() {
  hintShown = false;
}

function showHint(o, collab) {
  if (hintShown) return;
  hintShown = true;
  try {
    o.notice(oneAnswerHintText(collabName(collab)));
  } catch {
    // a notice that cannot be shown ends nothing
  }
}

/**
 * Runs one round of answers to one message. `o.respond(collab, text, askNames,
 * earlier)` makes one AI answer and returns a `RoundAnswer` (or a bare
 * true/false/null, or nothing when it failed); `o.waitIdle(collab)` is
 * optional; `o.stillCurrent()` is false once a newer message was sent;
 * `o.notice(text)` shows the application's notice.
 */
export async function answerInTurn(text, active, o) {
  const plan = pickResponders(text, active);
  const earlier = [];
  for (let i = 0; i < plan.list.length; i++) {
    const collab = plan.list[i];
    if (i > 0 && !o.stillCurrent()) return;
    if (typeof o.waitIdle === "function") {
      try {
        await o.waitIdle(collab);
      } catch {
        // go ahead regardless
      }
    }
    const askNames = plan.mode === "ask-first" && i === 0 ? plan.list.slice(1).map(collabName) : [];
    let result;
    try {
      result = await o.respond(collab, text, askNames, earlier.slice());
    } catch {
      result = undefined;
    }
    const isRecord = result !== null && typeof result === "object";
    const others = isRecord ? result.others : result;
    if (isRecord && typeof result.reply === "string" && result.reply !== "") earlier.push({ name: collabName(collab), text: result.reply });
    if (askNames.length && others !== true) {
      showHint(o, collab);
      return;
    }
  }
  if (plan.mode === "quick" && plan.list[0]) showHint(o, plan.list[0]);
}

// ---- prompt pieces ----------------------------------------------------------

/** For the first AI of an ask-first round: whether the others should add theirs. */
export function othersAskNote(names) {
  if (!Array.isArray(names) || names.length === 0) return "";
  return (
    " " +
    names.join(", ") +
    (names.length === 1 ? " is" : " are") +
    ' also here, and will add their own answers after yours only if it is worth it. So include "others" in your JSON: true when the message invites different perspectives — analysis, opinions, judgement calls, open or debatable questions; false when one good answer settles it — what a word or sentence means, a translation, a simple fact, a quick clarification.'
  );
}

const namesOf = (earlier) => (Array.isArray(earlier) ? earlier : []).map((a) => (typeof a === "string" ? a : a && a.name));

/** For every later AI: add only what is new, or stay silent. */
export function followUpNote(earlier) {
  const names = namesOf(earlier);
  if (names.length === 0) return "";
  return (
    " " +
    names.join(", ") +
    (names.length === 1 ? " has" : " have") +
    ' already answered this message — see ALREADY ANSWERED below. Do NOT answer it again or restate what was said, even in other words. Speak only if you have something they did not: a correction of something wrong or misleading, an important point they missed, or a genuinely different view. Begin with which it is ("更正：", "补充：" or "另一种看法：" — "Correction:", "To add:" or "Another view:" in English), say what you are correcting or adding to, and keep it to a few sentences. If you have nothing of that kind, the reply must be an empty string — silence is the right answer when they got it right.'
  );
}

/** The earlier answers, appended at the very end of a later AI's prompt. */
export function earlierAnswersBlock(earlier) {
  if (!Array.isArray(earlier) || earlier.length === 0) return "";
  return "\n\nALREADY ANSWERED:\n" + earlier.map((a) => `${a.name}: ${a.text}`).join("\n\n");
}

function pairsOf(text) {
  const s = String(text ?? "")
    .toLowerCase()
    .replace(/[\s\p{P}\p{S}]/gu, "");
  const chars = Array.from(s);
  const pairs = new Set();
  for (let i = 0; i + 1 < chars.length; i++) pairs.add(chars[i] + chars[i + 1]);
  return pairs;
}

/** Whether a later AI's reply mostly says an earlier answer again. */
export function repeatsEarlier(reply, earlier) {
  const mine = pairsOf(reply);
  if (mine.size < 10) return false;
  for (const a of Array.isArray(earlier) ? earlier : []) {
    const theirs = pairsOf(a && a.text);
    let shared = 0;
    for (const p of mine) if (theirs.has(p)) shared++;
    if (shared / mine.size > 0.7 && mine.size > theirs.size / 2) return true;
  }
  return false;
}

/** The notice shown in place of a later AI's empty or repeated reply. */
export function nothingToAddText(name, earlier) {
  const names = namesOf(earlier);
  return L(
    `${name} read ${names.join(" and ")}’s answer and has nothing to correct or add.`,
    `${name} 看过 ${names.join("和")} 的回答，没有要更正或补充的。`,
  );
}

/** The chat message of that notice, under the AI's name and id. */
export function nothingToAddMessage(collab, earlier) {
  const name = collabName(collab);
  return {
    id: uid(),
    role: "notice",
    name,
    collabId: collab && collab.id,
    time: nowLabel(),
    text: nothingToAddText(name, earlier),
    notice: true,
    plain: true,
  };
}

/** A notice of the answer round (the one-answer hint), spoken by the application. */
export function roundNoticeMessage(text) {
  return { id: uid(), role: "notice", name: APP_NAME, time: nowLabel(), text, notice: true, plain: true };
}
