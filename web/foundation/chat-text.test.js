import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "./lang.js";
import {
  CUT_NOTE,
  chatBoxMaxHeight,
  draggedHeight,
  filterChatMessages,
  findMatches,
  kbWordsList,
  noCollaboratorMessage,
  noSearchResults,
  parseChatHeight,
  refLabel,
  searchCountText,
} from "./chat-text.js";

afterEach(() => setLang("en"));

test("hits are found left to right without overlap, ignoring case", () => {
  assert.deepEqual(findMatches("Cat, cat and CAT.", "cat"), [[0, 3], [5, 8], [13, 16]]);
  assert.deepEqual(findMatches("aaa", "aa"), [[0, 2]], "two identical characters in a run of three mark the first two");
  assert.deepEqual(findMatches("anything", "   "), []);
  assert.deepEqual(findMatches("nothing here", "zz"), []);
});

test("typed search text is matched literally, never as a pattern", () => {
  const cases = [
    ["I love c++ and C++", "c++", [[7, 10], [15, 18]]],
    ["call f(x) then (", "(", [[6, 7], [15, 16]]],
    ["a.b axb", "a.b", [[0, 3]]],
    ["path \\d and 123", "\\d", [[5, 7]]],
    ["[x] x", "[x]", [[0, 3]]],
    ["cost $5 ^up", "$5 ^", [[5, 9]]],
    ["a|b ab", "a|b", [[0, 3]]],
    ["50% of /work/", "/work/", [[7, 13]]],
  ];
  for (const [text, q, want] of cases) assert.deepEqual(findMatches(text, q), want, q);
});

test("the chat search keeps messages whose text or sender name contains the trimmed query", () => {
  const log = [
    { id: "1", role: "user", name: "You", text: "What does the court say?" },
    { id: "2", role: "ai", name: "DeepSeek", collabId: "a", text: "It says the contract holds." },
    { id: "3", role: "ai", name: "Kimi", collabId: "b", text: "Agreed, mostly." },
    { id: "4", role: "notice", notice: true, name: "Penmoor", text: "Only DeepSeek answered." },
  ];
  assert.deepEqual(filterChatMessages(log, "  deep ").map((m) => m.id), ["2", "4"]);
  assert.deepEqual(filterChatMessages(log, "COURT").map((m) => m.id), ["1"]);
  assert.deepEqual(filterChatMessages(log, "(").map((m) => m.id), []);
  assert.equal(filterChatMessages(log, " ").length, 4);
  assert.deepEqual(filterChatMessages(null, "x"), []);
});

test("search texts in both languages", () => {
  assert.equal(searchCountText(0, 12), "No matching messages");
  assert.equal(searchCountText(3, 12), "3 of 12 messages match");
  assert.equal(noSearchResults("  c++ "), "No messages contain “c++”.");
  setLang("zh");
  assert.equal(searchCountText(0, 12), "没有匹配的消息");
  assert.equal(searchCountText(3, 12), "匹配到 3 条（共 12 条）");
  assert.equal(noSearchResults(" 合同 "), "没有找到包含「合同」的消息。");
});

test("the setup message and the note under a cut answer", () => {
  assert.equal(
    noCollaboratorMessage(),
    "No AI is set up yet — open Settings (⚙ at the top right) and paste an API key. Your message is still in the box.",
  );
  assert.equal(CUT_NOTE(), "\n\n(The connection dropped here — this is as far as the answer got.)");
  setLang("zh");
  assert.equal(noCollaboratorMessage(), "还没有接上 AI —— 点右上角的 ⚙「设置」，填上一个 API key。你刚才的消息还在输入框里。");
  assert.equal(CUT_NOTE(), "\n\n（网络在这里断了，回答只收到这些。）");
});

test("chat-box height: the drag's bounds and the stored value", () => {
  // a 500 px chat panel in an 800 px window stops at 380 px
  const max = chatBoxMaxHeight(800, 500);
  assert.equal(max, 380);
  assert.equal(draggedHeight(80, 700, 50, max), 380);
  assert.equal(draggedHeight(80, 300, 900, max), 44);
  assert.equal(draggedHeight(80, 300, 259.6, max), 120);
  // a small panel still allows 120 px; without a panel the window decides
  assert.equal(chatBoxMaxHeight(800, 150), 120);
  assert.equal(chatBoxMaxHeight(600, NaN), 360);
  for (const [stored, want] of [["140", 140], ["0", null], ["-5", null], ["tall", null], [null, null], ["", null], ["96.5", 96.5]]) {
    assert.equal(parseChatHeight(stored), want, String(stored));
  }
});

test("knowledge-base notices: link labels and the words to mark", () => {
  const cases = [
    ["Contract law notes.pdf", "Contract law notes"],
    ["archive.tar.gz", "archive.tar"],
    ["version v1.2", "version v1.2"],
    ["report.markdown", "report.markdown"],
    ["合同法.docx", "合同法"],
    ["", ""],
  ];
  for (const [title, want] of cases) assert.equal(refLabel(title), want, title);
  assert.deepEqual(kbWordsList("consideration, 对价；offer\nacceptance、a ,, ;"), ["consideration", "对价", "offer", "acceptance"]);
  assert.deepEqual(kbWordsList("aa,bb,cc,dd,ee,ff,gg,hh,ii,jj"), ["aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh"]);
  assert.deepEqual(kbWordsList(undefined), []);
});
