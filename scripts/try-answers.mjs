// What `make try`'s stand-in AI service answers. Each request is recognised by
// what its prompt asks for (the table `TRY_REQUESTS`, first match wins) and
// answered in the shape that prompt asks for, with short made-up content that
// quotes what it was given, so that every feature of the program can be tried
// without a key: Write's chat (with an edit), its pause and rewrites; Read's
// notes, reactions, discussion, note checks, translation, guide, study notes,
// terms and map; Think's replies (with a note), map and debate; asking the
// knowledge base. A chat answer looks in the knowledge base first when the
// message names something in it (or the knowledge base itself), and asks for
// a web search when the message asks to search (with a web-search key set).
//
// `tryAnswer(record)` takes a request as tests/support/fake-ai.js records it
// ({ format, service, path, system, prompt, … }) and gives the fake's reply.

const CJK = /[\u3400-\u9fff]/;
const has = (text, phrase) => String(text ?? "").includes(phrase);
const squash = (s) => String(s ?? "").replace(/\s+/g, " ").trim();
const cut = (s, n) => {
  const t = squash(s);
  return t.length > n ? t.slice(0, n) + "…" : t;
};
const q = (s, n = 60) => "“" + cut(s, n) + "”";
const json = (value) => JSON.stringify(value);
/** The text of an HTML piece, tags dropped and the usual entities read. */
const plain = (html) =>
  squash(String(html ?? "").replace(/<[^>]*>/g, " ").replace(/&nbsp;/g, " ").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&amp;/g, "&"));

/** The words after `marker` up to the end of that line. */
function lineAfter(text, marker) {
  const s = String(text ?? "");
  const at = s.lastIndexOf(marker);
  if (at < 0) return "";
  const rest = s.slice(at + marker.length);
  const end = rest.indexOf("\n");
  return end < 0 ? rest : rest.slice(0, end);
}

/** The person's latest message in a chat prompt ("Latest from NAME: …"). */
function latestMessage(prompt) {
  const s = String(prompt ?? "");
  const at = s.lastIndexOf("\n\nLatest from ");
  if (at < 0) return "";
  let rest = s.slice(at + 14);
  rest = rest.slice(rest.indexOf(": ") + 2);
  for (const end of ["\n\nALREADY ANSWERED:", "\n\n---\n"]) if (rest.includes(end)) rest = rest.slice(0, rest.indexOf(end));
  return rest.trim();
}

/** The collaborator's shown name, from its preface. */
const nameIn = (system) => (/You are "([^"]+)" in this conversation/.exec(String(system ?? "")) || [])[1] || "AI";

/** Whether to answer in Chinese: the person's own words when there are some, else the language the prompt names. */
const inChinese = (r, words) => (words ? CJK.test(words) : has(r.system, "Simplified Chinese (简体中文)"));
const say = (zh, en, cn) => (zh ? cn : en);

/** Numbered paragraphs "[n] text" in a piece of a prompt: [{ n, text }]. */
function numbered(text) {
  const out = [];
  for (const m of String(text ?? "").matchAll(/^\[(\d+)\] (.+)$/gm)) out.push({ n: Number(m[1]), text: m[2] });
  return out;
}

/** The part of `text` between `from` (after it) and the first of `ends` after it. */
function between(text, from, ends = []) {
  const s = String(text ?? "");
  const at = from ? s.indexOf(from) : 0;
  if (at < 0) return "";
  let rest = s.slice(at + (from ? from.length : 0));
  for (const end of ends) {
    const i = rest.indexOf(end);
    if (i >= 0) rest = rest.slice(0, i);
  }
  return rest;
}

// ---- looking things up first ------------------------------------------------------

/** The titles the knowledge base's offer lists. */
const kbTitles = (system) => {
  const list = between(system, "Titles: ", [". If your answer"]).replace(/ … and \d+ more$/, "");
  return list ? list.split("; ").filter(Boolean) : [];
};

/** The title the message names (a word of four letters or more, or two Chinese characters), or null. */
function namedTitle(r) {
  const msg = latestMessage(r.prompt).toLowerCase();
  if (!msg) return null;
  for (const title of kbTitles(r.system)) {
    const words = title.toLowerCase().match(/[a-z]{4,}|[\u3400-\u9fff]{2}/g) || [];
    if (words.some((w) => msg.includes(w))) return title;
  }
  return null;
}
const wantsKb = (r) => !!latestMessage(r.prompt) && (namedTitle(r) !== null || /knowledge base|知识库/i.test(latestMessage(r.prompt)));
const SEARCH_WORDS = /\b(search|look (it |this |that )?up|online|on the web|google)\b|搜|网上|查一下/i;
const wantsSearch = (r) => has(r.system, "You are checking one note") || SEARCH_WORDS.test(latestMessage(r.prompt));

function kbLookup(r) {
  const msg = latestMessage(r.prompt);
  const words = [namedTitle(r), ...(msg.match(/[A-Za-z]{4,}|[\u3400-\u9fff]{2,4}/g) || []).slice(0, 4)].filter(Boolean);
  return json({ searchKB: words.join(", ") });
}

function searchAsked(r) {
  const quoteOf = lineAfter(r.prompt, 'THE NOTE, on "').replace(/" \(written by.*$/, "");
  return json({ search: cut(latestMessage(r.prompt) || quoteOf || "the article", 80) });
}

/** What a chat answer found before it answered: a knowledge-base passage, a search result. */
function foundBefore(r, zh) {
  const bits = [];
  const passage = /\[《([^》]+)》 ¶(\d+)\]\n([^\n]+)/.exec(String(r.prompt ?? ""));
  if (passage) bits.push(say(zh, `From “${passage[1]}” ¶${passage[2]}: ${q(passage[3])}.`, `知识库《${passage[1]}》第 ${passage[2]} 段：${q(passage[3])}。`));
  else if (has(r.prompt, "KNOWLEDGE BASE — passages found for")) bits.push(say(zh, "Nothing matched in the knowledge base.", "知识库里没找到相关的。"));
  const result = /^1\. (.+?) \((https?:\/\/[^)]+)\)/m.exec(String(r.prompt ?? ""));
  if (result) bits.push(say(zh, `The web search found ${q(result[1])}.`, `网上搜到：${q(result[1])}。`));
  return bits.length ? " " + bits.join(" ") : "";
}

/** A chat answer's text: the first answerer quotes the message; a later one adds a line of its own. */
function chatReply(r, tail = "") {
  const msg = latestMessage(r.prompt);
  const zh = inChinese(r, msg);
  const name = nameIn(r.system);
  if (has(r.prompt, "\n\nALREADY ANSWERED:")) {
    return say(zh, `To add: ${name}, a second stand-in voice, so you can see a round of several AIs.`, `补充：${name} 是第二个替身，好让你看看几个 AI 轮流回答的样子。`);
  }
  return (
    say(zh, `(${name}, a stand-in on this computer) You said ${q(msg)}.`, `（${name}，这台电脑上的替身）你说的是${q(msg)}。`) + tail + foundBefore(r, zh)
  );
}
const withOthers = (r, reply) => (has(r.system, 'include "others" in your JSON') ? { ...reply, others: true } : reply);

// ---- Write --------------------------------------------------------------------------

/** The sections a Write prompt shows: [{ id, title, html }]. */
function sectionsShown(prompt) {
  const out = [];
  const view = between(prompt, "", ["\n\nRECENT CHAT:", "\n\n---\n"]);
  for (const m of view.matchAll(/^## \[([^\]]+)\] ([^\n]*)\n([\s\S]*?)(?=\n\n## \[|\n\n[A-Z][A-Z ]+[:(]|(?![\s\S]))/gm)) {
    out.push({ id: m[1], title: m[2].replace(/ — excerpt.*$/, "").replace(/ \(.*\)$/, ""), html: m[3] });
  }
  return out;
}

/** A small change to a section's text: one word made to stand out, found in its text exactly. */
function wordEdit(sec) {
  const text = plain(sec.html);
  const latin = /[A-Za-z]{4,}/.exec(text);
  if (latin) return { find: latin[0], replace: latin[0].toUpperCase() };
  const cjk = /[\u3400-\u9fff]{2}/.exec(text);
  if (cjk) return { find: cjk[0], replace: "「" + cjk[0] + "」" };
  return null;
}

function writeChat(r) {
  const msg = latestMessage(r.prompt);
  const zh = inChinese(r, msg);
  const sections = sectionsShown(r.prompt).filter((s) => s.html !== "(empty)");
  const named = sections.find((s) => s.title && msg.toLowerCase().includes(s.title.toLowerCase())) || sections[0];
  const reply = { reply: "", edits: [], editSectionId: null, editText: null, newMemory: null, saveRefFile: null, removeRefFileName: null };
  if (named && /rewrite|重写/i.test(msg)) {
    reply.editSectionId = named.id;
    reply.editText = named.html + say(zh, "<p>A paragraph the stand-in wrote.</p>", "<p>替身写的一段。</p>");
    reply.reply = chatReply(r, say(zh, ` I rewrote “${named.title}”.`, ` 我重写了「${named.title}」。`));
  } else {
    const edit = named && !has(r.prompt, "\n\nALREADY ANSWERED:") ? wordEdit(named) : null;
    if (edit) reply.edits.push({ sectionId: named.id, ...edit, all: false });
    reply.reply = chatReply(r, edit ? say(zh, ` I changed ${q(edit.find)} to ${q(edit.replace)}.`, ` 我把${q(edit.find)}改成了${q(edit.replace)}。`) : "");
  }
  return json(withOthers(r, reply));
}

function writeJudgment(r) {
  const sec = sectionsShown(r.prompt).find((s) => s.html !== "(empty)" && plain(s.html));
  // a remark after a pause, but not again while the last one is still in the recent chat
  if (!sec || has(between(r.prompt, "\n\nRECENT CHAT:\n"), "stand-in remark") || has(between(r.prompt, "\n\nRECENT CHAT:\n"), "替身的一句话")) return json({ action: "none" });
  const zh = inChinese(r, plain(sec.html));
  return json({ action: "comment", reason: say(zh, `A stand-in remark on ${q(plain(sec.html), 40)}: this is where a real AI would say something.`, `替身的一句话：${q(plain(sec.html), 40)}——真的 AI 会在这里说点什么。`) });
}

function writeSmallEdits(r) {
  const id = (/\(id: ([^)]+)\)/.exec(lineAfter(r.prompt, "Now improve section ")) || [])[1];
  const sec = sectionsShown(r.prompt).find((s) => s.id === id);
  const edit = sec ? wordEdit(sec) : null;
  return json({ edits: edit ? [{ ...edit, all: false }] : [], summary: edit ? `Stand-in edit: ${q(edit.find)} → ${q(edit.replace)}.` : "" });
}

function writeRewrite(r) {
  const html = between(r.prompt, "\n\n---\nNow revise the HTML of section ", ["\n\nHint: "]).replace(/^[^\n]*\n/, "");
  const zh = CJK.test(plain(html));
  return html + say(zh, `<p>A paragraph the stand-in added after ${q(plain(html), 30)}.</p>`, `<p>替身在${q(plain(html), 30)}之后加的一段。</p>`);
}

function writeNegotiation(r) {
  const theirs = plain(between(r.prompt, "THEIR NEW VERSION:\n"));
  return json({ accept: true, reason: say(CJK.test(theirs), `Stand-in: ${q(theirs, 40)} reads fine — keeping yours.`, `替身：${q(theirs, 40)}挺好，就用你的。`) });
}

// ---- Read ---------------------------------------------------------------------------

const KINDS = ["key", "term", "issue", "doubt"];

function readNotes(r) {
  const sentences = between(r.prompt, "the reader never sees them):\n", ["\n\nAlready noted"]).split("\n").filter((l) => /^\(\d+\) /.test(l));
  const n = Number((/Annotate paragraph \[(\d+)\]/.exec(r.prompt) || [])[1]) || 1;
  if (!sentences.length) return json({ annotations: [] });
  const first = sentences[0].replace(/^\(\d+\) /, "");
  const zh = inChinese(r);
  return json({ annotations: [{ sentence: 0, quote: "", kind: KINDS[n % KINDS.length], note: say(zh, `Stand-in note on ${q(first, 40)}.`, `替身批注：${q(first, 40)}。`) }] });
}

function readReaction(r) {
  const n = (/The paragraph just reached is \[(\d+)\]/.exec(r.prompt) || [])[1];
  const para = numbered(r.prompt).find((p) => String(p.n) === n);
  const zh = inChinese(r);
  return json({ comment: say(zh, `Stand-in reaction to ¶${n}: ${q(para ? para.text : "", 50)} — noted.`, `替身读到第 ${n} 段：${q(para ? para.text : "", 50)}——记下了。`) });
}

function readDiscussion(r) {
  const shown = numbered(between(r.prompt, "", ["\n\nRECENT DISCUSSION:"]));
  const last = shown[shown.length - 1];
  const zh = inChinese(r, latestMessage(r.prompt));
  const tail = last ? say(zh, ` Paragraph [${last.n}] says ${q(last.text, 50)}.`, ` 第 ${last.n} 段说的是${q(last.text, 50)}。`) : "";
  return json(withOthers(r, { reply: chatReply(r, has(r.prompt, "\n\nALREADY ANSWERED:") ? "" : tail) }));
}

function readCheck(r) {
  const quote = lineAfter(r.prompt, 'THE NOTE, on "').replace(/" \(written by.*$/, "");
  const url = (/\((https?:\/\/[^)\s]+)\)/.exec(between(r.prompt, "\n\n---\nSearch results for ")) || [])[1];
  const zh = inChinese(r);
  return json({
    verdict: "unsure",
    text: say(zh, `Stand-in check of ${q(quote, 40)}: nothing was really checked — a made-up verdict.`, `替身核对${q(quote, 40)}：其实什么也没核对，这是编的结论。`),
    sources: url ? [url] : [],
  });
}

function readTranslation(r) {
  const zh = has(r.system, "into Simplified Chinese");
  const paragraphs = [];
  for (const block of String(r.prompt ?? "").split("\n\n")) {
    const m = /^PARAGRAPH (\d+):\n([\s\S]*)$/.exec(block);
    if (!m) continue;
    const t = m[2].split("\n").filter((l) => /^\(\d+\) /.test(l)).map((l) => say(zh, "(tr.) ", "（译）") + l.replace(/^\(\d+\) /, ""));
    paragraphs.push({ p: Number(m[1]), t });
  }
  return json({ paragraphs });
}

function readTerm(r) {
  const term = lineAfter(r.prompt, "TERM: ");
  const para = between(r.prompt, "THE PARAGRAPH IT IS FROM:\n", ["\n\nA NOTE ALREADY"]);
  return json({ zh: `（替身）${cut(term, 30)}`, note: `替身注释：这个词出自${q(para, 40)}。` });
}

function guideSort(r) {
  const paras = numbered(between(r.prompt, "PARAGRAPHS:\n"));
  const zh = inChinese(r);
  let long = 0;
  const out = paras.map(({ n, text }) => {
    const tier = text.length < 60 ? "skim" : ["close", "skim", "skip"][long++ % 3];
    return { n, tier, gist: text.length < 60 ? "" : say(zh, `About ${q(text, 30)}`, `讲${q(text, 20)}`) };
  });
  if (out.length && !out.some((p) => p.tier === "close")) out[out.length - 1].tier = "close";
  return json({ paras: out });
}

/** The target number of groups the plan or merge asks for. */
const groupTarget = (system) => Number((/into about (\d+) groups/.exec(system) || [])[1]) || 3;

/** `list` cut into at most `count` runs in order. */
function runs(list, count) {
  const size = Math.max(1, Math.ceil(list.length / Math.max(1, count)));
  const out = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

function guidePlan(r) {
  const zh = inChinese(r);
  const close = [];
  for (const m of between(r.prompt, "EVERY PARAGRAPH (number, tier, gist):\n", ["\n\nTHE "]).matchAll(/^\[(\d+)\] close — (.*)$/gm)) close.push({ n: Number(m[1]), gist: m[2] });
  const title = lineAfter(r.prompt, "TITLE: ");
  const groups = runs(close, groupTarget(r.system)).map((g) => ({
    paras: g.map((p) => p.n),
    question: say(zh, `What is the point of ¶${g[0].n}? (A question made up by the stand-in.)`, `第 ${g[0].n} 段的要点是什么？（替身编的问题）`),
  }));
  return json({
    overview: {
      facts: say(zh, `Made up by the stand-in: what ${q(title, 40)} is about.`, `替身编的：${q(title, 40)}讲了什么。`),
      issue: say(zh, "The question the text turns on (made up).", "全文围绕的问题（编的）。"),
      outcome: say(zh, "How it comes out (made up).", "结论如何（编的）。"),
    },
    groups,
  });
}

function guideMerge(r) {
  const old = [];
  for (const m of String(r.prompt ?? "").matchAll(/^\[([\d, ]+)\] (.*)$/gm)) old.push({ paras: m[1].split(", ").map(Number), question: m[2] });
  const groups = runs(old, groupTarget(r.system)).map((g) => ({ paras: g.flatMap((x) => x.paras), question: g[0].question }));
  return json({ groups });
}

function guideMark(r) {
  const answer = lineAfter(r.prompt, "THEIR ANSWER: ");
  const first = numbered(between(r.prompt, "THE PARAGRAPHS:\n", ["\n\nTHE QUESTION:"]))[0];
  const zh = inChinese(r);
  return json({
    verdict: answer.length >= 10 ? "got" : "close",
    feedback: say(zh, `Stand-in marking of ${q(answer, 40)}: ¶${first ? first.n : 1} is the place to look again.`, `替身点评${q(answer, 40)}：可以再看看第 ${first ? first.n : 1} 段。`),
  });
}

function studyNotes(r) {
  const zh = inChinese(r);
  const paras = numbered(between(r.prompt, "ARTICLE (paragraphs numbered):\n", ["\n\nANNOTATIONS:", "\n\nTHE READER ASKED:"]));
  const asked = between(r.prompt, "THE READER ASKED:\n").split("\n").filter((l) => l.startsWith("- "));
  const style = ["judgment", "paper", "article"].find((s) => has(r.system, "For " + { judgment: "a court judgment", paper: "an academic paper", article: "any other article" }[s]) && !has(r.system, "First decide")) || "article";
  const sections = [
    { heading: say(zh, "The main claim (made up by the stand-in)", "主要观点（替身编的）"), points: paras.slice(0, 2).map((p) => say(zh, `¶${p.n}: ${q(p.text, 60)}`, `第 ${p.n} 段：${q(p.text, 60)}`)) },
    { heading: say(zh, "How it unfolds", "论证怎么展开"), points: paras.slice(2, 5).map((p) => say(zh, `¶${p.n} goes on: ${q(p.text, 50)}`, `第 ${p.n} 段接着说：${q(p.text, 50)}`)) },
    { heading: say(zh, "Your questions and doubts", "你的疑问"), points: asked.length ? asked.map((l) => l.slice(2)) : [say(zh, "None asked yet.", "还没有问过。")] },
  ];
  return json({ style, sections });
}

function readMap(r) {
  const zh = inChinese(r);
  const paras = numbered(between(r.prompt, "ARTICLE (paragraphs numbered):\n"));
  const title = lineAfter(r.prompt, "TITLE: ");
  const label = (t) => cut(t, 24);
  const body = paras.filter((p) => squash(p.text) !== squash(title));
  const children = body.slice(0, 5).map((p) => ({
    label: label(p.text),
    detail: say(zh, `Stand-in: ¶${p.n} in a sentence.`, `替身：第 ${p.n} 段的一句话。`),
    para: p.n,
    children: [],
  }));
  if (children.length) children[0].children.push({ label: say(zh, `More on ¶${body[0].n}`, `第 ${body[0].n} 段细节`), detail: cut(body[0].text, 60), para: body[0].n, children: [] });
  return json({ label: label(title) || say(zh, "The article", "这篇文章"), detail: say(zh, "Drawn by the stand-in.", "替身画的。"), para: null, children });
}

// ---- Think --------------------------------------------------------------------------

function thinkMap(r) {
  const question = lineAfter(r.prompt, "QUESTION: ");
  const said = between(r.prompt, "CONVERSATION:\n", ["\n\nNOTES:"]).split("\n").filter(Boolean);
  const notes = between(r.prompt, "NOTES:\n").split("\n").filter((l) => l.startsWith("- "));
  const zh = CJK.test(question + said.join(""));
  const points = [...said.filter((l) => l.startsWith("PERSON: ")).map((l) => l.slice(8)), ...notes.map((l) => l.slice(2)), ...said.filter((l) => !l.startsWith("PERSON: ")).map((l) => l.replace(/^.*? \(AI\): /, ""))];
  const children = points.slice(0, 4).map((p) => ({ label: cut(p, 24), detail: say(zh, `Stand-in: you said ${q(p, 40)}.`, `替身：你说过${q(p, 40)}。`), children: [] }));
  if (!children.length) children.push({ label: cut(question, 24) || say(zh, "Your question", "你的问题"), detail: say(zh, "Nothing said yet.", "还什么都没说。"), children: [] });
  return json({ label: cut(question, 24) || say(zh, "Your question", "你的问题"), detail: say(zh, "Drawn by the stand-in.", "替身画的。"), children });
}

function thinkReply(r) {
  const msg = latestMessage(r.prompt);
  const zh = inChinese(r, msg);
  const first = !has(r.prompt, "\n\nALREADY ANSWERED:");
  const tail = first ? say(zh, " What would change your mind?", " 什么会让你改变想法？") : "";
  // a note for the shared notes, until three of the stand-in's are there
  const notes = between(r.prompt, "\n\nSHARED NOTES SO FAR", ["\n\nCONVERSATION SO FAR:"]);
  const noted = (notes.match(/Stand-in note: |替身笔记：/g) || []).length;
  return json(withOthers(r, { reply: chatReply(r, tail), note: first && msg && noted < 3 ? say(zh, `Stand-in note: ${q(msg, 60)}`, `替身笔记：${q(msg, 60)}`) : null }));
}

function debateTurn(r) {
  const side = has(r.system, "You are the FOR side") ? "for" : "against";
  const round = ["OPENING", "REBUTTAL", "CLOSING"].find((k) => has(r.system, " " + k + ": ")) || "OPENING";
  const motion = (/The motion: "([^"]*)"/.exec(r.system) || [])[1] || "";
  const zh = CJK.test(motion);
  // the person's own words: the lines of the talk before that are not an AI's
  const said = between(r.prompt, "WHAT THE PERSON HAS SAID SO FAR (and the conversation around it):\n", ["\n\nDEBATE SO FAR:"])
    .split("\n")
    .filter((l) => l && !l.includes(" (AI): "))
    .map((l) => l.replace(/^[^:]*: /, ""));
  const lead = said.length ? say(zh, ` You said ${q(said[said.length - 1], 50)}.`, ` 你说过${q(said[said.length - 1], 50)}。`) : "";
  const rounds = { OPENING: say(zh, "opening", "立论"), REBUTTAL: say(zh, "rebuttal", "反驳"), CLOSING: say(zh, "closing", "总结") };
  const sideName = say(zh, side, side === "for" ? "正方" : "反方");
  return json({
    reply: say(zh, `On ${q(motion, 60)}: a made-up ${rounds[round]} for the side ${sideName}, from the stand-in.`, `关于${q(motion, 60)}：替身编的${sideName}${rounds[round]}。`) + lead,
  });
}

function debateSummary(r) {
  const topic = lineAfter(r.prompt, "TOPIC: ");
  const zh = CJK.test(topic);
  const turns = between(r.prompt, "DEBATE SO FAR:\n").split("\n\n");
  const count = (side) => turns.filter((t) => t.startsWith(side + " (")).length;
  return json({
    reply: say(
      zh,
      `The crux (made up by the stand-in): whether ${q(topic, 60)} holds for you.\nFor: ${count("FOR")} turns argued it.\nAgainst: ${count("AGAINST")} turns argued the other way.\nAsk yourself: what would change your mind?`,
      `分歧所在（替身编的）：${q(topic, 60)}对你是否成立。\n正方：说了 ${count("FOR")} 轮。\n反方：说了 ${count("AGAINST")} 轮。\n问问自己：什么会让你改变想法？`,
    ),
  });
}

// ---- the knowledge base's answers ----------------------------------------------------

function kbTerms(r) {
  const question = lineAfter(r.prompt, "QUESTION: ");
  const words = question.toLowerCase().match(/[a-z]{4,}|[\u3400-\u9fff]{2}/g) || [];
  const likely = [];
  for (const m of between(r.prompt, "TITLES:\n").matchAll(/^\[(\d+)\] (.*)$/gm)) if (words.some((w) => m[2].toLowerCase().includes(w))) likely.push(Number(m[1]));
  return json({ terms: [...new Set(words)].slice(0, 8), likely });
}

function kbAnswer(r) {
  const question = lineAfter(r.prompt, "QUESTION: ");
  const zh = CJK.test(question);
  const excerpts = [...String(r.prompt ?? "").matchAll(/^\[(\d+)\] (.+?) — paragraph (\d+):\n(.+)$/gm)].slice(0, 2);
  if (!excerpts.length) return json({ answer: say(zh, "The excerpts do not answer this (stand-in).", "摘录里没有答案（替身）。") });
  const lines = excerpts.map((m) => say(zh, `${m[2]} says ${q(m[4], 60)} [${m[1]}]`, `《${m[2]}》说${q(m[4], 60)} [${m[1]}]`));
  return json({ answer: say(zh, "From your knowledge base (put together by the stand-in):\n", "从你的知识库里（替身拼的）：\n") + lines.join("\n") });
}

// ---- the table ----------------------------------------------------------------------

/** A phrase of the system text, or a test of the whole request. */
const asks = (phrase) => (typeof phrase === "function" ? phrase : (r) => has(r.system, phrase));

/**
 * Each request the program sends, recognised by what it asks for, and its
 * answer. The first row that matches answers; anything else gets a line of
 * plain text saying what it was asked.
 */
export const TRY_REQUESTS = [
  { name: "connection test", asks: asks("This is a connection test"), answer: () => "OK" },
  { name: "web search", asks: (r) => r.format === "tavily", answer: searchResults },
  { name: "account balance", asks: (r) => String(r.path ?? "").endsWith("/user/balance"), answer: () => ({ json: { is_available: true, balance_infos: [{ currency: "CNY", total_balance: "42.00", granted_balance: "0.00", topped_up_balance: "42.00" }] } }) },
  { name: "version file", asks: (r) => r.service === "site", answer: () => ({ json: {} }) },
  { name: "knowledge-base lookup first", asks: (r) => has(r.system, '{"searchKB"') && wantsKb(r), answer: kbLookup },
  { name: "web search first", asks: (r) => has(r.system, '{"search": "<') && wantsSearch(r), answer: searchAsked },
  { name: "Write: chat", asks: asks("You are a collaborative writing assistant chatting"), answer: writeChat },
  { name: "Write: the pause's judgment", asks: asks("The other author just paused after writing"), answer: writeJudgment },
  { name: "Write: small edits", asks: asks("as a few small edits rather than a rewrite"), answer: writeSmallEdits },
  { name: "Write: a section rewrite", asks: asks("Respond with ONLY the revised HTML for that section"), answer: writeRewrite },
  { name: "Write: the negotiation", asks: asks("The other author has now changed your version"), answer: writeNegotiation },
  { name: "Read: notes on a paragraph", asks: asks("You are annotating an article"), answer: readNotes },
  { name: "Read: a reaction", asks: asks('{"comment": "your reaction"}'), answer: readReaction },
  { name: "Read: the discussion", asks: asks("You are discussing an article with the person"), answer: readDiscussion },
  { name: "Read: checking a note", asks: asks("You are checking one note"), answer: readCheck },
  { name: "Read: translation", asks: asks("You are a precise translator inside a reading app"), answer: readTranslation },
  { name: "Read: a term", asks: asks("keep a glossary of English legal terms"), answer: readTerm },
  { name: "Read: the guide's sorting", asks: asks("Sort every numbered paragraph into one tier"), answer: guideSort },
  { name: "Read: the guide's plan", asks: asks("You plan how someone will read a long text"), answer: guidePlan },
  { name: "Read: the guide's merge", asks: asks("These are reading questions for a judgment"), answer: guideMerge },
  { name: "Read: marking an answer", asks: asks("Give quick, honest feedback, like a good tutor"), answer: guideMark },
  { name: "Read: study notes", asks: asks("You turn an article someone has just read into study notes"), answer: studyNotes },
  { name: "Read: the article's map", asks: asks("Draw a mind map of how an article is built"), answer: readMap },
  { name: "Think: the thinking map", asks: asks("Draw a mind map of where a person's thinking has got to"), answer: thinkMap },
  { name: "Think: a debate turn", asks: asks(" side in a structured debate"), answer: debateTurn },
  { name: "Think: the debate's summary", asks: asks("You moderated a debate"), answer: debateSummary },
  { name: "Think: a reply", asks: asks("open-ended brainstorming/reflection space"), answer: thinkReply },
  { name: "knowledge base: what to look for", asks: asks("list 6 to 14 short search terms"), answer: kbTerms },
  { name: "knowledge base: the answer", asks: asks("using ONLY the numbered excerpts from their knowledge base"), answer: kbAnswer },
];

function searchResults(r) {
  const query = squash((r.json && r.json.query) || "");
  return {
    results: [1, 2].map((i) => ({
      title: `Stand-in result ${i} for “${cut(query, 40)}”`,
      url: `https://example.org/stand-in/${i}`,
      content: `Made up by the stand-in on this computer: nothing here comes from the web (${cut(query, 60)}).`,
    })),
  };
}

/** The row that answers a request, or null. */
export function tryRequestKind(record) {
  return TRY_REQUESTS.find((row) => row.asks(record)) || null;
}

/** The stand-in's reply to a request, as tests/support/fake-ai.js takes it. */
export function tryAnswer(record) {
  const row = tryRequestKind(record);
  if (row) {
    const got = row.answer(record);
    return typeof got === "string" ? { text: got } : got;
  }
  const asked = squash(record.prompt);
  return { text: `(Stand-in AI on this computer.) You asked: ${cut(asked, 120) || "nothing"}` };
}
