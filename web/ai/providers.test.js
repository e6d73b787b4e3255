import { test, describe, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { setLang } from "../foundation/lang.js";
import { accessKeys, collabKeyRef } from "../storage/keyrefs.js";
import { installPageGlobals, memoryStorage } from "../../tests/support/web-storage.js";
import {
  PROVIDERS,
  orderedProviderIds,
  defaultCollaborators,
  collabName,
  migrateCollaborators,
  loadCollaborators,
  activeCollaborators,
  isActive,
} from "./providers.js";

let page;
beforeEach(() => {
  page = installPageGlobals();
  setLang("en");
});
afterEach(() => {
  page.restore();
  setLang("en");
  accessKeys.clear();
});

const store = (list) => page.localStorage.setItem("pm:collaborators", typeof list === "string" ? list : JSON.stringify(list));

describe("the provider table", () => {
  test("thirteen services in their order; every address is HTTPS on an allow-listed host, without a trailing slash", () => {
    const allowed = JSON.parse(readFileSync(new URL("../../shell/context/service-hosts.json", import.meta.url))).hosts.map((h) => h.host);
    assert.deepEqual(Object.keys(PROVIDERS), ["anthropic", "openai", "google", "xai", "mistral", "openrouter", "deepseek", "qwen", "kimi", "zhipu", "doubao", "minimax", "siliconflow"]);
    for (const [id, p] of Object.entries(PROVIDERS)) {
      if (id === "anthropic") {
        assert.equal(p.format, "anthropic");
        assert.equal(p.baseUrl, undefined);
        continue;
      }
      assert.equal("format" in p, false, id);
      const u = new URL(p.baseUrl);
      assert.equal(u.protocol, "https:", id);
      assert.ok(allowed.includes(u.hostname), id);
      assert.doesNotMatch(p.baseUrl, /\/$/, id);
      for (const hint of [p.keyPlaceholder]) assert.ok(hint === "" || hint.endsWith("..."), id);
    }
  });

  test("picker order: the interface language's region first, table order within each", () => {
    setLang("zh");
    assert.deepEqual(orderedProviderIds(), ["deepseek", "qwen", "kimi", "zhipu", "doubao", "minimax", "siliconflow", "anthropic", "openai", "google", "xai", "mistral", "openrouter"]);
    setLang("en");
    assert.deepEqual(orderedProviderIds(), ["anthropic", "openai", "google", "xai", "mistral", "openrouter", "deepseek", "qwen", "kimi", "zhipu", "doubao", "minimax", "siliconflow"]);
  });
});

describe("names and activity", () => {
  test("shown names: the typed name trimmed, else the service's default in the interface language, else AI", () => {
    const cases = [
      [null, "en", "AI"],
      [{ providerId: "qwen", name: "   " }, "en", "Qwen"],
      [{ providerId: "qwen", name: "   " }, "zh", "千问"],
      [{ providerId: "doubao" }, "zh", "豆包"],
      [{ providerId: "openrouter", name: "" }, "en", "AI"],
      [{ providerId: "siliconflow" }, "zh", "AI"],
      [{ providerId: "deepseek", name: "  Ada " }, "en", "Ada"],
      [{ providerId: "gone", name: "" }, "en", "AI"],
      [{ providerId: "anthropic" }, "zh", "Claude"],
    ];
    for (const [c, lang, want] of cases) {
      setLang(lang);
      assert.equal(collabName(c), want, JSON.stringify(c));
    }
  });

  test("active means switched on and holding a key", () => {
    const list = [
      { id: "a", enabled: true, apiKey: "k" },
      { id: "b", enabled: true, apiKey: "" },
      { id: "c", enabled: false, apiKey: "k" },
      null,
    ];
    assert.deepEqual(activeCollaborators(list).map((c) => c.id), ["a"]);
    assert.equal(isActive(list[1]), false);
  });
});

describe("bringing stored lists up to date", () => {
  test("a fixed old name Claude is cleared, only when it is exactly that", () => {
    const out = migrateCollaborators([
      { id: "1", providerId: "deepseek", modelId: "deepseek-flash", name: "Claude" },
      { id: "2", providerId: "deepseek", modelId: "deepseek-flash", name: "Claude Jr" },
      { id: "3", providerId: "anthropic", modelId: "claude-opus-5", name: " Claude" },
    ]);
    assert.deepEqual(out.map((c) => c.name), ["", "Claude Jr", " Claude"]);
    assert.equal(collabName(out[0]), "DeepSeek");
  });

  test("a service that no longer exists: the default service and its first model, and the old key is dropped", () => {
    const input = [{ id: "x", providerId: "palm", modelId: "bison", apiKey: "palm-secret", name: "P", colorIdx: 2, extra: { a: 1 } }];
    setLang("zh");
    const [zh] = migrateCollaborators(input);
    assert.deepEqual(zh, { id: "x", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "", name: "P", colorIdx: 2, extra: { a: 1 } });
    setLang("en");
    const [en] = migrateCollaborators(input);
    assert.deepEqual([en.providerId, en.modelId, en.apiKey], ["anthropic", "claude-opus-5", ""]);
    assert.equal(input[0].apiKey, "palm-secret", "the input is not changed");
  });

  test("a renamed model gets its new id; other ids, even unknown ones, are kept", () => {
    const out = migrateCollaborators([
      { id: "1", providerId: "deepseek", modelId: "deepseek-v4-flash" },
      { id: "2", providerId: "openai", modelId: "my-own-finetune" },
    ]);
    assert.deepEqual(out.map((c) => c.modelId), ["deepseek-flash", "my-own-finetune"]);
  });
});

describe("loading the collaborator list", () => {
  test("nothing usable stored gives one default collaborator, not active, on the language's default service", () => {
    for (const stored of [null, "[]", "not json", '{"a":1}', "[null, 3]"]) {
      page.restore();
      page = installPageGlobals();
      if (stored !== null) store(stored);
      setLang("zh");
      assert.deepEqual(loadCollaborators(), [
        { id: "collab-1", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "", name: "", persona: "", enabled: true },
      ]);
      setLang("en");
      const [c] = loadCollaborators();
      assert.deepEqual([c.providerId, c.modelId, isActive(c)], ["anthropic", "claude-opus-5", false]);
    }
    assert.deepEqual(loadCollaborators(), defaultCollaborators());
  });

  test("unreadable local storage gives the default list and no error", () => {
    page.restore();
    page = installPageGlobals({ local: memoryStorage({ "pm:collaborators": "[]" }, { unreadable: true }) });
    assert.equal(loadCollaborators()[0].id, "collab-1");
  });

  test("references become the keys of this run; a reference with no key leaves the collaborator inactive", () => {
    accessKeys.set(collabKeyRef("a"), "sk-real-a");
    store([
      { id: "a", providerId: "openai", modelId: "gpt-6-sol", apiKey: collabKeyRef("a"), enabled: true, name: "" },
      { id: "b", providerId: "openai", modelId: "gpt-6-sol", apiKey: collabKeyRef("b"), enabled: true, name: "" },
      { id: "c", providerId: "openai", modelId: "gpt-6-sol", apiKey: "sk-in-the-clear", enabled: true, name: "", persona: "kind" },
    ]);
    const list = loadCollaborators();
    assert.deepEqual(list.map((c) => c.apiKey), ["sk-real-a", "", "sk-in-the-clear"]);
    assert.deepEqual(activeCollaborators(list).map((c) => c.id), ["a", "c"]);
    assert.equal(list[2].persona, "kind");
  });

  test("the brought-up-to-date list is not written back", () => {
    const text = JSON.stringify([{ id: "a", providerId: "deepseek", modelId: "deepseek-v4-flash", name: "Claude", apiKey: "k", enabled: true }]);
    store(text);
    assert.equal(loadCollaborators()[0].modelId, "deepseek-flash");
    assert.equal(page.localStorage.getItem("pm:collaborators"), text);
  });
});
