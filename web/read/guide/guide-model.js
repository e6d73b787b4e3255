// The reading guide, the rules: cutting the article into parts for sorting,
// the sort, plan, merge and marking requests word for word, reading their
// replies, the question target, what a paragraph's tier is on screen, the
// progress, and how a marking is applied. No store, no screen.
//
// ReadingGuide (a reading's `guide`): { on, createdAt, byName, tiers, gists,
// overview: { facts, issue, outcome } | null, groups: [{ paras, question,
// answer? }], unsorted, read: { [index]: true } }. GuideAnswer: { text,
// verdict, feedback, byName, at } or { skipped: true }.
import { L } from "../../foundation/lang.js";
import { extractJson } from "../../ai/replies.js";

export const GUIDE_TIERS = ["close", "skim", "skip"];
export const PART_PARAS = 30;
export const PART_CHARS = 30000;
export const GIST_MAX = 140;
export const PLAN_CLOSE_CHARS = 60000;
export const VERDICTS = ["got", "close", "missed"];

export const couldNotReadText = () => L("the AI's answer could not be read.", "AI 的回复没看懂。");
export const nothingCloseText = () => L("it marked nothing to read closely.", "AI 一段要认真读的都没标出来。");

/** The article cut into parts of paragraph indexes: at most 30 paragraphs and 30,000 characters (a longer paragraph alone). */
export function cutParts(paras) {
  const parts = [];
  let cur = [];
  let chars = 0;
  (paras || []).forEach((p, i) => {
    const len = String(p ?? "").length;
    if (cur.length && (cur.length >= PART_PARAS || chars + len > PART_CHARS)) {
      parts.push(cur);
      cur = [];
      chars = 0;
    }
    cur.push(i);
    chars += len;
  });
  if (cur.length) parts.push(cur);
  return parts;
}

/** How many questions to aim for: close ÷ 3, rounded, kept between 3 and 8. */
export const qTarget = (closeCount) => Math.max(3, Math.min(8, Math.round(closeCount / 3)));

// ---- the sort ----

export function sortSystemText(langName) {
  return [
    "You help someone read a long text — usually a court judgment, sometimes an academic article — without wearing themselves out on parts that do not matter. Sort every numbered paragraph into one tier.",
    '"close": read closely in the original — the reasoning that decides the case or carries the argument: the court\'s analysis, the rule or test it states or adopts, how it applies the rule to these facts, the decisive conclusion, and the core of any important concurrence or dissent. In a judgment this is usually 15-30% of the paragraphs.',
    '"skim": worth knowing but not worth close reading — the material facts, the issues as framed, statutory text or earlier cases being quoted, short summaries of each side\'s main argument.',
    '"skip": safe to pass over — procedural history, formalities, lists of counsel, costs and orders, long recitals of submissions, strings of citations, headers, footers and repetition.',
    'Headings are "skim".',
    'For every paragraph also write "gist": what that paragraph says, in at most about 25 Chinese characters or 15 English words, in ' +
      langName +
      ". Say what it actually says, not what you assume; for a heading, the gist is empty.",
    'Respond in strict JSON only, no markdown fences: {"paras": [{"n": <paragraph number>, "tier": "close" | "skim" | "skip", "gist": "..."}]}, with every paragraph number shown.',
  ].join(" ");
}

const numbered = (paras, list) => list.map((i) => "[" + (i + 1) + "] " + paras[i]).join("\n\n");

export function sortUserText(title, paras, part, isFirst) {
  const later = isFirst ? "" : "(A later part of the text — the paragraphs before [" + (part[0] + 1) + "] are sorted separately.)\n\n";
  return "TITLE: " + title + "\n\n" + later + "PARAGRAPHS:\n" + numbered(paras, part);
}

/** A sort reply's tiers and gists for the part's paragraphs: Map index → { tier, gist }; a later entry wins. */
export function readSortReply(raw, part) {
  const parsed = typeof raw === "string" ? extractJson(raw) : raw;
  const list = parsed && Array.isArray(parsed.paras) ? parsed.paras : [];
  const inPart = new Set(part);
  const got = new Map();
  for (const entry of list) {
    if (!entry || typeof entry !== "object") continue;
    const i = Number(entry.n) - 1;
    if (!inPart.has(i)) continue;
    const tier = GUIDE_TIERS.includes(entry.tier) ? entry.tier : "skim";
    const gist = typeof entry.gist === "string" ? entry.gist.trim().slice(0, GIST_MAX) : "";
    got.set(i, { tier, gist });
  }
  return got;
}

// ---- the plan and the merge ----

const groupsShape = '{"groups": [{"paras": [<paragraph numbers>], "question": "..."}]}';

export function planSystemText(q, langName) {
  return [
    "You plan how someone will read a long text — usually a court judgment — so they get its point without reading every word.",
    'You get every paragraph\'s tier and one-line gist, and the full text of the paragraphs marked "close".',
    "Write, in " +
      langName +
      ': "overview" with "facts" (who did what, one sentence), "issue" (the question the court or author has to answer, one sentence) and "outcome" (the answer and the core reason, one or two sentences).',
    'Then "groups": split the "close" paragraphs, in reading order, into about ' +
      q +
      " groups (never more than " +
      (q + 1) +
      "), each one step of the reasoning; paragraphs that restate or apply the same point belong in one group, so a group usually has several paragraphs.",
    'For each group write one "question" to read for — concrete, answerable in a sentence from those paragraphs, aimed at that step\'s key move — and never containing its answer.',
    "Every question must ask something the others don't: once a rule or test has been asked about, later questions ask how it is applied to these facts, why an argument fails, or what follows — never the rule again in other words.",
    "Plain text only.",
    'Respond in strict JSON only, no markdown fences: {"overview": {"facts": "...", "issue": "...", "outcome": "..."}, "groups": [{"paras": [<paragraph numbers>], "question": "..."}]}.',
  ].join(" ");
}

export function planUserText(title, paras, tiers, gists) {
  const lines = paras.map((_, i) => "[" + (i + 1) + "] " + tiers[i] + " — " + (gists[i] || "")).join("\n");
  let text = "TITLE: " + title + "\n\nEVERY PARAGRAPH (number, tier, gist):\n" + lines + '\n\nTHE "close" PARAGRAPHS IN FULL:\n';
  for (let i = 0; i < paras.length; i++) {
    if (tiers[i] !== "close") continue;
    const piece = "[" + (i + 1) + "] " + paras[i] + "\n\n";
    if (text.length + piece.length > PLAN_CLOSE_CHARS) {
      text += "[… the remaining close paragraphs are omitted for length …]";
      break;
    }
    text += piece;
  }
  return text;
}

export function mergeSystemText(q, langName) {
  return (
    "These are reading questions for a judgment, one per group of paragraphs — too many, and several ask the same thing in other words. Merge neighbouring groups into about " +
    q +
    " groups (never more than " +
    (q + 1) +
    "), keeping reading order and every paragraph number, and write one question per merged group in " +
    langName +
    ": each asks a different step (a rule once, then how it applies, why an argument fails, what follows), answerable from its paragraphs, never containing its answer. Respond in strict JSON only, no markdown fences: " +
    groupsShape +
    "."
  );
}

export const mergeUserText = (groups) => groups.map((g) => "[" + g.paras.map((i) => i + 1).join(", ") + "] " + g.question).join("\n");

/** The overview of a plan when it has any text, each field trimmed text; else null. */
export function readOverview(plan) {
  const o = plan && plan.overview;
  if (!o || typeof o !== "object" || !(o.facts || o.issue || o.outcome)) return null;
  const text = (v) => (typeof v === "string" ? v.trim() : v ? String(v).trim() : "");
  return { facts: text(o.facts), issue: text(o.issue), outcome: text(o.outcome) };
}

/** Groups from a reply's list: close paragraphs only, each paragraph once, sorted by first paragraph. */
export function readGroups(list, tiers) {
  const used = new Set();
  const out = [];
  for (const entry of Array.isArray(list) ? list : []) {
    if (!entry || typeof entry !== "object") continue;
    const question = typeof entry.question === "string" ? entry.question.trim() : "";
    const paras = [];
    for (const n of Array.isArray(entry.paras) ? entry.paras : []) {
      const i = Number(n) - 1;
      if (!Number.isInteger(i) || tiers[i] !== "close" || used.has(i) || paras.includes(i)) continue;
      paras.push(i);
    }
    if (!question || !paras.length) continue;
    for (const i of paras) used.add(i);
    out.push({ paras: paras.sort((a, b) => a - b), question });
  }
  return out.sort((a, b) => a.paras[0] - b.paras[0]);
}

/** A merge stands only when non-empty, shorter, and covering every paragraph of the old groups. */
export function mergeAccepted(oldGroups, merged) {
  if (!merged.length || merged.length >= oldGroups.length) return false;
  const covered = new Set(merged.flatMap((g) => g.paras));
  return oldGroups.every((g) => g.paras.every((i) => covered.has(i)));
}

// ---- marking an answer ----

export function markSystemText(langName) {
  return [
    "Someone has just read a few paragraphs of a judgment (or article) looking for the answer to one question, and wrote their answer in a sentence or two. Give quick, honest feedback, like a good tutor.",
    '"verdict": "got" (they caught the key point, even if loosely worded), "close" (on the right track, but missing or blurring the key point), "missed" (wrong, or not the point).',
    '"feedback" in ' +
      langName +
      ", said the way a person would, not a form: if they got it, a few words are enough — add a sharper wording only when it really adds something they lack; if close or missed, the one thing missing or wrong, naming the paragraph number where it is. One or two short sentences at most.",
    'Don\'t open with a stock phrase (no "you caught the core / 你抓住了核心" kind of opener) and don\'t repeat the shape of your earlier feedback listed below. Never call a wrong answer right, and never lecture.',
    'Respond in strict JSON only, no markdown fences: {"verdict": "got" | "close" | "missed", "feedback": "..."}.',
  ].join(" ");
}

export function markUserText(paras, guide, gi, answer) {
  const group = guide.groups[gi];
  let text = "THE PARAGRAPHS:\n" + numbered(paras, group.paras) + "\n\nTHE QUESTION: " + group.question + "\n\nTHEIR ANSWER: " + answer;
  const earlier = guide.groups
    .filter((g, k) => k !== gi && g.answer && typeof g.answer.feedback === "string" && g.answer.feedback)
    .slice(-4)
    .map((g) => "- " + g.answer.feedback);
  if (earlier.length) text += "\n\nYOUR EARLIER FEEDBACK IN THIS TEXT (vary from these):\n" + earlier.join("\n");
  return text;
}

/** A marking reply: { verdict, feedback } when the verdict is one of the three and the feedback has text; else null. */
export function readMarkReply(raw) {
  const parsed = typeof raw === "string" ? extractJson(raw) : raw;
  if (!parsed || !VERDICTS.includes(parsed.verdict) || typeof parsed.feedback !== "string" || !parsed.feedback.trim()) return null;
  return { verdict: parsed.verdict, feedback: parsed.feedback.trim() };
}

/**
 * `guide` with `answer` on group `gi` (null clears it; `tick` also ticks the
 * group's paragraphs), or undefined when the guide is no longer the one the
 * answer was given on (rebuilt, or the group asks something else): the
 * answer is then dropped.
 */
export function withGroupAnswer(guide, createdAt, gi, question, answer, tick) {
  if (!guide || guide.createdAt !== createdAt || !Array.isArray(guide.groups)) return undefined;
  const group = guide.groups[gi];
  if (!group || group.question !== question) return undefined;
  const groups = guide.groups.slice();
  const next = { ...group };
  if (answer) next.answer = answer;
  else delete next.answer;
  groups[gi] = next;
  const read = { ...(guide.read || {}) };
  if (tick) for (const i of group.paras) read[i] = true;
  return { ...guide, groups, read };
}

// ---- the guide on screen ----

/** Ready: on, with one tier per paragraph. */
export const guideReady = (guide, paraCount) => !!guide && !!guide.on && Array.isArray(guide.tiers) && guide.tiers.length === paraCount;

/** The tier paragraph `i` is drawn by: empty unless ready, empty for a title or heading. */
export function guideTierOf(session, i) {
  if (!session || !guideReady(session.guide, session.paras.length)) return "";
  const style = (session.paraStyles || [])[i];
  if (style === "h1" || style === "h2") return "";
  return session.guide.tiers[i] || "";
}

export function guideCloseList(session) {
  if (!session || !guideReady(session.guide, session.paras.length)) return [];
  const out = [];
  session.guide.tiers.forEach((t, i) => t === "close" && out.push(i));
  return out;
}

export function guideReadCount(session) {
  const read = (session && session.guide && session.guide.read) || {};
  return guideCloseList(session).filter((i) => read[i]).length;
}

/** The group whose first ("start") or last ("end") paragraph is `i`, else -1. */
export function guideGroupAt(session, i, which) {
  if (!session || !guideReady(session.guide, session.paras.length)) return -1;
  const groups = session.guide.groups || [];
  return groups.findIndex((g) => g.paras.length && (which === "start" ? g.paras[0] : g.paras[g.paras.length - 1]) === i);
}

/** The progress fill, in whole per cent. */
export const progressPercent = (read, total) => (total ? Math.round((read / total) * 100) : 0);

/** The finish card's tally of marked answers, e.g. "2 caught, 1 missed"; empty when none. */
export function tallyText(groups) {
  const counts = { got: 0, close: 0, missed: 0 };
  for (const g of groups || []) if (g.answer && VERDICTS.includes(g.answer.verdict)) counts[g.answer.verdict]++;
  const words = { got: L(" caught", " 题抓到了"), close: L(" nearly", " 题差一点"), missed: L(" missed", " 题没抓到") };
  const parts = VERDICTS.filter((v) => counts[v]).map((v) => counts[v] + words[v]);
  if (!parts.length) return "";
  const marked = counts.got + counts.close + counts.missed;
  return L("Questions: " + parts.join(", ") + ".", "答了 " + marked + " 题：" + parts.join("，") + "。");
}

// ---- what the guide card says while a build runs ----

export function sorterStartText(failedNames, name, parts) {
  const failed = failedNames.length ? failedNames.join(L(", ", "、")) + L(" couldn’t be used. ", " 用不了，换 ") : "";
  return failed + name + L(" is reading the whole text…", " 在通读全文…") + (parts > 1 ? " 0/" + parts : "");
}

export const partDoneText = (name, done, parts) => name + L(" is reading the whole text… ", " 在通读全文… ") + done + "/" + parts;

export const planBusyText = (name) => name + L(" is choosing what to look for…", " 在给每一节出要找的问题…");
