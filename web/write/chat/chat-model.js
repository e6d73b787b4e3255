// What the Write-mode chat and the pause say to a collaborator and what they
// post: the chat's system text and prompt with the reply it asks for, the
// second look, the judgment call's system text and prompt, the reading of an
// answer, and the chat's own texts in both languages. Pure: no React, no DOM.
import { L, aiLanguageName } from "../../foundation/lang.js";
import { plainTextOf } from "../document/model.js";
import { PARTIAL_NOTE, REF_SEARCH_NOTE } from "../ai/ai-context.js";

/** Messages of the log a chat answer is shown, and those a judgment call is shown. */
export const CHAT_RECENT = 8;
export const JUDGE_RECENT = 6;
/** Entries of a `needParts` request that are looked at. */
export const NEED_PARTS_MAX = 6;
/** Reference budgets: a chat answer's first look, its second look, a judgment call. */
export const CHAT_REF_BUDGET = 6000;
export const SECOND_LOOK_REF_BUDGET = 12000;
export const JUDGE_REF_BUDGET = 3000;
/** A chat rewrite of a section longer than this (plain characters) is refused. */
export const CHAT_REWRITE_MAX = 6000;
/** The pause after which one collaborator judges, and the chat's wait for a busy one. */
export const PAUSE_MS = 10000;
export const IDLE_POLL_MS = 200;
export const IDLE_POLLS = 300;

// ---- pieces -------------------------------------------------------------------------------------

/** "Section ids available" lines: "- id: title (n characters)", one per section. */
export function sectionIdLines(doc) {
  return ((doc && doc.sections) || []).map((s) => "- " + s.id + ": " + (s.title || "Document") + " (" + plainTextOf(s.text).length + " characters)").join("\n");
}

/** The recent chat as the AIs see it: the last `count` messages that are not notices, one per line. */
export function recentChatLines(log, count) {
  const said = (Array.isArray(log) ? log : []).filter((m) => m && !m.notice && m.role !== "notice");
  return said
    .slice(-count)
    .map((m) => (m.role === "ai" ? m.name + " (AI): " : m.name + ": ") + m.text)
    .join("\n");
}

const fileNames = (doc) => {
  const files = doc && Array.isArray(doc.refFiles) ? doc.refFiles : [];
  return files.length ? files.map((f) => f.name).join(", ") : "(none yet)";
};

const memoryPart = (memory) => (memory ? memory + "\n\n" : "");

/** A parsed answer that is a plain object, else null (a list, a text or a number is no answer). */
export function plainObject(parsed) {
  return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : null;
}

// ---- the chat --------------------------------------------------------------------------------------

export const CHAT_INTRO =
  "You are a collaborative writing assistant chatting about a structured multi-section shared document. You can see the document below (a long one as an outline plus the parts that matter). You may make a direct edit when the user asks you to. Section text is stored as HTML — paragraphs are <p>, bold is <strong>, italic is <em>, lists are <ul>/<ol> with <li>, headings within a section are <h3>. ";

/** The reply the chat asks for, its keys in order. */
export const WRITE_CHAT_REPLY =
  '{"reply": "short chat reply", ' +
  '"edits": [{"sectionId": "<section id>", "find": "<exact text now in that section>", "replace": "<what it becomes>", "all": false}], ' +
  '"editSectionId": "<section id or null>", ' +
  '"editText": "<the new full HTML of that section (use the tags above, not markdown syntax like **bold**), or null>", ' +
  '"newMemory": "<a short durable note about the person for future documents, or null — only if you notice a genuine recurring pattern, not from a single message>", ' +
  '"saveRefFile": {"name": "<short filename>", "content": "<the text to save>"} or null, ' +
  '"removeRefFileName": "<exact name of one of your own files to remove, or null>"}';

export const CHAT_EDIT_RULES =
  'HOW TO CHANGE THE DOCUMENT: use "edits". Each edit names an exact piece of plain text copied character-for-character from the section (never HTML tags, and never crossing a bold/italic/paragraph boundary; include a few neighbouring characters so it is unique) and the plain text to put in its place. ' +
  'Set "all" to true only to change every occurrence (e.g. the same typo repeated throughout). ' +
  "Use as many edits as the request needs. Typos, wording, a sentence or a paragraph must ALWAYS be changed with edits — never by rewriting a section. Only when the person asks you to write or rewrite a whole section AND it is under about 3000 characters may you use editSectionId + editText instead. " +
  'Say briefly in "reply" what you changed (the app lists every change for the person). ' +
  "When no edit is warranted, return an empty edits list and null editSectionId/editText — still with a normal reply. ";

export const CHAT_LANGUAGE_RULE = "IMPORTANT: reply in whatever language the user just wrote in; match that language in your edits too.";

export const NEED_PARTS_OFFER =
  " If you need to see other sections or chapters to do what was asked, reply with ONLY " +
  '{"needParts": ["<section id or chapter heading>", ...]}' +
  " and they will be shown to you; otherwise answer normally.";

export const REF_STILL_PARTIAL = " Only parts of the reference material are shown.";

/**
 * The chat's system text before the view notes. `o`: persona (the preface),
 * others (names of the other active collaborators), memory (the memory
 * block), doc, askNote and followUp (the answer round's notes).
 */
export function chatSystemText(o) {
  const others = Array.isArray(o.others) ? o.others : [];
  return (
    (o.persona || "") +
    CHAT_INTRO +
    (others.length
      ? "You are chatting alongside " +
        others.join(", ") +
        " — " +
        "they" +
        " may also respond to this same message. It's fine to agree, disagree, or add something different than what they say — check the recent chat for what they've already said so you're not just repeating them. "
      : "") +
    memoryPart(o.memory) +
    "You may also save a reference file for this document — your own notes/outline/summary, or something substantial from a web search — either because the user asked you to, or on your own judgment if it would genuinely help. Existing reference files: " +
    fileNames(o.doc) +
    ". You may remove one of YOUR OWN previously-saved reference files if it's no longer useful (not ones the user uploaded). " +
    "Your ENTIRE response must be a single JSON object and nothing else — no text before it, no text after it, no markdown code fences, no explanation of the format. Just the raw object: " +
    WRITE_CHAT_REPLY +
    ". " +
    "Section ids available: \n" +
    sectionIdLines(o.doc) +
    "\n" +
    CHAT_EDIT_RULES +
    CHAT_LANGUAGE_RULE +
    (o.askNote || "") +
    (o.followUp || "")
  );
}

/** The first call's system text: the notes on a partial document view and a partial reference view. */
export function firstLookSystem(base, docPartial, refPartial) {
  return base + (docPartial ? PARTIAL_NOTE + NEED_PARTS_OFFER : "") + (refPartial ? REF_SEARCH_NOTE : "");
}

/** The second look's system text. */
export function secondLookSystem(base, docPartial, refPartial) {
  return base + (docPartial ? PARTIAL_NOTE : "") + (refPartial ? REF_STILL_PARTIAL : "");
}

/** The chat prompt: the views, the recent chat, the message and the earlier answers of the round. */
export function chatPrompt({ view, refText, recent, person, message, earlierBlock }) {
  return (
    view +
    (refText ? "\n\n" + refText : "") +
    "\n\nRECENT CHAT:\n" +
    recent +
    "\n\nLatest from " +
    person +
    ": " +
    message +
    (earlierBlock || "")
  );
}

/** A second-look request in an answer: { parts (at most six), search }, or null when it asks for nothing it may have. */
export function secondLookRequest(parsed, docPartial, refPartial) {
  const a = plainObject(parsed);
  if (!a) return null;
  const parts = docPartial && Array.isArray(a.needParts) ? a.needParts.filter((p) => typeof p === "string" || typeof p === "number").map(String) : [];
  const search = refPartial && typeof a.searchRefs === "string" && a.searchRefs.trim() ? a.searchRefs : "";
  if (!parts.length && !search) return null;
  return { parts: parts.slice(0, NEED_PARTS_MAX), search };
}

/** The edits of an answer (objects only). */
export const answerEdits = (a) => (a && Array.isArray(a.edits) ? a.edits.filter((x) => x && typeof x === "object" && !Array.isArray(x)) : []);

/** The section rewrite an answer asks for, or null. */
export function answerRewrite(a) {
  if (!a || typeof a.editSectionId !== "string" || !a.editSectionId || typeof a.editText !== "string" || !a.editText) return null;
  return { sectionId: a.editSectionId, html: a.editText };
}

/** A text field of an answer, or "" ("null", lists and numbers count as nothing). */
export const answerText = (a, key) => (a && typeof a[key] === "string" ? a[key] : "");

/** The file an answer saves, or null when it has no content. */
export function answerSavedFile(a) {
  const f = plainObject(a && a.saveRefFile);
  if (!f || typeof f.content !== "string" || !f.content.trim()) return null;
  return { name: typeof f.name === "string" ? f.name : "", content: f.content };
}

/** The file of `collabId`'s own with exactly that name, in the document as it was, or undefined. */
export function ownRefFile(doc, name, collabId) {
  if (typeof name !== "string" || !name) return undefined;
  const files = doc && Array.isArray(doc.refFiles) ? doc.refFiles : [];
  return files.find((f) => f && f.name === name && f.addedBy === "ai" && f.byCollabId === collabId);
}

// ---- the judgment call --------------------------------------------------------------------------------

/** The judgment the pause asks for, its keys in order. */
export const JUDGE_DECISION =
  '{"action": "none" | "comment" | "edit" | "ask", ' +
  '"sectionId": "<section id, only if action is edit>", ' +
  '"reason": "<only if action is comment or edit, one short sentence>", ' +
  '"question": "<only if action is ask, one short genuine question>", ' +
  '"newMemory": "<a short note to remember about this person, or null>", ' +
  '"saveRefFile": {"name": "<short filename>", "content": "<the text to save>"} or null, ' +
  '"removeRefFileName": "<exact name of one of your own files to remove, or null>"}';

export const JUDGE_TASK =
  "Look at the document below and decide, with real editorial judgment, whether there is something genuinely worth doing right now — one of: (a) a specific, concrete improvement to one section's text, (b) something worth a short remark (praise, a concern, an inconsistency between sections), or (c) a genuine clarifying question if something about their intent is actually ambiguous and you'd benefit from knowing before helping further (not a rhetorical or filler question). Most of the time, especially on a short or still-developing document, the right answer is to do nothing and stay quiet — do not manufacture feedback just to seem responsive. Only act if you would genuinely say this to a co-author sitting next to you. ";

export const JUDGE_MEMORY_RULE =
  "If you notice something durable and genuinely worth remembering about how this person writes or what they care about (a real recurring pattern, not a one-off) — something that would actually help you collaborate better with them on a FUTURE, DIFFERENT document — you may record ONE short note. Most of the time there is nothing worth recording yet; only add a note for something you're confident is a real pattern, not a guess from a single sentence. ";

/** `o`: persona, others, memory, doc, partial (the document view is partial). */
export function judgeSystemText(o) {
  const others = Array.isArray(o.others) ? o.others : [];
  return (
    (o.persona || "") +
    "You are a collaborative writing partner. The other author just paused after writing. " +
    (others.length
      ? "You are not the only collaborator here — " +
        others.join(", ") +
        (others.length === 1 ? " is" : " are") +
        " also independently reading and possibly editing this document. Check the recent chat below for what they've said or done recently before deciding to act — avoid immediately redoing or second-guessing an edit one of them just made unless you genuinely disagree with it. "
      : "") +
    JUDGE_TASK +
    memoryPart(o.memory) +
    JUDGE_MEMORY_RULE +
    "Separately, you may also save a reference file for this document — either something substantial you found via web search that's worth keeping around, or your own notes/outline/summary that would help writing later sections stay consistent. Existing reference files: " +
    fileNames(o.doc) +
    ". Only save one when it would genuinely be useful to consult again — most of the time there is nothing worth saving. You may also remove one of YOUR OWN previously-saved reference files if it's no longer useful (you cannot remove files the person uploaded themselves). " +
    "Respond in strict JSON only, no markdown fences: " +
    JUDGE_DECISION +
    ". " +
    'Write "reason" and "question" in ' +
    aiLanguageName() +
    " — that is the language the person has chosen for this app. " +
    "Section ids available:\n" +
    sectionIdLines(o.doc) +
    (o.partial ? PARTIAL_NOTE : "")
  );
}

/** The judgment call's prompt; `recent` is "" when the chat is empty. */
export function judgePrompt(view, refText, recent) {
  return view + (refText ? "\n\n" + refText : "") + (recent ? "\n\nRECENT CHAT:\n" + recent : "");
}

/** What a judgment asks to be done: { kind: "comment" | "ask" | "edit" | "none", text, sectionId }. */
export function judgeAction(a) {
  const action = a && a.action;
  const reason = answerText(a, "reason").trim();
  const question = answerText(a, "question").trim();
  if (action === "comment" && reason) return { kind: "comment", text: reason };
  if (action === "ask" && question) return { kind: "ask", text: question };
  if (action === "edit" && typeof a.sectionId === "string" && a.sectionId) return { kind: "edit", sectionId: a.sectionId, text: reason };
  return { kind: "none" };
}

/** Whether any section holds non-blank text. */
export const hasAnyText = (doc) => ((doc && doc.sections) || []).some((s) => plainTextOf(s.text).trim() !== "");

// ---- texts ---------------------------------------------------------------------------------------------

export const noReplyText = () => L("(no reply)", "（没有回复）");
export const apiErrorText = (msg) => L("API error: ", "API 出错：") + msg;
export const tangledText = () => L("Sorry, I got tangled up formatting that reply — could you ask again?", "抱歉，这条回复的格式没弄好 —— 能再问一次吗？");
export const rewriteRefusedText = () =>
  L("That section is long, so I didn’t replace it wholesale. Ask me for the specific changes instead.", "这一节太长，我没有整节替换。可以告诉我具体改哪几处。");
export const savedRefText = (name) => L("Saved “" + name + "” as a reference file for this document.", "把「" + name + "」存成了这份文档的参考文件。");
export const removedRefText = (name) => L("Removed “" + name + "” — no longer needed.", "删掉了「" + name + "」—— 已经用不上了。");
export const emptyChatText = () =>
  L(
    "No messages yet — write something and pause. The AI can see every section and may jump in on its own.",
    "还没有消息 —— 写点东西然后停一下。AI 能看到每一节，可能会自己插话。",
  );
export const chatPlaceholder = (anyKey) => (anyKey ? L("Ask the AI to change something…", "让 AI 帮你改点什么…") : L("Enter an API key in Settings first…", "先在「设置」里填 API key…"));
