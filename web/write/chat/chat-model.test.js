import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.DOMParser ??= class {
  parseFromString(html) {
    return { body: { textContent: String(html).replace(/<[^>]*>/g, "") } };
  }
};
const { setLang } = await import("../../foundation/lang.js");
const { PARTIAL_NOTE, REF_SEARCH_NOTE } = await import("../ai/ai-context.js");
const m = await import("./chat-model.js");

const DOC = {
  docId: "d1",
  sections: [
    { id: "intro", title: "Intro", text: "<p>Hello</p>" }, // 6 plain characters
    { id: "s2", title: "", text: "<p>ab</p><p>cd</p>" }, // 6
  ],
  refFiles: [
    { id: "f1", name: "brief.pdf", addedBy: "user" },
    { id: "f2", name: "notes", addedBy: "ai", byCollabId: "ada" },
  ],
};
const LANGS = ["en", "zh"];

const CHAT_SHAPE =
  '{"reply": "short chat reply", "edits": [{"sectionId": "<section id>", "find": "<exact text now in that section>", "replace": "<what it becomes>", "all": false}], "editSectionId": "<section id or null>", "editText": "<the new full HTML of that section (use the tags above, not markdown syntax like **bold**), or null>", "newMemory": "<a short durable note about the person for future documents, or null — only if you notice a genuine recurring pattern, not from a single message>", "saveRefFile": {"name": "<short filename>", "content": "<the text to save>"} or null, "removeRefFileName": "<exact name of one of your own files to remove, or null>"}';

const CHAT_SYSTEM_TAIL =
  "You may also save a reference file for this document — your own notes/outline/summary, or something substantial from a web search — either because the user asked you to, or on your own judgment if it would genuinely help. Existing reference files: brief.pdf, notes. You may remove one of YOUR OWN previously-saved reference files if it's no longer useful (not ones the user uploaded). " +
  "Your ENTIRE response must be a single JSON object and nothing else — no text before it, no text after it, no markdown code fences, no explanation of the format. Just the raw object: " +
  CHAT_SHAPE +
  ". Section ids available: \n- intro: Intro (6 characters)\n- s2: Document (6 characters)\n" +
  'HOW TO CHANGE THE DOCUMENT: use "edits". Each edit names an exact piece of plain text copied character-for-character from the section (never HTML tags, and never crossing a bold/italic/paragraph boundary; include a few neighbouring characters so it is unique) and the plain text to put in its place.';

test("the chat's system text, in both interface languages", () => {
  for (const lang of LANGS) {
    setLang(lang);
    const cases = [
      // [options, the text that must follow the intro (before the file sentence), what the end holds]
      [{ persona: "P. ", others: [], memory: "", doc: DOC }, "", "IMPORTANT: reply in whatever language the user just wrote in; match that language in your edits too."],
      [
        { persona: "P. ", others: ["Bea", "Cy"], memory: "MEMORY", doc: DOC, askNote: " ASK", followUp: " FOLLOW" },
        "You are chatting alongside Bea, Cy — they may also respond to this same message. It's fine to agree, disagree, or add something different than what they say — check the recent chat for what they've already said so you're not just repeating them. MEMORY\n\n",
        "match that language in your edits too. ASK FOLLOW",
      ],
    ];
    for (const [o, middle, end] of cases) {
      const text = m.chatSystemText(o);
      assert.ok(
        text.startsWith(
          "P. You are a collaborative writing assistant chatting about a structured multi-section shared document. You can see the document below (a long one as an outline plus the parts that matter). You may make a direct edit when the user asks you to. Section text is stored as HTML — paragraphs are <p>, bold is <strong>, italic is <em>, lists are <ul>/<ol> with <li>, headings within a section are <h3>. " +
            middle +
            CHAT_SYSTEM_TAIL,
        ),
        lang + ": " + text.slice(0, 200),
      );
      assert.ok(text.endsWith(end), lang);
      for (const piece of [
        'Set "all" to true only to change every occurrence (e.g. the same typo repeated throughout). ',
        "Use as many edits as the request needs. Typos, wording, a sentence or a paragraph must ALWAYS be changed with edits — never by rewriting a section. Only when the person asks you to write or rewrite a whole section AND it is under about 3000 characters may you use editSectionId + editText instead. ",
        "(the app lists every change for the person)",
        "return an empty edits list and null editSectionId/editText — still with a normal reply. IMPORTANT: reply",
      ]) {
        assert.ok(text.includes(piece), piece);
      }
    }
    assert.ok(m.chatSystemText({ others: [], doc: { sections: [] } }).includes("Existing reference files: (none yet). "));
  }
  setLang("en");
});

test("the notes of a partial view: the first look offers more, the second only says what is partial", () => {
  const ask =
    ' If you need to see other sections or chapters to do what was asked, reply with ONLY {"needParts": ["<section id or chapter heading>", ...]} and they will be shown to you; otherwise answer normally.';
  const cases = [
    // [doc partial, refs partial, first look's ending, second look's ending]
    [false, false, "", ""],
    [true, false, PARTIAL_NOTE + ask, PARTIAL_NOTE],
    [false, true, REF_SEARCH_NOTE, " Only parts of the reference material are shown."],
    [true, true, PARTIAL_NOTE + ask + REF_SEARCH_NOTE, PARTIAL_NOTE + " Only parts of the reference material are shown."],
  ];
  for (const [doc, refs, first, second] of cases) {
    assert.equal(m.firstLookSystem("BASE", doc, refs), "BASE" + first);
    assert.equal(m.secondLookSystem("BASE", doc, refs), "BASE" + second);
  }
});

const LOG = [
  { role: "user", name: "Mo", text: "one" },
  { role: "notice", notice: true, plain: true, name: "Penmoor", text: "hint" },
  { role: "ai", name: "Ada", text: "two" },
  { role: "notice", notice: true, name: "Ada", text: "Ada looked in the knowledge base" },
  ...Array.from({ length: 8 }, (_, i) => ({ role: i % 2 ? "ai" : "user", name: i % 2 ? "Bea" : "Mo", text: "m" + i })),
];

test("the prompts: the recent chat without notices, the latest message, the earlier answers; the judgment's only with a chat", () => {
  assert.equal(m.recentChatLines(LOG, 8), ["Mo: m0", "Bea (AI): m1", "Mo: m2", "Bea (AI): m3", "Mo: m4", "Bea (AI): m5", "Mo: m6", "Bea (AI): m7"].join("\n"));
  assert.equal(m.recentChatLines(LOG.slice(0, 4), 8), "Mo: one\nAda (AI): two");
  assert.equal(m.recentChatLines(LOG, 6).split("\n")[0], "Mo: m2");
  const cases = [
    [{ view: "VIEW", refText: "", recent: "Mo: hi", person: "Mo", message: "hi", earlierBlock: "" }, "VIEW\n\nRECENT CHAT:\nMo: hi\n\nLatest from Mo: hi"],
    [
      { view: "VIEW", refText: "REFS", recent: "Mo: hi", person: "You", message: "hi", earlierBlock: "\n\nALREADY ANSWERED:\nAda: yes" },
      "VIEW\n\nREFS\n\nRECENT CHAT:\nMo: hi\n\nLatest from You: hi\n\nALREADY ANSWERED:\nAda: yes",
    ],
  ];
  for (const [o, want] of cases) assert.equal(m.chatPrompt(o), want);
  assert.equal(m.judgePrompt("VIEW", "", ""), "VIEW");
  assert.equal(m.judgePrompt("VIEW", "REFS", "Mo: hi"), "VIEW\n\nREFS\n\nRECENT CHAT:\nMo: hi");
});

test("a second look: asked only for what was partial, six parts at most; anything else is no request", () => {
  const ten = Array.from({ length: 10 }, (_, i) => "p" + i);
  const cases = [
    [{ needParts: ten }, true, false, { parts: ten.slice(0, 6), search: "" }],
    [{ needParts: ["a"], searchRefs: "tide" }, true, true, { parts: ["a"], search: "tide" }],
    [{ needParts: ["a"], searchRefs: "tide" }, false, true, { parts: [], search: "tide" }],
    [{ needParts: ["a"] }, false, true, null],
    [{ needParts: [] }, true, true, null],
    [{ searchRefs: "  " }, true, true, null],
    [["needParts"], true, true, null],
    ["needParts", true, true, null],
    [null, true, true, null],
  ];
  for (const [parsed, doc, refs, want] of cases) assert.deepEqual(m.secondLookRequest(parsed, doc, refs), want, JSON.stringify(parsed));
});

test("reading an answer: only a plain object counts; rewrites, files, own files and the judgment's action", () => {
  for (const v of [[1], "text", 3, null, true]) assert.equal(m.plainObject(v), null);
  assert.deepEqual(m.plainObject({ a: 1 }), { a: 1 });
  assert.deepEqual(m.answerRewrite({ editSectionId: "s", editText: "<p>x</p>" }), { sectionId: "s", html: "<p>x</p>" });
  for (const a of [{ editSectionId: "s", editText: null }, { editSectionId: null, editText: "x" }, { editSectionId: "s", editText: "" }]) assert.equal(m.answerRewrite(a), null);
  assert.deepEqual(m.answerSavedFile({ saveRefFile: { name: "n", content: "c" } }), { name: "n", content: "c" });
  for (const f of [null, "x", { name: "n" }, { name: "n", content: "  " }]) assert.equal(m.answerSavedFile({ saveRefFile: f }), null);
  assert.deepEqual(m.answerEdits({ edits: [{ find: "a" }, null, "x", [1]] }), [{ find: "a" }]);
  // only its own file, by exact name
  assert.equal(m.ownRefFile(DOC, "notes", "ada").id, "f2");
  for (const [name, who] of [["brief.pdf", "ada"], ["notes", "bea"], ["Notes", "ada"], [null, "ada"]]) assert.equal(m.ownRefFile(DOC, name, who), undefined);
  const actions = [
    [{ action: "comment", reason: " Nice. " }, { kind: "comment", text: "Nice." }],
    [{ action: "comment", reason: "" }, { kind: "none" }],
    [{ action: "ask", question: "Who?" }, { kind: "ask", text: "Who?" }],
    [{ action: "ask", reason: "Who?" }, { kind: "none" }],
    [{ action: "edit", sectionId: "intro", reason: "Tighten." }, { kind: "edit", sectionId: "intro", text: "Tighten." }],
    [{ action: "edit", sectionId: "intro" }, { kind: "edit", sectionId: "intro", text: "" }],
    [{ action: "edit", reason: "x" }, { kind: "none" }],
    [{ action: "none", reason: "x" }, { kind: "none" }],
  ];
  for (const [a, want] of actions) assert.deepEqual(m.judgeAction(a), want);
  assert.equal(m.hasAnyText({ sections: [{ text: "<p> </p>" }, { text: "" }] }), false);
  assert.equal(m.hasAnyText(DOC), true);
});

const JUDGE_SHAPE =
  '{"action": "none" | "comment" | "edit" | "ask", "sectionId": "<section id, only if action is edit>", "reason": "<only if action is comment or edit, one short sentence>", "question": "<only if action is ask, one short genuine question>", "newMemory": "<a short note to remember about this person, or null>", "saveRefFile": {"name": "<short filename>", "content": "<the text to save>"} or null, "removeRefFileName": "<exact name of one of your own files to remove, or null>"}';

test("the judgment call's system text, in both interface languages", () => {
  const task =
    "Look at the document below and decide, with real editorial judgment, whether there is something genuinely worth doing right now — one of: (a) a specific, concrete improvement to one section's text, (b) something worth a short remark (praise, a concern, an inconsistency between sections), or (c) a genuine clarifying question if something about their intent is actually ambiguous and you'd benefit from knowing before helping further (not a rhetorical or filler question). Most of the time, especially on a short or still-developing document, the right answer is to do nothing and stay quiet — do not manufacture feedback just to seem responsive. Only act if you would genuinely say this to a co-author sitting next to you. ";
  const memoryRule =
    "If you notice something durable and genuinely worth remembering about how this person writes or what they care about (a real recurring pattern, not a one-off) — something that would actually help you collaborate better with them on a FUTURE, DIFFERENT document — you may record ONE short note. Most of the time there is nothing worth recording yet; only add a note for something you're confident is a real pattern, not a guess from a single sentence. ";
  const files =
    "Separately, you may also save a reference file for this document — either something substantial you found via web search that's worth keeping around, or your own notes/outline/summary that would help writing later sections stay consistent. Existing reference files: brief.pdf, notes. Only save one when it would genuinely be useful to consult again — most of the time there is nothing worth saving. You may also remove one of YOUR OWN previously-saved reference files if it's no longer useful (you cannot remove files the person uploaded themselves). ";
  const others = (names, verb) =>
    "You are not the only collaborator here — " +
    names +
    verb +
    " also independently reading and possibly editing this document. Check the recent chat below for what they've said or done recently before deciding to act — avoid immediately redoing or second-guessing an edit one of them just made unless you genuinely disagree with it. ";
  const languages = { en: "English", zh: "Simplified Chinese (简体中文)" };
  for (const lang of LANGS) {
    setLang(lang);
    const cases = [
      [{ others: [], memory: "", partial: false }, "", "", ""],
      [{ others: ["Bea"], memory: "", partial: false }, others("Bea", " is"), "", ""],
      [{ others: ["Bea", "Cy"], memory: "MEMORY", partial: true }, others("Bea, Cy", " are"), "MEMORY\n\n", PARTIAL_NOTE],
    ];
    for (const [o, otherText, memory, partialNote] of cases) {
      const want =
        "P. You are a collaborative writing partner. The other author just paused after writing. " +
        otherText +
        task +
        memory +
        memoryRule +
        files +
        "Respond in strict JSON only, no markdown fences: " +
        JUDGE_SHAPE +
        ". " +
        'Write "reason" and "question" in ' +
        languages[lang] +
        " — that is the language the person has chosen for this app. " +
        "Section ids available:\n- intro: Intro (6 characters)\n- s2: Document (6 characters)" +
        partialNote;
      assert.equal(m.judgeSystemText({ persona: "P. ", doc: DOC, ...o }), want, lang + " " + JSON.stringify(o));
    }
  }
  setLang("en");
});

test("the chat's texts in both languages", () => {
  const cases = [
    [() => m.noReplyText(), "(no reply)", "（没有回复）"],
    [() => m.apiErrorText("Overloaded"), "API error: Overloaded", "API 出错：Overloaded"],
    [() => m.tangledText(), "Sorry, I got tangled up formatting that reply — could you ask again?", "抱歉，这条回复的格式没弄好 —— 能再问一次吗？"],
    [
      () => m.rewriteRefusedText(),
      "That section is long, so I didn’t replace it wholesale. Ask me for the specific changes instead.",
      "这一节太长，我没有整节替换。可以告诉我具体改哪几处。",
    ],
    [() => m.savedRefText("tides"), "Saved “tides” as a reference file for this document.", "把「tides」存成了这份文档的参考文件。"],
    [() => m.removedRefText("tides"), "Removed “tides” — no longer needed.", "删掉了「tides」—— 已经用不上了。"],
    [
      () => m.emptyChatText(),
      "No messages yet — write something and pause. The AI can see every section and may jump in on its own.",
      "还没有消息 —— 写点东西然后停一下。AI 能看到每一节，可能会自己插话。",
    ],
    [() => m.chatPlaceholder(true), "Ask the AI to change something…", "让 AI 帮你改点什么…"],
    [() => m.chatPlaceholder(false), "Enter an API key in Settings first…", "先在「设置」里填 API key…"],
  ];
  for (const [make, en, zh] of cases) {
    setLang("en");
    assert.equal(make(), en);
    setLang("zh");
    assert.equal(make(), zh);
  }
  setLang("en");
});
