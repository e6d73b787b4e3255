import { test } from "node:test";
import assert from "node:assert/strict";
import * as lang from "./lang.js";
const { L, tr, setLang, settleLanguage, relativeTime, colorForCollaborator, tagLabel, tagClass, personName, uid, isMacAgent, aiLanguageName } = lang;

function memoryStorage(init = {}, { throwOnRead = false, throwOnWrite = false } = {}) {
  const m = new Map(Object.entries(init));
  return {
    getItem(k) { if (throwOnRead) throw new Error("denied"); return m.has(k) ? m.get(k) : null; },
    setItem(k, v) { if (throwOnWrite) throw new Error("full"); m.set(k, String(v)); },
    map: m,
  };
}

test("start rule for the interface language", () => {
  const cases = [
    // [stored entries, system language, expected]
    [{}, "zh-TW", "zh"],
    [{}, "ZH-Hant", "zh"],
    [{}, "en-GB", "en"],
    [{}, "", "en"],
    [{ "pm:collaborators": "[]" }, "en-US", "zh"],
    [{ "pm:ui-lang": "en", "pm:collaborators": "[{}]" }, "zh-CN", "en"],
    [{ "pm:ui-lang": "fr" }, "en-US", "en"],
    [{ "pm:ui-lang": "ZH" }, "zh-CN", "zh"],
  ];
  for (const [init, sys, want] of cases) {
    const ls = memoryStorage(init);
    const root = { attrs: {}, setAttribute(k, v) { this.attrs[k] = v; } };
    assert.equal(settleLanguage({ localStorage: ls, systemLanguage: sys, rootElement: root }), want, JSON.stringify([init, sys]));
    assert.equal(ls.map.get("pm:ui-lang"), want, "the choice is stored at once");
    assert.equal(root.attrs.lang, want === "zh" ? "zh-CN" : "en");
  }
});

test("unreadable or unwritable local storage never stops the start", () => {
  assert.equal(settleLanguage({ localStorage: memoryStorage({}, { throwOnRead: true }), systemLanguage: "zh-CN", rootElement: null }), "zh");
  assert.equal(settleLanguage({ localStorage: memoryStorage({}, { throwOnWrite: true }), systemLanguage: "en", rootElement: null }), "en");
  assert.equal(settleLanguage({ localStorage: null, systemLanguage: "zh", rootElement: null }), "zh");
});

test("pickers follow the language at call time", () => {
  setLang("zh");
  assert.equal(L("Body", "正文"), "正文");
  assert.equal(tr(["Body", "正文"]), "正文");
  assert.equal(tr("Same"), "Same");
  assert.equal(tr(["a", "b", "c"]).length, 3);
  assert.equal(aiLanguageName(), "Simplified Chinese (简体中文)");
  assert.equal(tagLabel("debate-pro"), "正方");
  assert.equal(personName("   "), "我");
  setLang("en");
  assert.equal(tr(["Body", "正文"]), "Body");
  assert.equal(tagLabel("debate-pro"), "for");
  assert.equal(tagLabel("my own tag"), "my own tag");
  assert.equal(personName("  Ada "), "Ada");
  assert.equal(personName(undefined), "You");
  assert.equal(aiLanguageName(), "English");
  assert.equal(tagClass("held ground"), "tag-held-ground");
});

test("relativeTime rounds each unit from the one before", () => {
  const now = 1_700_000_000_000;
  const s = 1000, min = 60 * s, h = 60 * min;
  setLang("en");
  const cases = [
    [29 * s, "just now"],
    [30 * s, "1m ago"],
    [31 * s, "1m ago"],
    [-5 * min, "just now"],
    [59 * min + 40 * s, "1h ago"],
    [90 * min, "2h ago"],
    [23 * h + 29 * min, "23h ago"],
    [23 * h + 31 * min, "1d ago"],
    [155 * h, "6d ago"],
  ];
  for (const [ago, want] of cases) assert.equal(relativeTime(now - ago, now), want, `${ago}ms`);
  assert.equal(relativeTime(now - 156 * h, now), new Date(now - 156 * h).toLocaleDateString("en-US"));
  setLang("zh");
  assert.equal(relativeTime(now - 5 * min, now), "5 分钟前");
  assert.equal(relativeTime(now - 3 * h, now), "3 小时前");
  assert.equal(relativeTime(now - 2 * 24 * h, now), "2 天前");
  assert.equal(relativeTime(now, now), "刚刚");
  setLang("en");
});

test("colorForCollaborator", () => {
  const list = [{ id: "a" }, { id: "b" }, { id: "c" }, { id: "d" }, { id: "e" }, { id: "f", colorIdx: 6 }, { id: "g", colorIdx: -1 }];
  assert.equal(colorForCollaborator("e", list), "var(--collab-0)");
  assert.equal(colorForCollaborator("b", list), "var(--collab-1)");
  assert.equal(colorForCollaborator("f", list), "var(--collab-2)");
  assert.equal(colorForCollaborator("g", list), "var(--collab-3)");
  assert.equal(colorForCollaborator("zzz", list), "var(--collab-0)");
  assert.equal(colorForCollaborator("a", null), "var(--collab-0)");
});

test("uid and the Mac test", () => {
  for (let i = 0; i < 200; i++) assert.match(uid(), /^[0-9a-z]{1,7}$/);
  assert.equal(isMacAgent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"), true);
  assert.equal(isMacAgent("Mozilla/5.0 (iPad; CPU OS 17_0)"), true);
  assert.equal(isMacAgent("Mozilla/5.0 (X11; Linux x86_64)"), false);
});
