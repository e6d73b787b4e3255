// How the shared chat pieces draw, checked on the markup they produce.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { renderToStaticMarkup } from "react-dom/server";
import { e } from "./react.js";
import { setLang } from "./lang.js";
import { ChatMessage, chatNotice, highlightMatches, inboxSend } from "./chat.js";
import { DropMenu, menuEntries, menuLabel, menuStep } from "./menu.js";

const html = (el) => renderToStaticMarkup(el);
afterEach(() => setLang("en"));

test("highlightMatches returns pieces with marked hits, or the text unchanged", () => {
  const pieces = highlightMatches("one cat, two Cats, three CAT!", "cat");
  assert.equal(pieces.length, 7);
  assert.deepEqual(
    pieces.map((p) => (typeof p === "string" ? p : `[${p.key}:${p.props.children}]`)),
    ["one ", "[h0:cat]", ", two ", "[h1:Cat]", "s, three ", "[h2:CAT]", "!"],
  );
  assert.equal(pieces[1].props.className, "pm-hit");
  assert.equal(highlightMatches("no hit", "zz"), "no hit");
  assert.equal(highlightMatches("blank", "  "), "blank");
  assert.equal(highlightMatches("c++ rules", "c++").length, 2);
});

test("a message of each side carries its classes, tag chip, colour and marked body", () => {
  const collabs = [{ id: "a" }, { id: "b", colorIdx: 6 }];
  const ai = html(
    e(ChatMessage, {
      m: { id: "1", role: "ai", name: "Kimi", collabId: "b", time: "10:02", text: "I held\n  my ground", tag: "held ground", section: "Intro", spontaneous: true },
      collabs,
      query: "ground",
    }),
  );
  assert.match(ai, /^<div class="pm-msg theirs ai-spontaneous">/);
  assert.match(ai, /<span class="pm-msg-name ai" style="color:var\(--collab-2\)">Kimi<\/span>/);
  assert.match(ai, /<span class="pm-msg-tag tag-held-ground">held ground<\/span>/);
  assert.match(ai, /<span class="pm-msg-section-tag">Intro<\/span>/);
  assert.match(ai, /<div class="pm-msg-body">I held\n {2}my <mark class="pm-hit">ground<\/mark><\/div>/);

  const mine = html(e(ChatMessage, { m: { id: "2", role: "user", name: "You", time: "10:01", text: "<b>hi</b>" } }));
  assert.match(mine, /^<div class="pm-msg mine">/);
  assert.match(mine, /<span class="pm-msg-name">You<\/span>/);
  assert.match(mine, /&lt;b&gt;hi&lt;\/b&gt;/, "text is never read as markup");

  const app = html(e(ChatMessage, { m: { id: "3", role: "ai", name: "Penmoor", time: "10:03", text: "Set up", tag: "setup" } }));
  assert.match(app, /<span class="pm-msg-name">Penmoor<\/span>/, "the application's own name is not coloured");
  setLang("zh");
  assert.match(html(e(ChatMessage, { m: { id: "4", role: "ai", name: "A", time: "", text: "", tag: "debate-pro" } })), /tag-debate-pro">正方</);
});

test("notices: a quiet line, with or without the icon, or the passages a look-up read", () => {
  const quiet = html(chatNotice({ id: "n", role: "notice", notice: true, name: "Penmoor", text: "Only Kimi answered." }));
  assert.match(quiet, /^<div class="pm-notice"><svg/);
  const plain = html(chatNotice({ id: "n", role: "notice", notice: true, plain: true, name: "Penmoor", text: "Kimi has nothing to add." }));
  assert.equal(plain, '<div class="pm-notice"><span class="pm-notice-text">Kimi has nothing to add.</span></div>');

  const refs = ["Ruling.pdf", "Notes.md", "x.tar.gz", "v1.2", "Five.docx", "Six.txt"].map((title, i) => ({ kind: "file", id: "f" + i, para: i, title }));
  const m = { id: "k", role: "notice", notice: true, plain: true, name: "DeepSeek", text: "stored text in another language", kbRefs: refs, kbWords: "offer, 要约" };
  const looked = html(chatNotice(m));
  assert.match(looked, /<svg/, "the icon stays on a look-up notice");
  assert.equal((looked.match(/class="pm-notice-link"/g) || []).length, 5);
  const text = looked.replace(/<svg[\s\S]*?<\/svg>/, "").replace(/<[^>]+>/g, "");
  assert.equal(text, "DeepSeek looked in the knowledge base: 《Ruling》, 《Notes》, 《x.tar》, 《v1.2》, 《Five》 and more");
  assert.match(looked, /title="Open the passage it read"/);
  setLang("zh");
  const zh = html(chatNotice({ ...m, kbRefs: refs.slice(0, 2) })).replace(/<svg[\s\S]*?<\/svg>/, "").replace(/<[^>]+>/g, "");
  assert.equal(zh, "DeepSeek 查了知识库：《Ruling》、《Notes》");
});

test("the send button inside a box: tooltip, name, disabled while busy, spinner", () => {
  const idle = html(inboxSend(e("textarea", { className: "pm-chat-input" }), { onSend() {} }));
  assert.match(idle, /^<div class="pm-inbox"><textarea class="pm-chat-input"><\/textarea><button type="button" class="pm-send-btn pm-send-in" title="Send \(Enter\)" aria-label="Send">/);
  assert.doesNotMatch(idle, /disabled/);
  const busy = html(inboxSend(e("input"), { busy: true, oneLine: true, title: "Ask" }));
  assert.match(busy, /class="pm-inbox one-line"/);
  assert.match(busy, /title="Ask" aria-label="Ask" aria-busy="true" disabled=""/);
  assert.match(busy, /class="pm-send-spin"/);
  setLang("zh");
  assert.match(html(inboxSend(e("input"), { disabled: true })), /title="发送（回车）" aria-label="发送" disabled=""/);
});

test("the menu button: a trailing ▾ becomes the chevron, empty entries are skipped", () => {
  assert.deepEqual(menuLabel("Export  ▾"), ["Export", true]);
  assert.deepEqual(menuLabel("Export"), ["Export", false]);
  assert.deepEqual(menuEntries(["-", null, "", { note: "n" }, undefined, { label: "A" }, false]), ["-", { note: "n" }, { label: "A" }]);
  const closed = html(e(DropMenu, { label: "More ▾", title: "More actions", items: [{ label: "A" }], buttonClass: "x" }));
  assert.match(closed, /<button type="button" class="pm-icon-btn pm-tip x" data-tip="More actions" aria-label="More actions" aria-haspopup="menu" aria-expanded="false">More<svg/);
  assert.doesNotMatch(closed, /pm-menu"/);
  // the page draws its hover text (data-tip), not the engine: no title
  assert.doesNotMatch(closed, /title=/);
});

test("the menu's keys: Down and Up step round, from none Down starts at the first and Up at the last, Home and End go to the ends", () => {
  const cases = [
    // [key, from, count, to]
    ["ArrowDown", -1, 3, 0],
    ["ArrowDown", 0, 3, 1],
    ["ArrowDown", 2, 3, 0],
    ["ArrowUp", -1, 3, 2],
    ["ArrowUp", 0, 3, 2],
    ["ArrowUp", 2, 3, 1],
    ["Home", 1, 3, 0],
    ["End", -1, 3, 2],
    ["Enter", 1, 3, null],
    ["ArrowDown", -1, 0, null],
  ];
  for (const [key, at, count, to] of cases) assert.equal(menuStep(key, at, count), to, `${key} from ${at} of ${count}`);
});
