// The paste-all-keys importer in the Settings drawer, inside the desktop
// shell (the fake bridge sends the AI services to the fake on loopback): a
// pasted .env becomes rows, the ticked ones are tested at most three at a
// time, a result for a row changed meanwhile is dropped, and saving leaves
// keys only in the credential store and nothing of the pasted text anywhere.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, readLocalStorage, screenshot } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { startFakeAi, gate } from "../support/fake-ai.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi();
});
after(async () => {
  await ai?.close();
});

const K = {
  ant: "sk-ant-api03-AbCdEf0123456789xyzQ",
  ds: "sk-0123456789abcdef0123456789abcdef",
  ds2: "sk-fedcba9876543210fedcba9876543210",
  moon: "sk-moon1234567890abcdefghijkl",
  dash: "sk-dash1234567890abcdefghij",
  tvly: "tvly-dev-AbCdEfGhIjKlMnOpQrSt",
  ark: "1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d",
};
const DUMP = [
  "# keys for Penmoor",
  `ANTHROPIC_API_KEY=${K.ant}`,
  `DEEPSEEK_API_KEY=${K.ds}`,
  "DeepSeek (spare)",
  K.ds2,
  `MOONSHOT_API_KEY=${K.moon}`,
  `DASHSCOPE_API_KEY=${K.dash}`,
  `TAVILY_API_KEY=${K.tvly}`,
  `ARK_API_KEY=${K.ark}`,
  "ANTHROPIC_MODEL=claude-3-5-sonnet-20241022",
  "",
  "some-unlabelled-key-0000000000000",
].join("\n");

async function openImporter(page) {
  await page.waitForSelector(".mode-switch");
  await page.click(".settings-btn");
  await page.click(".st-import-toggle");
  await page.waitForSelector(".ki-text");
}
const rows = (page) =>
  page.$$eval(".ki-row", (els) =>
    els.map((el) => ({
      provider: el.querySelector(".ki-provider").value,
      key: el.querySelector(".ki-key").textContent,
      ticked: el.querySelector(".ki-tick").checked,
      status: el.querySelector(".ki-status")?.textContent ?? "",
    })),
  );
const everythingStored = async (page) =>
  JSON.stringify({
    local: await readLocalStorage(page),
    // the fake bridge keeps its own state (the credential store too) under "__pm_"
    session: await page.evaluate(() => Object.fromEntries(Object.entries(sessionStorage).filter(([k]) => !k.startsWith("__pm_")))),
    bridgeFiles: (await fakeBridgeState(page)).appData,
  });

test("a pasted .env: rows, tests three at a time, a changed row's late result dropped, the ticked keys saved", async () => {
  ai.reset();
  const list = JSON.stringify([{ id: "collab-1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: "", name: "", persona: "", enabled: true }]);
  const page = await openPage(app.browser, app.url + "/", {
    bridge: { hosts: { ...ai.hosts, "penmoor.app": undefined } }, // the update check finds no site
    localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": list },
    sessionStorage: { "pm:welcome-seen": "1" },
  });
  await openImporter(page);
  assert.equal(await page.evaluate(() => document.activeElement.className), "pm-input ki-text", "the text area is focused on opening");
  assert.equal(await page.getAttribute(".ki-text", "spellcheck"), "false");
  assert.equal(await page.textContent(".ki-none"), "Nothing recognised yet.");

  await page.fill(".ki-text", DUMP);
  await page.waitForSelector(".ki-row");
  const mask = (k) => k.slice(0, 6) + "…" + k.slice(-4);
  assert.deepEqual(await rows(page), [
    { provider: "anthropic", key: mask(K.ant), ticked: true, status: "" },
    { provider: "deepseek", key: mask(K.ds), ticked: true, status: "" },
    { provider: "deepseek", key: mask(K.ds2), ticked: true, status: "" },
    { provider: "kimi", key: mask(K.moon), ticked: true, status: "" },
    { provider: "qwen", key: mask(K.dash), ticked: true, status: "" },
    { provider: "tavily", key: mask(K.tvly), ticked: true, status: "Goes in “Web search”." },
    { provider: "doubao", key: mask(K.ark), ticked: true, status: "This one needs a model name before it can be tried or used." },
    { provider: "", key: mask("some-unlabelled-key-0000000000000"), ticked: false, status: "Can’t tell whose key this is — pick one above." },
  ]);
  assert.equal(await page.isDisabled(".ki-row:last-child .ki-tick"), true);
  const shown = await page.$eval(".ki-rows", (el) => el.innerText + [...el.querySelectorAll("[title]")].map((t) => t.title).join(""));
  for (const key of Object.values(K)) assert.ok(!shown.includes(key), "rows show keys masked only");
  assert.equal(await page.textContent(".ki-test"), "Test the ticked ones (5)");
  assert.equal(await page.textContent(".ki-save"), "Save 7 ticked");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
  await screenshot(page, "keys-importer-en-light");

  // five tests held at the service: three at once
  const gates = {};
  for (const key of [K.ant, K.ds, K.ds2, K.moon, K.dash]) {
    gates[key] = gate();
    const auth = (r) => r.headers["x-api-key"] === key || r.headers.authorization === "Bearer " + key;
    ai.replyFor(auth, key === K.moon ? { status: 401, error: "Invalid Authentication" } : { steps: [{ wait: gates[key] }, "OK"] });
  }
  await page.click(".ki-test");
  await ai.waitForRequests(3);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 150)));
  assert.equal(ai.requests.length, 3, "no more than three at once");
  assert.equal(await page.textContent(".ki-test"), "Testing…");
  assert.equal(await page.isDisabled(".ki-save"), true);
  const firstThree = ai.requests.map((r) => r.headers["x-api-key"] || r.headers.authorization.slice(7));
  assert.deepEqual(firstThree.sort(), [K.ant, K.ds, K.ds2].sort(), "the first three rows first");

  // the person changes the second DeepSeek key's model while its test runs
  await page.selectOption(".ki-row:nth-child(3) .ki-model", "deepseek-v4-pro");
  assert.equal((await rows(page))[2].status, "", "a change resets the test");
  gates[K.ds2].open();
  await ai.waitForRequests(4);
  gates[K.ant].open();
  await ai.waitForRequests(5);
  gates[K.ds].open();
  gates[K.dash].open();
  await page.waitForFunction(() => document.querySelector(".ki-test").textContent.startsWith("Test the ticked"));
  const after = await rows(page);
  assert.equal(after[0].status, "✓ Works");
  assert.equal(after[1].status, "✓ Works");
  assert.equal(after[2].status, "", "the late result for the changed row is dropped");
  assert.equal(after[3].status.startsWith("✗ The key isn’t accepted — copy it again, whole. (Moonshot — Kimi 401"), true, after[3].status);
  assert.equal(after[3].ticked, false, "a failed key is unticked");
  assert.equal(after[4].status, "✓ Works");
  for (const r of ai.requests) assert.equal(r.prompt, "OK?");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 400)));
  await screenshot(page, "keys-importer-tested");

  // the person ticks the failed key again, then unticks it for good; saves
  await page.check(".ki-row:nth-child(4) .ki-tick");
  assert.equal((await rows(page))[3].ticked, true);
  await page.uncheck(".ki-row:nth-child(4) .ki-tick");
  await page.click(".ki-save");
  await page.waitForSelector(".st-import-message");
  assert.equal(await page.$(".ki-text"), null, "the importer closes");
  assert.equal(
    await page.textContent(".st-import-message"),
    "Saved 5 AI keys and the web-search key. Switched on now: Claude. The rest are saved but off — switch on the ones you want below.",
  );

  const stored = JSON.parse((await readLocalStorage(page))["pm:collaborators"]);
  assert.deepEqual(
    stored.map((c) => [c.providerId, c.name, c.modelId, c.enabled]),
    [
      ["anthropic", "", "claude-opus-5", true],
      ["deepseek", "", "deepseek-flash", false],
      ["deepseek", "DeepSeek 2", "deepseek-v4-pro", false],
      ["qwen", "", "qwen3.8-max", false],
      ["doubao", "", "", false],
    ],
  );
  const bridge = await fakeBridgeState(page);
  const kept = Object.values(bridge.keyring).sort();
  assert.deepEqual(kept, [K.ant, K.ds, K.ds2, K.dash, K.tvly, K.ark].sort(), "every saved key is in the credential store");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1800))); // the usage book's delayed save
  const stores = await everythingStored(page);
  for (const key of Object.values(K)) assert.ok(!stores.includes(key), "no key in local or session storage or any data file");
  assert.ok(!stores.includes("some-unlabelled-key"), "nothing of the pasted text is kept");
  assert.ok(!stores.includes("keys for Penmoor"));
  const usage = JSON.parse((await fakeBridgeState(page)).appData["usage-v1.json"]);
  const month = Object.values(usage.months)[0];
  // each test under the AI its key became (the refused Kimi key reported nothing, so nothing was booked)
  const tested = stored.filter((c) => c.providerId !== "doubao").map((c) => c.id);
  assert.deepEqual(Object.keys(month).sort(), [...tested].sort());
  for (const id of tested) assert.equal(month[id].feats.test.calls, 1);

  // opened again, the importer starts empty
  await page.click(".st-import-toggle");
  assert.equal(await page.inputValue(".ki-text"), "");
  await page.fill(".ki-text", `${K.ds}\n${K.tvly}`);
  assert.deepEqual((await rows(page)).map((r) => [r.ticked, r.status]), [
    [false, "Already in your list — won’t be added twice."],
    [false, "Already in your list — won’t be added twice."],
  ]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the importer in Chinese at night", async () => {
  const page = await openPage(app.browser, app.url + "/", {
    localStorage: { "pm:ui-lang": "zh", "pm:seen-version": "0.4.1" },
    sessionStorage: { "pm:welcome-seen": "1" },
    colorScheme: "dark",
    locale: "zh-CN",
  });
  await openImporter(page);
  assert.equal(await page.textContent(".ki-none"), "还没认出任何 key。");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
  await screenshot(page, "keys-importer-zh-dark-empty");
  await page.fill(".ki-text", ["深度求索：" + K.ds, "月之暗面", K.moon, "Tavily " + K.tvly, "豆包 " + K.ark, "不知道是谁的 0000aaaa1111bbbb2222"].join("\n"));
  await page.waitForSelector(".ki-row");
  const statuses = (await rows(page)).map((r) => r.status);
  assert.deepEqual(statuses, ["", "", "会放进「联网搜索」那一栏。", "这家要自己填模型名，填了才能试、才能用。", "认不出这是哪家的 key —— 在上面选一家。"]);
  assert.equal(await page.textContent(".ki-test"), "把打勾的都试一下（2）");
  assert.equal(await page.textContent(".ki-save"), "存好打勾的 4 个");
  await screenshot(page, "keys-importer-zh-dark");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// One key pasted, tested and saved, as a new AI and as the key of a card
// that had none: "What the AIs cost" lists that AI once, with its test call.
test("a key tested in the importer and saved: one AI, one row in the cost list, its test call counted once", async () => {
  const key = "sk-proj-Zx9Yw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0F";
  const claude = { id: "collab-1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: K.ant, name: "", persona: "", enabled: true };
  const blankGpt = { id: "collab-2", providerId: "openai", modelId: "", apiKey: "", name: "", persona: "", enabled: false };
  for (const [start, what] of [
    [[claude], "a new AI"],
    [[claude, blankGpt], "the key of an empty card"],
  ]) {
    ai.reset();
    const page = await openPage(app.browser, app.url + "/", {
      bridge: { hosts: { ...ai.hosts, "penmoor.app": undefined } },
      localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": JSON.stringify(start) },
      sessionStorage: { "pm:welcome-seen": "1" },
    });
    await openImporter(page);
    await page.fill(".ki-text", key);
    await page.waitForSelector(".ki-row");
    await page.click(".ki-test");
    await page.waitForFunction(() => document.querySelector(".ki-status")?.textContent === "✓ Works");
    await page.click(".ki-save");
    await page.waitForSelector(".st-import-message");

    const saved = JSON.parse((await readLocalStorage(page))["pm:collaborators"]);
    assert.equal(saved.length, 2, what);
    const gpt = saved.find((c) => c.providerId === "openai");
    const usageRows = () =>
      page.$$eval(".st-usage-row", (els) => els.map((el) => [el.dataset.id, el.querySelector(".st-usage-line").textContent]));
    await page.waitForFunction((id) => document.querySelector(`.st-usage-row[data-id="${id}"]`)?.textContent.includes("1 call"), gpt.id);
    assert.deepEqual(
      await usageRows(),
      [
        ["collab-1", "Not used this month"],
        [gpt.id, "1 call · 12 tokens in · 5 out"],
      ],
      what,
    );
    // the stored book: the test call under the saved AI's id, and under nothing else
    await page.waitForFunction(
      (id) => {
        const text = window.__PENMOOR__.__fake.snapshot().appData["usage-v1.json"];
        const month = text ? Object.values(JSON.parse(text).months)[0] : null;
        return !!month && Object.keys(month).join() === id && month[id].calls === 1 && month[id].feats.test.calls === 1;
      },
      gpt.id,
    ).catch(async () => assert.fail(`${what}: the stored book is ${(await fakeBridgeState(page)).appData["usage-v1.json"]}`));
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }
});
