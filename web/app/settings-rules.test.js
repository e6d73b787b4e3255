import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang, colorForCollaborator } from "../foundation/lang.js";
import { PROVIDERS } from "../ai/providers.js";
import {
  updateCollab,
  addCollab,
  removeCollab,
  moveCollab,
  shortProviderLabel,
  keyLinkText,
  namePlaceholder,
  modelIsListed,
  modelChoice,
  OTHER_MODEL,
  startsOpen,
  canTest,
  whoAnswers,
  parseMemory,
  newestFirst,
  forgetNote,
} from "./settings-rules.js";

afterEach(() => setLang("en"));

const collab = (id, over = {}) => ({ id, providerId: "anthropic", modelId: "claude-opus-5", apiKey: "k-" + id, name: "", persona: "", enabled: true, ...over });

test("changing a card: fields merge; a new provider brings its first model, or none when it lists none", () => {
  const list = [collab("a"), collab("b", { providerId: "deepseek", modelId: "deepseek-v4-pro" })];
  const named = updateCollab(list, "a", { name: "Ada", persona: "kind" });
  assert.deepEqual(named[0], { ...list[0], name: "Ada", persona: "kind" });
  assert.equal(named[1], list[1], "the others are the same records");
  assert.equal(list[0].name, "", "the input is left as it was");

  assert.equal(updateCollab(list, "b", { providerId: "qwen" })[1].modelId, "qwen3.8-max");
  const none = updateCollab(list, "b", { providerId: "openrouter" })[1];
  assert.equal(none.modelId, "");
  assert.equal(none.apiKey, "k-b", "the key stays with the card");
  assert.equal(modelIsListed(none), false);
  assert.equal(canTest(none), false, "no model: nothing to test");
  assert.equal(updateCollab(list, "b", { providerId: "deepseek" })[1].modelId, "deepseek-v4-pro", "the same provider keeps the model");
});

test("adding: a switched-on card at the end on the interface language's default service, with no key, so it starts open", () => {
  for (const [lang, providerId, modelId] of [
    ["en", "anthropic", "claude-opus-5"],
    ["zh", "deepseek", "deepseek-flash"],
  ]) {
    setLang(lang);
    const list = addCollab([collab("a")]);
    const added = list[1];
    assert.match(added.id, /^collab-[0-9a-z]{1,7}$/);
    assert.deepEqual({ ...added, id: "" }, { id: "", providerId, modelId, apiKey: "", name: "", persona: "", enabled: true });
    assert.equal(startsOpen(added), true);
  }
  assert.notEqual(addCollab([])[0].id, addCollab([])[0].id);
});

test("removing leaves at least one collaborator", () => {
  const two = [collab("a"), collab("b")];
  assert.deepEqual(removeCollab(two, "a").map((c) => c.id), ["b"]);
  const one = removeCollab(two, "a");
  assert.equal(removeCollab(one, "b"), one);
  assert.equal(removeCollab(two, "nobody").length, 2);
});

test("moving the third up keeps every colour and fixes each one's colour index; moves off the ends do nothing", () => {
  const list = [collab("a"), collab("b", { colorIdx: 3 }), collab("c")];
  const colours = Object.fromEntries(list.map((c) => [c.id, colorForCollaborator(c.id, list)]));
  const moved = moveCollab(list, "c", -1);
  assert.deepEqual(moved.map((c) => c.id), ["a", "c", "b"]);
  assert.deepEqual(moved.map((c) => c.colorIdx), [0, 2, 3], "a fixed index is kept, the others get their place before the move");
  for (const c of moved) assert.equal(colorForCollaborator(c.id, moved), colours[c.id], c.id);
  assert.equal(moveCollab(list, "a", -1), null);
  assert.equal(moveCollab(list, "c", 1), null);
  assert.equal(moveCollab(list, "nobody", 1), null);
});

test("a provider's short name on the card and its key link, in both languages", () => {
  const cases = [
    // id, English short, Chinese short, English link, Chinese link
    ["anthropic", "Anthropic", "Anthropic", "Get a key from Anthropic ↗", "去Anthropic申请 key ↗"],
    ["deepseek", "DeepSeek", "DeepSeek", "Get a key from DeepSeek ↗", "去DeepSeek申请 key ↗"],
    ["qwen", "Alibaba", "阿里", "Get a key from Alibaba ↗", "去阿里申请 key ↗"],
    ["doubao", "ByteDance", "字节", "Get a key from ByteDance ↗", "去字节申请 key ↗"],
    ["mistral", "Mistral", "Mistral", "Get a key from Mistral ↗", "去Mistral申请 key ↗"],
    // the two labels that explain themselves in brackets
    ["openrouter", "OpenRouter", "OpenRouter", "Get a key from OpenRouter (many models, one key) ↗", "去OpenRouter申请 key ↗"],
    ["siliconflow", "SiliconFlow", "硅基流动", "Get a key from SiliconFlow (many models, one key) ↗", "去硅基流动申请 key ↗"],
  ];
  for (const [id, enShort, zhShort, enLink, zhLink] of cases) {
    setLang("en");
    assert.deepEqual([shortProviderLabel(id), keyLinkText(id)], [enShort, enLink], id);
    setLang("zh");
    assert.deepEqual([shortProviderLabel(id), keyLinkText(id)], [zhShort, zhLink], id);
  }
  setLang("zh");
  for (const id of Object.keys(PROVIDERS)) assert.doesNotMatch(keyLinkText(id), /[（(]/, id);
});

test("the name field's hint names what a blank name shows", () => {
  setLang("en");
  assert.equal(namePlaceholder(collab("a", { name: "Ada" })), 'Name — blank uses "Claude"');
  setLang("zh");
  assert.equal(namePlaceholder(collab("a", { providerId: "qwen" })), "名字 —— 留空就叫「千问」");
  assert.equal(namePlaceholder(collab("a", { providerId: "openrouter" })), "名字 —— 留空就叫「AI」");
});

test("the model picker shows Other for a model its provider does not list", () => {
  assert.equal(modelChoice(collab("a")), "claude-opus-5");
  assert.equal(modelChoice(collab("a", { modelId: "claude-custom-preview" })), OTHER_MODEL);
  assert.equal(modelChoice(collab("a", { modelId: "" })), OTHER_MODEL);
  assert.equal(modelChoice(collab("a", { providerId: "doubao", modelId: "ep-123" })), OTHER_MODEL);
  assert.equal(modelChoice(collab("a", { providerId: "gone" })), OTHER_MODEL);
});

test("a card starts open without a key or a model, folded otherwise; testing needs both", () => {
  assert.equal(startsOpen(collab("a")), false);
  assert.equal(startsOpen(collab("a", { apiKey: "" })), true);
  assert.equal(startsOpen(collab("a", { providerId: "openrouter", modelId: "" })), true);
  assert.equal(canTest(collab("a")), true);
  assert.equal(canTest(collab("a", { modelId: "  " })), false);
  assert.equal(canTest(collab("a", { apiKey: "" })), false);
});

test("who answers: nobody, the one active AI, or the box with the quick answerer and its warning", () => {
  const a = collab("a", { name: "Ada" });
  const b = collab("b", { name: "Bo" });
  const c = collab("c", { name: "Cy" });
  const off = (x) => ({ ...x, enabled: false });
  const keyless = (x) => ({ ...x, apiKey: "" });

  assert.deepEqual(whoAnswers([off(a), keyless(b)], ""), { kind: "none" });
  assert.equal(whoAnswers([a, keyless(b)], "b").only, a);

  const cases = [
    // list, saved, shown, off
    [[a, b, c], "", "a", null],
    [[a, b, c], "c", "c", null],
    [[a, off(b), c], "b", "a", "b"], // the saved one switched off
    [[a, keyless(b), c], "b", "a", "b"], // or without a key
    [[a, b, c], "removed", "a", null], // an id no longer in the list warns of nothing
  ];
  for (const [list, saved, shown, warn] of cases) {
    const who = whoAnswers(list, saved);
    assert.equal(who.kind, "many");
    assert.equal(who.shown.id, shown, `saved ${saved}`);
    assert.equal(who.first.id, "a");
    assert.equal(who.off ? who.off.id : null, warn, `saved ${saved}`);
    assert.ok(who.active.every((x) => x.enabled && x.apiKey));
  }
});

test("the memory as the drawer reads it, lists it and forgets from it", () => {
  const stored = [
    { id: "m1", text: "Prefers short sentences", addedAt: 1 },
    { id: "m2", text: "Writes about law", addedAt: 2 },
    "not a note",
    { id: "m3", text: 42 },
    { text: "An older note without an id", addedAt: 3 },
  ];
  const notes = parseMemory(JSON.stringify(stored));
  assert.deepEqual(notes.map((n) => n.text), ["Prefers short sentences", "Writes about law", "An older note without an id"]);
  assert.deepEqual(newestFirst(notes).map((n) => n.addedAt), [3, 2, 1]);
  assert.deepEqual(notes.map((n) => n.addedAt), [1, 2, 3], "the stored order is untouched");
  assert.deepEqual(forgetNote(notes, notes[0]).map((n) => n.id), ["m2", undefined]);
  assert.deepEqual(forgetNote(notes, notes[2]).map((n) => n.id), ["m1", "m2"]);
  for (const bad of [null, "", "{", "{}", "7"]) assert.deepEqual(parseMemory(bad), [], String(bad));
});
