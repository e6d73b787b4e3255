// `make try`'s stand-in answers: each request the program sends, built with
// the page's own prompt builders, is recognised by the stand-in's table and
// answered in a shape the page's own reply readers take (a note that anchors,
// an edit that finds its text, a guide with paragraphs to read closely, a map
// with branches, a debate turn, …). A prompt that changes so that the
// stand-in no longer knows it, or a reader that no longer takes the answer,
// fails here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { tryAnswer, tryRequestKind, TRY_REQUESTS } from "../../scripts/try-answers.mjs";
import { setLang } from "../../web/foundation/lang.js";
import { extractJson, replyText } from "../../web/ai/replies.js";
import { buildPersonaPrefix, WRITE_PERSONA_ENDING } from "../../web/ai/persona.js";
import { othersAskNote, followUpNote, earlierAnswersBlock } from "../../web/ai/rounds.js";
import { TEST_SYSTEM, TEST_PROMPT } from "../../web/app/keys.js";
import { chatSystemText, chatPrompt, answerEdits, answerRewrite, answerText, judgeSystemText, judgePrompt, judgeAction } from "../../web/write/chat/chat-model.js";
import { buildDocContext, WEB_SEARCH_OFFER, searchedPrompt } from "../../web/write/ai/ai-context.js";
import { SMALL_EDITS_SYSTEM, REWRITE_SYSTEM, NEGOTIATE_SYSTEM, smallEditsPrompt, rewritePrompt, negotiatePrompt, groupEditsBySection, stripCodeFence, verdictOf } from "../../web/write/ai/ai-edits.js";
import { plainTextOf } from "../../web/write/document/model.js";
import { annotateSystemText, annotatePrompt, notesFromAnswer, narrateSystemText, narratePrompt, commentOf, READ_SEARCH_OFFER, searchRequestOf, searchFollowUpPrompt } from "../../web/read/companion/companion-model.js";
import { discussionSystemText, discussionPrompt, articleForQuestion } from "../../web/read/companion/discussion-model.js";
import { checkSystemText, checkPrompt, CHECK_SEARCH_OFFER, checkSearchOf, checkFollowUpPrompt, checkFromAnswer } from "../../web/read/notes/check-model.js";
import { translationSystemText, translationUserText, readTranslationReply } from "../../web/read/translation/translation-model.js";
import { TERM_SYSTEM, termPrompt, readTermReply } from "../../web/read/terms/terms-model.js";
import { sortSystemText, sortUserText, readSortReply, planSystemText, planUserText, readOverview, readGroups, mergeSystemText, mergeUserText, mergeAccepted, markSystemText, markUserText, readMarkReply, qTarget } from "../../web/read/guide/guide-model.js";
import { studyNoteSystem, studyNotePrompt, readStudyNote, readMapSystem, readMapPrompt, readArticleMap } from "../../web/read/study/study-model.js";
import { splitSentencesWithOffsets } from "../../web/read/notes/anchoring.js";
import { THINK_MAP_SYSTEM, thinkMapPrompt, readThinkMap, debateTurnSystem, DEBATE_ROUNDS, DEBATE_MODERATOR_SYSTEM, debateContext, debateReplyOf, transcriptEntry } from "../../web/think/tools-model.js";
import { thinkSystemText, thinkPrompt, readThinkAnswer } from "../../web/think/prompts.js";
import { PLAN_SYSTEM, ANSWER_SYSTEM, planPrompt, answerPrompt, readPlan, answerOf, citedNumbers } from "../../web/knowledge/ask-model.js";
import { KB_AI_NOTE, catalogText, promptWithPassages } from "../../web/knowledge/offer-text.js";

// Plain text of the simple section HTML used here, as the page's inert parser gives it.
globalThis.DOMParser ??= class {
  parseFromString(html) {
    return { body: { textContent: String(html).replace(/<[^>]*>/g, "") } };
  }
};
setLang("en");
const ADA = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "k", name: "Ada", enabled: true };
const BO = { id: "bo", providerId: "deepseek", modelId: "deepseek-chat", apiKey: "k", name: "Bo", enabled: true };

/** A request as the stand-in receives it. */
const req = (system, prompt, more = {}) => ({ format: "anthropic", service: "anthropic", path: "/v1/messages", system, prompt, ...more });
/** The stand-in's answer text for a request, after checking which row of its table answered. */
function answered(row, record) {
  const kind = tryRequestKind(record);
  assert.equal(kind && kind.name, row, "the row that answers");
  return tryAnswer(record).text;
}

const DOC = {
  docId: "d1",
  templateId: "blogpost",
  sections: [
    { id: "title", title: "Title", hint: "", text: "" },
    { id: "hook", title: "Hook", hint: "", text: "<p>Rivers carry <b>silt</b> to the sea.</p>" },
  ],
};
const PARAS = [
  "Lease law in brief",
  "The court held that estoppel bars the landlord here. It relied on the tenant's reliance over many years of occupation.",
  "The tenant had relied on the promise for years, and the landlord knew of it all along, as the letters show.",
  "Costs follow the event; the appeal is dismissed with costs to the tenant in the usual way.",
];
const SESSION = { id: "r1", paras: PARAS, customTitle: "Lease case", annotations: [], createdAt: 1, updatedAt: 1 };

test("Write: the chat's answer carries a reply and an edit that finds its text; a rewrite when asked; the pause, small edits, a rewrite and the negotiation", () => {
  const view = buildDocContext(DOC, null).text;
  const sys = chatSystemText({ persona: buildPersonaPrefix(ADA, WRITE_PERSONA_ENDING), others: [], memory: "", doc: DOC, askNote: othersAskNote(["Bo"]), followUp: "" });
  const chat = (message) => extractJson(answered("Write: chat", req(sys, chatPrompt({ view, refText: "", recent: "", person: "Mia", message }))));
  const a = chat("Make the hook livelier");
  assert.match(answerText(a, "reply"), /You said “Make the hook livelier”/);
  assert.equal(a.others, true, "the first of an ask-first round lets the others add");
  const { groups, missed } = groupEditsBySection(DOC, answerEdits(a));
  assert.deepEqual(missed, []);
  assert.deepEqual(groups, [["hook", [{ find: "Rivers", replace: "RIVERS", all: false }]]]);
  assert.ok(plainTextOf(DOC.sections[1].text).includes(groups[0][1][0].find));
  const rewrite = answerRewrite(chat("Rewrite the Hook please"));
  assert.equal(rewrite.sectionId, "hook");
  assert.match(rewrite.html, /^<p>Rivers carry <b>silt<\/b> to the sea\.<\/p><p>/);
  // a later answerer adds a line of its own rather than saying the same again
  const later = req(sys.replace(othersAskNote(["Bo"]), "") + followUpNote([{ name: "Ada", text: "x" }]), chatPrompt({ view, refText: "", recent: "", person: "Mia", message: "Hi", earlierBlock: earlierAnswersBlock([{ name: "Ada", text: "x" }]) }));
  assert.match(answerText(extractJson(answered("Write: chat", later)), "reply"), /^To add:/);

  const judged = judgeAction(extractJson(answered("Write: the pause's judgment", req(judgeSystemText({ persona: "", others: [], memory: "", doc: DOC }), judgePrompt(view, "", "")))));
  assert.equal(judged.kind, "comment");
  assert.match(judged.text, /Rivers carry silt/);
  // not again while its last remark is in the recent chat
  const recent = "Claude (AI): A stand-in remark on “Rivers carry silt to the sea.”: this is where a real AI would say something.";
  assert.equal(judgeAction(extractJson(answered("Write: the pause's judgment", req(judgeSystemText({ persona: "", others: [], memory: "", doc: DOC }), judgePrompt(view, "", recent))))).kind, "none");
  const emptyDoc = { ...DOC, sections: [DOC.sections[0]] };
  assert.equal(judgeAction(extractJson(answered("Write: the pause's judgment", req(judgeSystemText({ persona: "", others: [], memory: "", doc: emptyDoc }), judgePrompt(buildDocContext(emptyDoc, null).text, "", ""))))).kind, "none");

  const small = extractJson(answered("Write: small edits", req(SMALL_EDITS_SYSTEM, smallEditsPrompt(view, "", DOC.sections[1], false, ""))));
  assert.deepEqual(small.edits, [{ find: "Rivers", replace: "RIVERS", all: false }]);
  const html = stripCodeFence(answered("Write: a section rewrite", req(REWRITE_SYSTEM, rewritePrompt(view, "", DOC.sections[1], DOC.sections[1].text, ""))));
  assert.ok(html.startsWith(DOC.sections[1].text) && html.length > DOC.sections[1].text.length, html);
  assert.equal(verdictOf(extractJson(answered("Write: the negotiation", req(NEGOTIATE_SYSTEM, negotiatePrompt("<p>a</p>", "<p>b b</p>"))))).accept, true);
});

test("Read: notes anchor, reactions, the discussion, a check with its search, translation, a term", () => {
  const i = 1;
  const sentences = splitSentencesWithOffsets(PARAS[i]);
  const notes = notesFromAnswer(extractJson(answered("Read: notes on a paragraph", req(annotateSystemText(ADA), annotatePrompt(PARAS, i, sentences, [])))), {
    text: PARAS[i],
    sentences,
    paraIndex: i,
    collab: ADA,
    now: 1,
    idBase: "n",
  });
  assert.equal(notes.length, 1);
  assert.equal(notes[0].quote, sentences[0].text);
  assert.match(commentOf(extractJson(answered("Read: a reaction", req(narrateSystemText(ADA, []), narratePrompt(PARAS, i, ""))))), /¶2: “The court held/);

  const article = articleForQuestion(PARAS.slice(0, 3), "Why estoppel?");
  const discussion = req(discussionSystemText(ADA, {}), discussionPrompt({ article, messages: [], person: "Mia", question: "Why estoppel?", earlier: [] }));
  const raw = answered("Read: the discussion", discussion);
  assert.match(replyText(raw, extractJson(raw)), /You said “Why estoppel\?”\. Paragraph \[3\] says “The tenant had relied/);

  // a check asks for its one search first, then gives a verdict that keeps the source it was given
  const ann = { id: "a", paraIndex: i, quote: "estoppel", note: "It binds.", role: "user" };
  const query = checkSearchOf(extractJson(answered("web search first", req(checkSystemText() + CHECK_SEARCH_OFFER, checkPrompt(PARAS, ann)))));
  assert.equal(typeof query, "string");
  const results = tryAnswer({ format: "tavily", json: { query } }).results.map((x, k) => `${k + 1}. ${x.title} (${x.url})\n${x.content}`).join("\n\n");
  const check = checkFromAnswer(extractJson(answered("Read: checking a note", req(checkSystemText(), checkFollowUpPrompt(checkPrompt(PARAS, ann), query, results)))), { results, collab: BO, now: 1 });
  assert.equal(check.verdict, "unsure");
  assert.deepEqual(check.sources, ["https://example.org/stand-in/1"]);

  const todo = [1, 2];
  const translated = readTranslationReply(answered("Read: translation", req(translationSystemText("zh"), translationUserText(todo, (k) => splitSentencesWithOffsets(PARAS[k])))), todo);
  for (const k of todo) assert.equal(translated.get(k).length, splitSentencesWithOffsets(PARAS[k]).length, "one line per sentence of ¶" + k);
  assert.match(translated.get(1)[0], /^（译）The court held/);

  const term = readTermReply(answered("Read: a term", req(TERM_SYSTEM, termPrompt("estoppel", PARAS[1], ""))), "");
  assert.ok(term.zh && term.note);
});

test("Read: the guide sorts, plans, merges and marks; study notes and the article's map", () => {
  const part = PARAS.map((_, k) => k);
  const sorted = readSortReply(answered("Read: the guide's sorting", req(sortSystemText("English"), sortUserText("Lease case", PARAS, part, true))), part);
  assert.equal(sorted.size, PARAS.length);
  const tiers = part.map((k) => sorted.get(k).tier);
  assert.ok(tiers.includes("close"), tiers.join());
  assert.equal(tiers[0], "skim", "a heading is skimmed");
  const gists = part.map((k) => sorted.get(k).gist);
  const closeCount = tiers.filter((t) => t === "close").length;
  const plan = extractJson(answered("Read: the guide's plan", req(planSystemText(qTarget(closeCount), "English"), planUserText("Lease case", PARAS, tiers, gists))));
  assert.ok(readOverview(plan));
  const groups = readGroups(plan.groups, tiers);
  assert.ok(groups.length >= 1 && groups.every((g) => g.question));
  const many = [{ paras: [0], question: "a" }, { paras: [1], question: "b" }, { paras: [2], question: "c" }, { paras: [3], question: "d" }, { paras: [4], question: "e" }];
  const allClose = many.map(() => "close");
  const merged = readGroups(extractJson(answered("Read: the guide's merge", req(mergeSystemText(2, "English"), mergeUserText(many)))).groups, allClose);
  assert.ok(mergeAccepted(many, merged), JSON.stringify(merged));
  const guide = { groups: [{ paras: [1, 2], question: "Why?" }] };
  assert.equal(readMarkReply(answered("Read: marking an answer", req(markSystemText("English"), markUserText(PARAS, guide, 0, "Because of reliance.")))).verdict, "got");

  const notes = readStudyNote(answered("Read: study notes", req(studyNoteSystem("auto", "English"), studyNotePrompt(SESSION, [{ role: "user", text: "Why estoppel?" }]))), "auto");
  assert.ok(notes.sections.length >= 2);
  assert.ok(notes.sections.some((s) => s.points.includes("Why estoppel?")), "the reader's question is in the notes");
  const map = readArticleMap(answered("Read: the article's map", req(readMapSystem("English"), readMapPrompt(SESSION))));
  assert.deepEqual(map.children.map((c) => c.para), [1, 2, 3, 4]);
  assert.equal(map.children[0].children[0].para, 1, "a box below a branch");
});

test("Think: a reply with a note, the thinking map, a debate's three rounds and its summary", () => {
  const sys = thinkSystemText(ADA, { askNames: ["Bo"] });
  const reply = readThinkAnswer(answered("Think: a reply", req(sys, thinkPrompt({ topic: "Move abroad?", person: "Mia", message: "I like my job here" }))));
  assert.match(reply.reply, /You said “I like my job here”/);
  assert.ok(reply.note);
  assert.equal(reply.others, true);
  // three of its notes in the shared notes are enough
  const notes = [1, 2, 3].map((n) => ({ text: "Stand-in note: “" + n + "”", byName: "Ada" }));
  assert.equal(readThinkAnswer(answered("Think: a reply", req(sys, thinkPrompt({ topic: "Move abroad?", notes, person: "Mia", message: "More" })))).note, null);
  const chat = [{ role: "user", name: "Mia", text: "I like my job here" }, { role: "ai", name: "Ada", text: "What pulls you abroad?" }];
  const map = readThinkMap(answered("Think: the thinking map", req(THINK_MAP_SYSTEM, thinkMapPrompt({ topic: "Move abroad?", chat }))));
  assert.equal(map.label, "Move abroad?");
  assert.equal(map.children[0].label, "I like my job here");
  assert.ok(readThinkMap(answered("Think: the thinking map", req(THINK_MAP_SYSTEM, thinkMapPrompt({ topic: "Move abroad?" })))).children.length, "a map even before anything was said");

  const transcript = [];
  for (const round of DEBATE_ROUNDS) {
    for (const side of ["pro", "con"]) {
      const sysTurn = buildPersonaPrefix(side === "pro" ? ADA : BO, "") + debateTurnSystem(side, "I should move abroad", round);
      const text = debateReplyOf(answered("Think: a debate turn", req(sysTurn, debateContext({ topic: "Move abroad?", chat, transcript }))));
      assert.ok(text, `${side}, ${round.key}`);
      assert.match(text, new RegExp(`a made-up ${round.key} for the side ${side === "pro" ? "for" : "against"}`));
      assert.match(text, /You said “I like my job here”\.$/, "the person's words, not an AI's");
      transcript.push(transcriptEntry(side, round.key, text));
    }
  }
  const summary = debateReplyOf(answered("Think: the debate's summary", req(DEBATE_MODERATOR_SYSTEM, debateContext({ topic: "Move abroad?", chat, transcript }))));
  assert.match(summary, /^The crux \(made up by the stand-in\): whether “Move abroad\?” holds for you\.\nFor: 3 turns argued it\.\nAgainst: 3 turns argued the other way\./);
});

test("the knowledge base: a chat looks things up when the message names what is in it; asking the knowledge base plans and answers with citations", () => {
  const catalog = catalogText([{ name: "Tenancy notes.md" }], [{ title: "Lease case" }]);
  const base = discussionSystemText(ADA, {});
  const prompt = (message) => discussionPrompt({ article: "ARTICLE SO FAR:\n[1] x", messages: [], person: "Mia", question: message, earlier: [] });
  const first = extractJson(answered("knowledge-base lookup first", req(base + KB_AI_NOTE(catalog), prompt("What do my tenancy notes say?"))));
  assert.match(first.searchKB, /Tenancy notes/);
  assert.equal(tryRequestKind(req(base + KB_AI_NOTE(catalog), prompt("What does it mean?"))).name, "Read: the discussion", "a message naming nothing in it is answered at once");
  const passages = "[《Tenancy notes.md》 ¶2]\nA licence is not a lease.";
  const raw = answered("Read: the discussion", req(base, promptWithPassages(prompt("What do my tenancy notes say?"), first.searchKB, passages)));
  assert.match(replyText(raw, extractJson(raw)), /From “Tenancy notes\.md” ¶2: “A licence is not a lease\.”/);

  // a web search, asked for in words, in Read's and Write's chats
  const asked = searchRequestOf(extractJson(answered("web search first", req(base + "\n\n" + READ_SEARCH_OFFER, prompt("Please search the web for this")))));
  assert.equal(asked, "Please search the web for this");
  const after = answered("Read: the discussion", req(base, searchFollowUpPrompt(prompt("Please search the web for this"), asked, "1. Stand-in result (https://example.org/x)\nMade up.")));
  assert.match(replyText(after, extractJson(after)), /The web search found “Stand-in result”/);
  const writeSys = chatSystemText({ persona: "", others: [], memory: "", doc: DOC, askNote: "", followUp: "" });
  const writePrompt = chatPrompt({ view: buildDocContext(DOC, null).text, refText: "", recent: "", person: "Mia", message: "look up the facts online" });
  assert.equal(tryRequestKind(req(writeSys + "\n\n" + WEB_SEARCH_OFFER, writePrompt)).name, "web search first");
  assert.equal(tryRequestKind(req(writeSys, searchedPrompt(writePrompt, "facts", "1. A (https://a.org)\nb"))).name, "Write: chat");

  const docs = [{ id: "f1", title: "Tenancy notes" }, { id: "r1", title: "Lease case" }];
  const plan = readPlan(extractJson(answered("knowledge base: what to look for", req(PLAN_SYSTEM, planPrompt("What is a lease?", docs)))), "What is a lease?", docs);
  assert.ok(plan.terms.includes("lease"));
  assert.deepEqual(plan.likely, ["r1"]);
  const hits = [{ session: { id: "r1", title: "Lease case" }, para: 1, text: "A lease grants exclusive possession." }];
  const answer = answerOf(extractJson(answered("knowledge base: the answer", req(ANSWER_SYSTEM, answerPrompt("What is a lease?", hits)))));
  assert.deepEqual([...citedNumbers(answer)], [1]);
});

test("the services beside the AIs: the connection test, a web search, the account balance, the version file; anything else gets plain text", () => {
  assert.equal(answered("connection test", req(TEST_SYSTEM, TEST_PROMPT)), "OK");
  assert.equal(tryAnswer({ format: "tavily", json: { query: "estoppel" } }).results.length, 2);
  assert.equal(tryAnswer({ format: "other", service: "deepseek", path: "/user/balance" }).json.balance_infos[0].total_balance, "42.00");
  assert.deepEqual(tryAnswer({ format: "other", service: "site", path: "/version.json" }).json, {});
  assert.match(tryAnswer(req("Something new", "Tell me")).text, /^\(Stand-in AI on this computer\.\) You asked: Tell me/);
  // every row of the table is one this file drives
  assert.ok(TRY_REQUESTS.length >= 29);
});

test("in Chinese: what the program writes unasked follows the interface language, an answer the language of the person's words", () => {
  setLang("zh");
  try {
    const sentences = splitSentencesWithOffsets(PARAS[1]);
    const notes = notesFromAnswer(extractJson(answered("Read: notes on a paragraph", req(annotateSystemText(ADA), annotatePrompt(PARAS, 1, sentences, [])))), {
      text: PARAS[1],
      sentences,
      paraIndex: 1,
      collab: ADA,
      now: 1,
      idBase: "n",
    });
    assert.match(notes[0].note, /^替身批注：/);
    const raw = answered("Read: the discussion", req(discussionSystemText(ADA, {}), discussionPrompt({ article: "ARTICLE SO FAR:\n[1] x", messages: [], person: "小米", question: "为什么禁反言成立？", earlier: [] })));
    assert.match(replyText(raw, extractJson(raw)), /^（Ada，这台电脑上的替身）你说的是“为什么禁反言成立？”。/);
    const turn = debateReplyOf(answered("Think: a debate turn", req(debateTurnSystem("con", "我该出国吗", DEBATE_ROUNDS[1]), debateContext({ topic: "我该出国吗" }))));
    assert.equal(turn, "关于“我该出国吗”：替身编的反方反驳。");
  } finally {
    setLang("en");
  }
});
