import { test, describe, before, after, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { startFakeAi, gate } from "../../tests/support/fake-ai.js";
import { resetUsageBook, loadUsage, monthKey } from "../ai/usage.js";
import {
  parseKeyDump,
  keyTokens,
  providerFromLabel,
  providerFromKeyShape,
  maskKey,
  testFailureText,
  testCollaborator,
  testKeys,
  importerRows,
  importItems,
  importKeys,
  guideCollaborator,
  PROVIDER_KEY_URLS,
} from "./keys.js";
import { PROVIDERS } from "../ai/providers.js";

// Keys of the services' own forms (made up).
const K = {
  ant: "sk-ant-api03-AbCdEf0123456789xyzQ",
  proj: "sk-proj-abc123DEF456ghi789jkl0",
  or: "sk-or-v1-0a1b2c3d4e5f60718293a4b5",
  google: "AIzaSyA1234567890abcdefghijklmnopqrstu",
  xai: "xai-AbCdEfGhIjKlMnOpQrStUvWx",
  tvly: "tvly-dev-AbCdEfGhIjKlMnOpQrSt",
  ds: "sk-0123456789abcdef0123456789abcdef",
  ds2: "sk-fedcba9876543210fedcba9876543210",
  moon: "sk-moon1234567890abcdefghijkl",
  dash: "sk-dash1234567890abcdefghij",
  ark: "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d",
  zhipu: "0f1e2d3c4b5a69788796a5b4c3d2e1f0.AbCdEfGhIjKlMnOp",
  sf: "sk-silicon0123456789abcdefgh",
};

describe("finding keys in a pasted text", () => {
  const dumps = {
    "a .env file": [
      [
        "# my keys",
        `ANTHROPIC_API_KEY=${K.ant}`,
        `OPENAI_API_KEY="${K.proj}"`,
        `OPENAI_BASE_URL=https://api.openai.com/v1`,
        `DEEPSEEK_API_KEY=${K.ds}`,
        `ZHIPUAI_API_KEY=${K.zhipu}`,
        `GEMINI_API_KEY=${K.google}`,
        `TAVILY_API_KEY=${K.tvly}`,
        `MOONSHOT_API_KEY=${K.moon}\r`,
        `DASHSCOPE_API_KEY=${K.dash}`,
        `ARK_API_KEY=${K.ark}`,
        `ANTHROPIC_MODEL=claude-3-5-sonnet-20241022`,
      ].join("\n"),
      [
        [K.ant, "anthropic"],
        [K.proj, "openai"],
        [K.ds, "deepseek"],
        [K.zhipu, ""], // "zhipu" runs on into "ai": no name stands alone
        [K.google, "google"],
        [K.tvly, "tavily"],
        [K.moon, "kimi"],
        [K.dash, "qwen"],
        [K.ark, "doubao"],
      ],
    ],
    "names in English, beside the key or on the line before": [
      [
        `DeepSeek: ${K.ds}`,
        "Kimi (Moonshot)",
        K.moon,
        "",
        "Doubao",
        "",
        K.ark,
        `GLM4 key - ${K.zhipu}`,
        `my gemini key: ${K.ant}`,
        `the grok key, not kimi: ${K.ds2}`,
      ].join("\n"),
      [
        [K.ds, "deepseek"],
        [K.moon, "kimi"],
        [K.ark, ""], // a blank line forgets the name
        [K.zhipu, "zhipu"],
        [K.ant, "anthropic"], // the key's shape beats the name beside it
        [K.ds2, "xai"], // equally long names: the first in table order
      ],
    ],
    "names in Chinese": [
      [`深度求索：${K.ds}`, `通义千问 ${K.dash}`, "月之暗面的", K.moon, `火山方舟：${K.ark}`, `智谱 ${K.zhipu}`, `硅基流动 → ${K.sf}`, `谷歌 ${K.google}`].join("\n"),
      [
        [K.ds, "deepseek"],
        [K.dash, "qwen"],
        [K.moon, "kimi"],
        [K.ark, "doubao"],
        [K.zhipu, "zhipu"],
        [K.sf, "siliconflow"],
        [K.google, "google"],
      ],
    ],
    "keys alone, each once": [
      [K.ant, K.or, K.proj, K.google, K.xai, K.tvly, K.ds, `  ${K.ant}  `, `${K.ds}.`].join("\n"),
      [
        [K.ant, "anthropic"],
        [K.or, "openrouter"],
        [K.proj, "openai"],
        [K.google, "google"],
        [K.xai, "xai"],
        [K.tvly, "tavily"],
        [K.ds, ""], // the shared secret-key prefix says nothing
      ],
    ],
    "keys with model ids beside them": [
      [
        `claude-opus-5 ${K.ds}`,
        `deepseek-v4-pro: ${K.ds2}`,
        `gemini-3.1-pro-preview = ${K.google}`,
        `Qwen2.5-72B-Instruct ${K.dash}`,
        `ARK_MODEL=doubao-seed-1-6-250615`,
        `ep-20250101123456-abcde ${K.ark}`,
      ].join("\n"),
      [
        [K.ds, "anthropic"],
        [K.ds2, "deepseek"],
        [K.google, "google"],
        [K.dash, "qwen"],
        [K.ark, "doubao"], // the model line names Doubao for the line after it
      ],
    ],
    "noise": [
      [
        "Remember: the market opens at nine.",
        "ANTHROPIC_API_KEY_FOR_PRODUCTION_USE",
        "internationalisation-and-localisation",
        "tracking number 1234567 is short",
        "https://example.com/a/b",
        "",
        "   ",
      ].join("\n"),
      [],
    ],
  };
  for (const [name, [text, want]] of Object.entries(dumps)) {
    test(name, () => {
      assert.deepEqual(
        parseKeyDump(text).map((f) => [f.key, f.providerId]),
        want,
      );
    });
  }

  test("a name on its own line reaches only the very next line", () => {
    assert.deepEqual(parseKeyDump(`deepseek\n${K.ds}\n${K.ds2}`).map((f) => f.providerId), ["deepseek", ""]);
    assert.deepEqual(parseKeyDump(`deepseek\n# a comment\n${K.ds}`).map((f) => f.providerId), [""], "a line naming nobody replaces the name");
    assert.deepEqual(parseKeyDump(`deepseek\r\n${K.ds}\r\n`).map((f) => f.providerId), ["deepseek"]);
  });

  test("candidates in a line", () => {
    const cases = [
      ["key=abcdefghij0123456789...", ["abcdefghij0123456789"]],
      ["short 0123456789abcdef-", []], // 16 left after the dash goes
      ["MY_DEEPSEEK_API_KEY=x", []],
      ["ABCDEFGH0123456789XYZ", ["ABCDEFGH0123456789XYZ"]], // capitals without "_" may be a key
      ["sk-abcdefghijklmnopqrst", ["sk-abcdefghijklmnopqrst"]],
      ["xai-abcdefghijklmnopqrst tvly-abcdefghijklmnopqrst", ["xai-abcdefghijklmnopqrst", "tvly-abcdefghijklmnopqrst"]],
      ["AIzaabcdefghijklmnopqrst", ["AIzaabcdefghijklmnopqrst"]],
      ["aiZAabcdefghijklmnopqrst", []], // the prefix is case exact
    ];
    for (const [line, want] of cases) assert.deepEqual(keyTokens(line), want, line);
  });

  test("names beside a key", () => {
    const cases = [
      ["market", ""],
      ["ark-key", "doubao"],
      ["my glm4 key", "zhipu"],
      ["gpt", "openai"],
      ["ChatGPT", "openai"], // the longer name, the same provider
      ["kimi or moonshot", "kimi"],
      ["grok kimi", "xai"],
      ["silicon valley", "siliconflow"],
      ["阿里云百炼", "qwen"],
      ["克劳德", "anthropic"],
      ["nothing here", ""],
    ];
    for (const [text, want] of cases) assert.equal(providerFromLabel(text), want, text);
  });

  test("whose a key is by its shape", () => {
    const cases = [
      ["SK-ANT-abc", "anthropic"],
      ["sk-or-v1-abc", "openrouter"],
      ["sk-proj-abc", "openai"],
      ["AIza" + "x".repeat(30), "google"],
      ["AIza" + "x".repeat(29), ""],
      ["AIza" + "x".repeat(30) + ".", ""],
      ["XAI-abc", "xai"],
      ["tvly-abc", "tavily"],
      ["sk-abc", ""],
      ["abc", ""],
    ];
    for (const [key, want] of cases) assert.equal(providerFromKeyShape(key), want, key);
  });
});

describe("the connection test's failure texts", () => {
  test("a hint for the patterns, the message's start in brackets; else the message's start", () => {
    setLang("en");
    const long = "x".repeat(300);
    assert.equal(testFailureText("DeepSeek 401: Authentication Fails " + long), "The key isn’t accepted — copy it again, whole. (" + ("DeepSeek 401: Authentication Fails " + long).slice(0, 120) + ")");
    assert.match(testFailureText("DeepSeek 402: Insufficient Balance"), /^The key works, but the account has no credit left\. \(/);
    assert.match(testFailureText("Could not reach DeepSeek: Failed to fetch"), /^Couldn’t reach it/);
    assert.match(testFailureText("Anthropic: request timed out"), /^Couldn’t reach it/);
    assert.equal(testFailureText("Kimi 404: " + long), ("Kimi 404: " + long).slice(0, 200));
    // the English time-limit message names no pattern; the Chinese one does
    assert.match(testFailureText("the AI hasn’t answered for over 3 minutes — try again, or ask for something smaller."), /^the AI hasn’t/);
    setLang("zh");
    assert.match(testFailureText("AI 超过 3 分钟没有回应"), /^连不上 —— 看看网络或者翻墙工具开没开。 \(AI 超过/);
    setLang("en");
  });

  test("a key that the service's message repeats is shown masked, and it does not pick the hint", () => {
    const key = "sk-402abc0123456789deadbeef";
    const text = testFailureText(`OpenAI 404: model not found for ${key}`, key);
    assert.ok(!text.includes(key));
    assert.ok(text.includes(maskKey(key)));
    assert.doesNotMatch(text, /credit/, "the 402 inside the key is not the service's status");
  });
});

describe("tests against the AI services", () => {
  let ai;
  let page;
  const nodeFetch = globalThis.fetch;
  const store = new Map();
  before(async () => {
    ai = await startFakeAi();
  });
  after(async () => {
    await ai.close();
  });
  beforeEach(() => {
    page = installPageGlobals();
    store.clear();
    resetUsageBook({
      store: {
        async get(k) {
          return store.has(k) ? { key: k, value: store.get(k) } : null;
        },
        async set(k, v) {
          store.set(k, v);
        },
        async delete(k) {
          store.delete(k);
        },
      },
    });
    ai.reset();
    globalThis.fetch = ai.fetch;
    setLang("en");
  });
  afterEach(() => {
    globalThis.fetch = nodeFetch;
    page.restore();
  });

  const ds = { id: "c-ds", providerId: "deepseek", modelId: "deepseek-flash", apiKey: K.ds, name: "", persona: "", enabled: true };

  test("a card's test: one tiny call, booked under the collaborator as a connection test", async () => {
    ai.reply("OK");
    assert.deepEqual(await testCollaborator(ds), { ok: true });
    const [req] = ai.requests;
    assert.equal(req.system, "This is a connection test. Reply with just the word OK.");
    assert.equal(req.prompt, "OK?");
    assert.equal(req.headers.authorization, "Bearer " + K.ds);
    const book = await loadUsage();
    assert.equal(book.months[monthKey()]["c-ds"].feats.test.calls, 1);

    ai.reply({ text: "  " });
    assert.deepEqual(await testCollaborator(ds), { ok: false, error: "It answered with nothing — check the model name." });

    ai.replyFor("deepseek", { status: 401, error: "Authentication Fails, your api key is invalid" });
    const failed = await testCollaborator(ds);
    assert.equal(failed.ok, false);
    assert.match(failed.error, /^The key isn’t accepted — copy it again, whole\. \(DeepSeek 401: Authentication Fails/);

    const none = await testCollaborator({ ...ds, modelId: "" });
    assert.deepEqual(none, { ok: false, error: "No model chosen for DeepSeek — pick or type one in Settings." });
  });

  test("the importer's tests: at most three at a time, each result as it comes, booked under no key", async () => {
    const gates = [gate(), gate(), gate(), gate(), gate()];
    const keys = [K.ds, K.ds2, K.moon, K.dash, K.sf];
    const models = ["m0", "m1", "m2", "m3", "m4"];
    for (let i = 0; i < 5; i++) ai.replyFor({ model: models[i] }, { steps: [{ wait: gates[i] }, "OK"] });
    const jobs = keys.map((key, i) => ({ key, providerId: "deepseek", modelId: models[i] }));
    const results = [];
    const done = testKeys(jobs, { onResult: (job, r) => results.push([job.modelId, r.ok]) });

    await ai.waitForRequests(3);
    await new Promise((ok) => setTimeout(ok, 50));
    assert.deepEqual(ai.requests.map((r) => r.model).sort(), ["m0", "m1", "m2"], "three at once, the first three rows");
    gates[1].open();
    await ai.waitForRequests(4);
    assert.deepEqual(results, [["m1", true]], "shown as soon as it arrives");
    assert.equal(ai.requests[3].model, "m3", "the freed worker takes the next row");
    await new Promise((ok) => setTimeout(ok, 50));
    assert.equal(ai.requests.length, 4);
    for (const g of gates) g.open();
    await done;
    assert.deepEqual(results.map((r) => r[0]).sort(), models);

    await new Promise((ok) => setTimeout(ok, 20));
    const book = await loadUsage();
    const month = book.months[monthKey()];
    assert.equal(Object.keys(month).length, 5, "each key's test under an id of its own");
    for (const [id, entry] of Object.entries(month)) {
      assert.match(id, /^key-test-\w+$/);
      assert.equal(entry.feats.test.calls, 1);
    }
    const everything = JSON.stringify(book);
    for (const key of keys) {
      assert.ok(!everything.includes(key), "no key in the usage book");
      assert.ok(!everything.includes(key.slice(3, 12)), "nor a piece of one");
    }
  });

  test("a test whose row changed meanwhile is not started, and its late result is dropped", async () => {
    const g = gate();
    ai.replyFor({ model: "slow" }, { steps: [{ wait: g }, "OK"] });
    const stale = new Set();
    const results = [];
    const jobs = [
      { key: K.ds, providerId: "deepseek", modelId: "slow" },
      { key: K.ds2, providerId: "deepseek", modelId: "never" },
    ];
    stale.add(K.ds2);
    const done = testKeys(jobs, { current: (job) => !stale.has(job.key), onResult: (job) => results.push(job.key) });
    await ai.waitForRequests(1);
    stale.add(K.ds); // the person picked another provider while it ran
    g.open();
    await done;
    assert.deepEqual(results, []);
    assert.deepEqual(ai.requests.map((r) => r.model), ["slow"]);
  });
});

describe("the importer's rows", () => {
  const found = (pairs) => pairs.map(([key, providerId]) => ({ key, providerId }));
  const collaborators = [{ id: "c1", providerId: "deepseek", modelId: "deepseek-flash", apiKey: K.ds, enabled: true }];

  test("each row's provider, model, tick and status", () => {
    setLang("en");
    const rows = importerRows({
      found: found([
        [K.ds, "deepseek"],
        [K.ds2, "deepseek"],
        [K.moon, ""],
        [K.tvly, "tavily"],
        [K.or, "openrouter"],
        [K.ant, "anthropic"],
      ]),
      choices: { [K.ant]: { ticked: false } },
      collaborators,
      searchKey: "",
    });
    const view = rows.map((r) => [r.mask, r.providerId, r.modelId, r.already, r.tickable, r.ticked, r.testable, r.status && r.status.kind]);
    assert.deepEqual(view, [
      ["sk-012…cdef", "deepseek", "deepseek-flash", true, false, false, true, "already"],
      ["sk-fed…3210", "deepseek", "deepseek-flash", false, true, true, true, null],
      ["sk-moo…ijkl", "", "", false, false, false, false, "unknown"],
      ["tvly-d…QrSt", "tavily", "", false, true, true, false, "search"],
      ["sk-or-…a4b5", "openrouter", "", false, true, true, false, "no-model"],
      [maskKey(K.ant), "anthropic", "claude-opus-5", false, true, false, true, null],
    ]);
    assert.equal(rows[0].status.text, "Already in your list — won’t be added twice.");
    assert.equal(rows[3].status.text, "Goes in “Web search”.");
    const replacing = importerRows({ found: found([[K.tvly, "tavily"]]), searchKey: "tvly-other-key-0000000000" });
    assert.equal(replacing[0].status.text, "Goes in “Web search” — replaces the key there now.");
    const same = importerRows({ found: found([[K.tvly, "tavily"]]), searchKey: K.tvly, choices: { [K.tvly]: { ticked: true } } });
    assert.equal(same[0].already, true);
    assert.equal(same[0].ticked, false, "never ticked when already there, whatever was chosen");
  });

  test("a failed test unticks the row until the person ticks it again; a test shows over the missing model", () => {
    const base = { found: found([[K.ds2, "deepseek"]]), collaborators };
    const failed = { [K.ds2]: { ok: false, error: "nope" } };
    assert.equal(importerRows({ ...base, tests: failed })[0].ticked, false);
    assert.equal(importerRows({ ...base, tests: failed })[0].status.text, "✗ nope");
    assert.equal(importerRows({ ...base, tests: failed, choices: { [K.ds2]: { ticked: true } } })[0].ticked, true);
    assert.equal(importerRows({ ...base, tests: { [K.ds2]: "testing" } })[0].status.text, "Testing…");
    const typed = importerRows({ ...base, choices: { [K.ds2]: { providerId: "openrouter", modelId: " anthropic/claude-sonnet-5 " } } })[0];
    assert.deepEqual([typed.providerId, typed.modelChosen, typed.testable], ["openrouter", true, true]);
    assert.deepEqual(importItems([typed]), [{ key: K.ds2, providerId: "openrouter", modelId: "anthropic/claude-sonnet-5", modelChosen: true, ok: false }]);
  });
});

describe("saving the ticked keys", () => {
  const blankDefault = () => [{ id: "collab-1", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "", name: "", persona: "", enabled: true }];
  const item = (key, providerId, over = {}) => ({ key, providerId, modelId: PROVIDERS[providerId]?.models[0]?.id ?? "", modelChosen: false, ok: false, ...over });

  test("a key fills the blank card of its provider, which becomes active without a test", () => {
    setLang("en");
    const out = importKeys(blankDefault(), [item(K.ds, "deepseek")], "");
    assert.equal(out.collaborators.length, 1);
    assert.deepEqual(out.collaborators[0], { ...blankDefault()[0], apiKey: K.ds });
    assert.equal(out.searchKey, null);
    assert.equal(out.message, "Saved 1 AI key. Switched on now: DeepSeek. The rest are saved but off — switch on the ones you want below.");
  });

  test("a second key of a provider becomes a new collaborator, numbered and switched off", () => {
    setLang("en");
    const list = [{ ...blankDefault()[0], apiKey: K.ds }];
    const out = importKeys(list, [item(K.ds2, "deepseek"), item(K.dash, "qwen"), item(K.sf, "qwen")], "");
    const added = out.collaborators.slice(1).map((c) => [c.providerId, c.name, c.enabled, c.apiKey]);
    assert.deepEqual(added, [
      ["deepseek", "DeepSeek 2", false, K.ds2],
      ["qwen", "", false, K.dash],
      ["qwen", "Qwen 2", false, K.sf],
    ]);
    for (const c of out.collaborators.slice(1)) assert.match(c.id, /^collab-\w+$/);
    assert.equal(list[0].apiKey, K.ds, "the given list is left as it was");
    setLang("zh");
    assert.equal(importKeys(list, [item(K.dash, "qwen"), item(K.sf, "qwen")]).collaborators[2].name, "千问 2");
    setLang("en");
  });

  test("with nobody active only the first key that passed its test switches itself on", () => {
    setLang("en");
    const list = [{ id: "a", providerId: "anthropic", modelId: "claude-opus-5", apiKey: K.ant, name: "Ada", enabled: false }];
    const items = [item(K.ds, "deepseek", { ok: false }), item(K.moon, "kimi", { ok: true }), item(K.dash, "qwen", { ok: true }), item(K.sf, "siliconflow", { ok: true, modelId: "" })];
    const out = importKeys(list, items);
    assert.deepEqual(out.collaborators.map((c) => c.enabled), [false, false, true, false, false]);
    assert.equal(out.message, "Saved 4 AI keys. Switched on now: Kimi. The rest are saved but off — switch on the ones you want below.");
    // someone active already: nothing switches itself on
    const active = importKeys([{ ...list[0], enabled: true }], items);
    assert.deepEqual(active.collaborators.map((c) => c.enabled), [true, false, false, false, false]);
  });

  test("whether anyone is active is decided once, before the keys are applied", () => {
    const out = importKeys(blankDefault(), [item(K.ds, "deepseek"), item(K.moon, "kimi", { ok: true })]);
    assert.deepEqual(out.collaborators.map((c) => [c.providerId, c.enabled]), [["deepseek", true], ["kimi", true]]);
  });

  test("a filled card takes the model only when the person chose one, or when it had none", () => {
    const card = (modelId) => [{ id: "c", providerId: "openrouter", modelId, apiKey: "", name: "", enabled: false }];
    assert.equal(importKeys(card("mine/model"), [item(K.or, "openrouter", { modelId: "x/y" })]).collaborators[0].modelId, "mine/model");
    assert.equal(importKeys(card("mine/model"), [item(K.or, "openrouter", { modelId: "x/y", modelChosen: true })]).collaborators[0].modelId, "x/y");
    assert.equal(importKeys(card(""), [item(K.or, "openrouter", { modelId: "x/y" })]).collaborators[0].modelId, "x/y");
  });

  test("a tested key's bookings go to the collaborator it fills or becomes; an untested key moves nothing", () => {
    const list = [...blankDefault(), { id: "collab-2", providerId: "qwen", modelId: "qwen3.8-max", apiKey: K.dash, name: "", enabled: true }];
    const out = importKeys(list, [item(K.ds, "deepseek", { usageId: "key-test-a" }), item(K.sf, "qwen", { usageId: "key-test-b" }), item(K.ds2, "deepseek"), item(K.tvly, "tavily", { usageId: "key-test-c" })]);
    const added = out.collaborators[2];
    assert.deepEqual(
      out.usageMoves.map((m) => [m.from, m.to, m.collab.apiKey]),
      [
        ["key-test-a", "collab-1", K.ds],
        ["key-test-b", added.id, K.sf],
      ],
    );
  });

  test("the web-search key and the messages in both languages", () => {
    setLang("en");
    const only = importKeys(blankDefault(), [item(K.tvly, "tavily")], "tvly-older-key-0000000000");
    assert.equal(only.searchKey, K.tvly);
    assert.equal(only.collaborators.length, 1);
    assert.equal(only.message, "Saved the web-search key.");
    const both = importKeys([{ ...blankDefault()[0], apiKey: K.ds }], [item(K.tvly, "tavily"), item(K.ds2, "deepseek")]);
    assert.equal(both.message, "Saved 1 AI key and the web-search key. Switched on now: DeepSeek. The rest are saved but off — switch on the ones you want below.");
    setLang("zh");
    const two = [
      { id: "a", providerId: "deepseek", modelId: "deepseek-flash", apiKey: K.ds, name: "甲", enabled: true },
      { id: "b", providerId: "kimi", modelId: "kimi-k3", apiKey: K.moon, name: "乙", enabled: true },
    ];
    assert.equal(
      importKeys(two, [item(K.tvly, "tavily"), item(K.ds2, "deepseek"), item(K.dash, "qwen")]).message,
      "存好了 2 个 AI 的 key，还有联网搜索的 key。现在启用中：甲、乙。其余的存着但关着 —— 想让谁发言，在下面把它的「启用」打开。",
    );
    assert.equal(importKeys(blankDefault(), [item(K.tvly, "tavily")]).message, "联网搜索的 key 存好了。");
    setLang("en");
  });
});

test("the first-run guide's collaborator", () => {
  const first = { id: "collab-1", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "", name: "Ada", persona: "kind", enabled: false, colorIdx: 2 };
  const cases = [
    ["anthropic", "claude-sonnet-5"], // already on this provider with a listed model: kept
    ["deepseek", "deepseek-flash"], // another provider: its first model
    ["openrouter", "claude-sonnet-5"], // a provider that lists none: the present model
  ];
  for (const [providerId, modelId] of cases) {
    assert.deepEqual(guideCollaborator(first, providerId, "  " + K.ds + " \n"), { ...first, providerId, modelId, apiKey: K.ds, enabled: true }, providerId);
  }
  assert.equal(guideCollaborator({ ...first, modelId: "claude-3-opus" }, "anthropic", K.ant).modelId, "claude-opus-5", "an unlisted model gives way");
});

test("every provider has a key page on its own console, over https", () => {
  for (const id of Object.keys(PROVIDERS)) assert.match(PROVIDER_KEY_URLS[id] ?? "", /^https:\/\/[a-z0-9.-]+\//, id);
});
