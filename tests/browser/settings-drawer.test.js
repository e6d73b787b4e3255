// The Settings drawer as a person uses it: collaborators with keys added,
// reordered, switched off and tested, the quick answerer, the name, the
// chime-in switch, the web-search key and the language, each change heard by
// the open mode; and the keys kept only in the credential store, in a plain
// browser (its vault) and inside the desktop shell (the fake keyring).
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, readLocalStorage } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { useFakeAi, openApp, openDrawer, card, cardIds, watchSettings, heard, vaultRefs, keptInTheClear, drawerWords } from "./settings-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const KEYS = {
  ada: "sk-ant-first-secret-0001",
  bo: "sk-second-secret-0002",
  cy: "sk-proj-third-secret-0003",
  search: "tvly-search-secret-0004",
};
const REF = (id) => `\u2192keyring:collab:${id}`;
const SEARCH_REF = "\u2192keyring:tavilykey";

const nameColour = (page, id) => card(page, id).locator(".st-card-name").evaluate((el) => getComputedStyle(el).color);

async function addCard(page, { providerId, key, name }) {
  const before = await cardIds(page);
  await page.click(".st-add");
  const id = (await cardIds(page)).find((x) => !before.includes(x));
  const c = card(page, id);
  assert.equal(await c.locator(".st-card-body").count(), 1, "a new card starts open");
  await c.locator(".st-provider").selectOption(providerId);
  await c.locator(".st-key").pressSequentially(key);
  await c.locator(".st-name").fill(name);
  return id;
}

async function personSetsUp(page, { shell }) {
  await watchSettings(page);
  await openDrawer(page);

  // The default collaborator, without a key, starts open; alone, it can be neither moved nor removed.
  assert.deepEqual(await cardIds(page), ["collab-1"]);
  const ada = card(page, "collab-1");
  assert.equal(await ada.locator(".st-card-body").count(), 1);
  assert.equal(await ada.locator(".st-mini").count(), 0);
  assert.match(await ada.locator(".st-card-line").innerText(), /no key yet/);
  await ada.locator(".st-name").fill("Ada");
  // typed with blanks around it, as a key is often pasted
  await ada.locator(".st-key").pressSequentially(` ${KEYS.ada} `);
  assert.equal(await ada.locator(".st-key").inputValue(), KEYS.ada, "the key is trimmed as it is typed");
  let h = await heard(page);
  assert.deepEqual(h.last.list, [{ id: "collab-1", name: "Ada", providerId: "anthropic", modelId: "claude-opus-5", enabled: true, keyed: true }]);
  assert.equal(h.last.writeOpen, true, "the Write screen is what is open");

  const bo = await addCard(page, { providerId: "deepseek", key: KEYS.bo, name: "Bo" });
  const cy = await addCard(page, { providerId: "openai", key: KEYS.cy, name: "Cy" });
  h = await heard(page);
  assert.deepEqual(
    h.last.list.map((c) => [c.name, c.providerId, c.modelId, c.enabled, c.keyed]),
    [
      ["Ada", "anthropic", "claude-opus-5", true, true],
      ["Bo", "deepseek", "deepseek-flash", true, true],
      ["Cy", "openai", "gpt-6-sol", true, true],
    ],
  );
  assert.equal(await card(page, "collab-1").locator(".st-mini[aria-label='Move up']").isDisabled(), true);
  assert.equal(await card(page, cy).locator(".st-mini[aria-label='Move down']").isDisabled(), true);

  // Cy moves up above Bo; every AI keeps its colour, now fixed.
  const colours = { ada: await nameColour(page, "collab-1"), bo: await nameColour(page, bo), cy: await nameColour(page, cy) };
  await card(page, cy).locator(".st-mini[aria-label='Move up']").click();
  assert.deepEqual(await cardIds(page), ["collab-1", cy, bo]);
  h = await heard(page);
  assert.deepEqual(h.last.list.map((c) => [c.name, c.colorIdx]), [["Ada", 0], ["Cy", 2], ["Bo", 1]]);
  assert.deepEqual({ ada: await nameColour(page, "collab-1"), bo: await nameColour(page, bo), cy: await nameColour(page, cy) }, colours);

  // Bo takes quick questions; then Bo is switched off and the box says who stands in.
  assert.equal(await page.locator(".st-quick").inputValue(), "collab-1", "the first active one by default");
  await page.locator(".st-quick").selectOption(bo);
  assert.equal((await heard(page)).last.quick, bo);
  await card(page, bo).locator(".st-card-body .st-check input").uncheck();
  h = await heard(page);
  assert.equal(h.last.list.find((c) => c.id === bo).enabled, false);
  assert.equal(await page.locator(".st-quick").inputValue(), "collab-1");
  assert.equal(await page.locator(".st-who-off").innerText(), "Bo is switched off, so Ada takes quick questions for now.");
  await page.click(".st-who-rules summary");
  assert.match(await page.locator(".st-who-rules").innerText(), /Quick questions: only Ada answers\.\nOther questions: Ada answers first;/);

  // The person's name is kept as typed; the chime-in switch; the web-search key trimmed.
  await page.locator(".st-username").fill("Dana ");
  assert.equal((await heard(page)).last.username, "Dana ");
  await page.locator(".st-autonomy input").uncheck();
  assert.equal((await heard(page)).last.autonomy, "off");
  await page.locator(".st-search-key").fill(`  ${KEYS.search}  `);
  assert.equal(await page.locator(".st-search-key").inputValue(), KEYS.search);
  assert.equal((await readLocalStorage(page))["pm:tavilykey"], SEARCH_REF);

  // Key fields neither remember, suggest nor check what is typed.
  for (const field of await page.$$(".st-key, .st-search-key")) {
    assert.deepEqual(await field.evaluate((el) => [el.type, el.autocomplete, el.spellcheck]), ["password", "off", false]);
  }

  // The language: the drawer and the open mode redraw in it.
  const before = (await heard(page)).count;
  await page.click(".st-lang-btn:has-text('中文')");
  assert.equal(await page.locator(".st-title").innerText(), "设置");
  assert.equal(await page.locator("main[data-mode=write] .wr-dialog-title").innerText(), "选一个模板开始");
  assert.equal((await readLocalStorage(page))["pm:ui-lang"], "zh");
  assert.equal((await heard(page)).count, before, "the language is not a setting the modes re-read");
  await page.click(".st-lang-btn:has-text('English')");

  // Closed and opened again: everything was saved as it changed; cards with a key and a model start folded.
  await page.click(".st-close");
  assert.equal(await page.$(".st-panel"), null);
  await openDrawer(page);
  assert.deepEqual(await cardIds(page), ["collab-1", cy, bo]);
  assert.equal(await page.locator(".st-card-body").count(), 0);
  const line = card(page, "collab-1").locator(".st-card-line");
  assert.deepEqual(
    await Promise.all([".st-chevron", ".st-card-name", ".st-card-sub", ".st-card-active"].map((s) => line.locator(s).innerText())),
    ["▸", "Ada", "Anthropic · claude-opus-5", "Active"],
  );
  assert.equal(await page.locator(".st-username").inputValue(), "Dana ");
  assert.equal(await page.locator(".st-autonomy input").isChecked(), false);
  assert.equal(await page.locator(".st-search-key").inputValue(), KEYS.search);
  // the folded card's switch does not unfold it
  await card(page, bo).locator(".st-card-active input").check();
  assert.equal(await card(page, bo).locator(".st-card-body").count(), 0);
  assert.equal((await heard(page)).last.list.find((c) => c.id === bo).enabled, true);

  return { bo, cy };
}

async function testsACard(page, bo) {
  const c = card(page, bo);
  await c.locator(".st-card-line").click();
  fake.ai.replyFor("deepseek", { text: "OK" });
  await c.locator(".st-test").click();
  await c.locator(".st-test-result").waitFor();
  assert.equal(await c.locator(".st-test-result").innerText(), "✓ Works");
  assert.match(await c.locator(".st-card-line").innerText(), /✓/);
  const sent = fake.ai.requests[fake.ai.requests.length - 1];
  assert.equal(sent.host, "api.deepseek.com");
  assert.equal(sent.headers.authorization, `Bearer ${KEYS.bo}`);

  // A service that repeats the refused key in its message: the drawer never shows it.
  fake.ai.replyFor("deepseek", { status: 401, error: `Authentication Fails, your api key: ${KEYS.bo} is invalid` });
  await c.locator(".st-test").click();
  await page.waitForFunction(() => /✗/.test(document.querySelector(".st-test-result")?.innerText || ""));
  assert.match(await c.locator(".st-test-result").innerText(), /^✗ The key isn’t accepted — copy it again, whole\. \(/);
  assert.doesNotMatch(await drawerWords(page), /secret/);

  // A result that comes back after the key was changed is about a key no longer there.
  // (the answer is held long enough that a busy machine still sees the wait)
  fake.ai.replyFor("deepseek", { text: "OK", delay: 1500 });
  const asked = fake.ai.requests.length;
  await c.locator(".st-test").click();
  await c.locator('.st-test:text-is("Testing…")').waitFor({ timeout: 1000 });
  await fake.ai.waitForRequests(asked + 1);
  await c.locator(".st-key").fill(KEYS.bo + "9");
  assert.equal(await c.locator(".st-test").isEnabled(), true, "a change ends the wait");
  await page.waitForTimeout(1700);
  assert.equal(await c.locator(".st-test-result").count(), 0);
  await c.locator(".st-key").fill(KEYS.bo);
}

for (const shell of [false, true]) {
  test(`a person sets up three AIs and their keys ${shell ? "inside the desktop shell" : "in a plain browser"}; keys stay in the credential store`, async () => {
    const page = await openApp(app, shell ? { bridge: { hosts: fake.ai.hosts } } : {});
    if (!shell) await fake.ai.routeBrowser(page.context());
    const { bo, cy } = await personSetsUp(page, { shell });
    await testsACard(page, bo);

    assert.doesNotMatch(await keptInTheClear(page, { shell }), /secret/, "no key in local storage or the data folder");
    const refs = [REF("collab-1"), REF(bo), REF(cy), SEARCH_REF].sort();
    if (shell) {
      const { keyring } = await fakeBridgeState(page);
      assert.deepEqual(keyring, { [REF("collab-1")]: KEYS.ada, [REF(bo)]: KEYS.bo, [REF(cy)]: KEYS.cy, [SEARCH_REF]: KEYS.search });
    } else {
      for (let i = 0; i < 50 && (await vaultRefs(page)).length < refs.length; i++) await page.waitForTimeout(20);
      assert.deepEqual(await vaultRefs(page), refs);
    }

    // Removing Cy deletes its key from the credential store.
    await card(page, cy).locator(".st-card-line").click();
    await card(page, cy).locator(".st-mini[aria-label='Remove']").click();
    assert.deepEqual(await cardIds(page), ["collab-1", bo]);
    const gone = async () => (shell ? Object.keys((await fakeBridgeState(page)).keyring) : await vaultRefs(page)).includes(REF(cy));
    for (let i = 0; i < 50 && (await gone()); i++) await page.waitForTimeout(20);
    assert.equal(await gone(), false);

    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  });
}

test("card forms: models a provider does not list, the Other choice, and what Test it needs", async () => {
  const list = [
    { id: "a", providerId: "anthropic", modelId: "claude-custom-preview", apiKey: "k-a", name: "", enabled: true },
    { id: "b", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "k-b", name: "", enabled: true },
  ];
  const page = await openApp(app, { localStorage: { "pm:collaborators": JSON.stringify(list) } });
  await openDrawer(page);
  const a = card(page, "a");
  const b = card(page, "b");
  assert.equal(await a.locator(".st-card-body").count(), 0, "a key and a model: folded");
  await a.locator(".st-card-line").click();
  assert.equal(await a.locator(".st-card-line").getAttribute("data-tip"), "Fold");
  assert.equal(await a.locator(".st-model").inputValue(), "\u0000other");
  assert.equal(await a.locator(".st-model-id").inputValue(), "claude-custom-preview");
  assert.equal(await a.locator(".st-name").getAttribute("placeholder"), 'Name — blank uses "Claude"');
  await a.locator(".st-model").selectOption("claude-sonnet-5");
  assert.equal(await a.locator(".st-model-id").count(), 0);
  await a.locator(".st-model").selectOption("\u0000other");
  assert.equal(await a.locator(".st-model-id").getAttribute("placeholder"), "Model ID, exactly as the provider writes it");
  assert.equal(await a.locator(".st-test").isDisabled(), true, "no model yet");
  assert.match(await a.locator(".st-card-line").innerText(), /Anthropic · no model yet/);

  await b.locator(".st-card-line").click();
  await b.locator(".st-provider").selectOption("siliconflow");
  assert.equal(await b.locator(".st-model").count(), 0, "a service that lists no models has no picker");
  assert.equal(await b.locator(".st-model-id").inputValue(), "");
  assert.equal(await b.locator(".st-model-id").getAttribute("placeholder"), "Model name from the SiliconFlow model list");
  assert.equal(await b.locator(".st-test").isDisabled(), true);
  assert.equal(await b.locator(".st-key-link").innerText(), "Get a key from SiliconFlow (many models, one key) ↗");
  await b.locator(".st-model-id").fill(" Qwen/Qwen3-8B ");
  assert.equal(await b.locator(".st-test").isEnabled(), true);
  assert.equal(JSON.parse((await readLocalStorage(page))["pm:collaborators"])[1].modelId, "Qwen/Qwen3-8B");

  await page.click(".st-lang-btn:has-text('中文')");
  assert.equal(await b.locator(".st-key-link").innerText(), "去硅基流动申请 key ↗");
  assert.equal(await b.locator(".st-card-sub").innerText(), "硅基流动 · Qwen/Qwen3-8B");
  assert.deepEqual(
    await b.locator(".st-provider optgroup").evaluateAll((gs) => gs.map((g) => g.label)),
    ["国内", "海外"],
    "the interface language's region first",
  );
  await b.locator(".st-key-link").click();
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the AI's memory: newest first, forgotten one by one or all at once, each heard by the open mode", async () => {
  const notes = [
    { id: "m1", text: "Prefers short sentences", addedAt: 1 },
    { id: "m2", text: "Writes about contract law", addedAt: 2 },
    { id: "m3", text: "Likes examples", addedAt: 3 },
  ];
  const page = await openApp(app, { localStorage: { "pm:shared-ai-memory-v5": JSON.stringify(notes) } });
  await watchSettings(page);
  await openDrawer(page);
  const heading = page.locator(".st-memory .st-heading");
  await page.waitForFunction(() => document.querySelectorAll(".st-memory-note").length === 3);
  assert.equal(await heading.innerText(), "WHAT THE AI REMEMBERS ABOUT YOU (3)");
  assert.deepEqual(await page.locator(".st-memory-text").allInnerTexts(), ["Likes examples", "Writes about contract law", "Prefers short sentences"]);

  // Write mode notes something while the drawer is open; forgetting another note keeps it.
  await page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem("pm:shared-ai-memory-v5"));
    list.push({ id: "m4", text: "Works late", addedAt: 4 });
    localStorage.setItem("pm:shared-ai-memory-v5", JSON.stringify(list));
  });
  await page.locator(".st-memory-note", { hasText: "Writes about contract law" }).locator(".st-forget").click();
  await page.waitForFunction(() => document.querySelectorAll(".st-memory-note").length === 3);
  assert.deepEqual(JSON.parse((await readLocalStorage(page))["pm:shared-ai-memory-v5"]).map((n) => n.id), ["m1", "m3", "m4"]);
  assert.equal((await heard(page)).count, 1);

  await page.click(".st-forget-all");
  await page.waitForSelector(".st-memory .st-hint");
  assert.equal(await page.locator(".st-memory .st-hint").innerText(), "Nothing yet. Lasting habits it notices while you write show up here.");
  assert.equal(await heading.innerText(), "WHAT THE AI REMEMBERS ABOUT YOU");
  assert.equal((await readLocalStorage(page))["pm:shared-ai-memory-v5"], "[]");
  assert.equal((await heard(page)).count, 2);
  await page.context().close();
});

test("a memory that cannot be read is neither listed nor written over; a forget whose read fails writes nothing and says so", async () => {
  const MEMORY = "/home/person/.local/share/com.penmoor.app/shared-ai-memory-v5.json";
  const stored = JSON.stringify([
    { id: "m1", text: "Prefers short sentences", addedAt: 1 },
    { id: "m2", text: "Writes about contract law", addedAt: 2 },
  ]);
  const refuse = { op: "fs.readTextFile", message: "Permission denied (os error 13)", match: "shared-ai-memory" };
  const page = await openApp(app, { bridge: { files: { [MEMORY]: stored }, fail: [refuse] } });
  await watchSettings(page);
  await openDrawer(page);
  const unread = await page.waitForSelector(".st-memory-unread");
  assert.match(await unread.innerText(), /^The AI's memory could not be read, so it is not shown and nothing is written over it\. The stored record “shared-ai-memory-v5” could not be read: Permission denied/);
  assert.equal(await page.locator(".st-forget, .st-forget-all").count(), 0);
  assert.match(await page.locator(".store-read-notice").innerText(), /“shared-ai-memory-v5” could not be read.*writes nothing over it/s);
  await unread.scrollIntoViewIfNeeded();
  await page.screenshot({ path: "test-output/screenshots/settings-memory-unreadable.png" });

  // Readable again when the drawer opens; the read fails again right before a forget.
  await page.keyboard.press("Escape");
  await page.evaluate(() => window.__PENMOOR__.__fake.clearFailures());
  await openDrawer(page);
  await page.waitForFunction(() => document.querySelectorAll(".st-memory-note").length === 2);
  await page.evaluate((f) => window.__PENMOOR__.__fake.fail(f.op, f.message, { match: f.match }), refuse);
  await page.locator(".st-memory-note", { hasText: "Prefers short sentences" }).locator(".st-forget").click();
  const unchanged = await page.waitForSelector(".st-memory-unchanged");
  assert.match(await unchanged.innerText(), /^Nothing was forgotten, and the stored memory was left as it was\. .*Permission denied/);
  assert.equal(await page.locator(".st-memory-note").count(), 2);
  assert.equal((await fakeBridgeState(page)).files[MEMORY], stored);
  assert.equal((await heard(page)).count, 0, "nothing changed, nothing announced");
  await page.context().close();
});

test("a key the credential store refuses: the drawer says so where the person is typing, without the key", async () => {
  const page = await openApp(app, { bridge: { fail: [{ op: "keyring.set", message: "The Secret Service is not running" }] } });
  await openDrawer(page);
  await card(page, "collab-1").locator(".st-key").fill(KEYS.ada);
  await page.waitForSelector(".st-key-problem");
  assert.equal(
    await page.locator(".st-key-problem").innerText(),
    "A key could not be stored safely (The Secret Service is not running). It works until you close Penmoor; after that, enter it again here.",
  );
  assert.doesNotMatch(await drawerWords(page), /secret-0001/);
  await page.click(".st-close");
  assert.match(await page.locator(".update-bar-warn").innerText(), /The Secret Service is not running\. It works until you close Penmoor/);
  await page.context().close();
});

test("About and Backups: in a plain browser no backups and no update check; inside the shell both, with the check's three outcomes", async () => {
  const plain = await openApp(app);
  await openDrawer(plain);
  assert.equal(await plain.locator(".st-version").innerText(), "Penmoor 0.4.1");
  assert.equal(await plain.locator(".st-check-update").count(), 0);
  assert.equal(await plain.locator(".st-panel .st-section").evaluateAll((s) => s.some((x) => /Backups/i.test(x.querySelector("h3")?.innerText || ""))), false);
  await plain.click(".st-whats-new");
  await plain.waitForSelector(".wn-modal");
  const onTop = await plain.$eval(".wn-modal", (m) => {
    const r = m.getBoundingClientRect();
    return m.contains(document.elementFromPoint(r.left + r.width / 2, r.top + 20));
  });
  assert.equal(onTop, true, "the release notes open over the drawer");
  await plain.keyboard.press("Escape");
  assert.equal(await plain.locator(".wn-modal").count(), 0, "Escape closes the dialog on top");
  assert.equal(await plain.locator(".st-panel").count(), 1, "and does not reach the drawer under it");
  assert.equal(await plain.evaluate(() => document.activeElement.className), "pm-icon-btn st-whats-new", "the focus is back on the button that opened it");
  await plain.keyboard.press("Escape");
  assert.equal(await plain.locator(".st-panel").count(), 0, "Escape closes the drawer");
  await plain.context().close();

  fake.ai.replyFor("penmoor.app", { json: { version: "9.9.9", url: "https://elsewhere.example/app.dmg" } }, { json: { version: "0.4.1" } });
  const page = await openApp(app, { bridge: { hosts: fake.ai.hosts } });
  await openDrawer(page);
  assert.equal(await page.locator(".st-version").innerText(), "Penmoor 0.4.1");
  assert.equal(await page.locator(".st-panel .st-section").evaluateAll((s) => s.some((x) => /Backups/i.test(x.querySelector("h3")?.innerText || ""))), true);
  // the root's own check at start took the first answer; this one gets the second
  await page.click(".st-check-update");
  await page.waitForSelector(".st-update");
  assert.equal(await page.locator(".st-update").innerText(), "You have the latest version.");

  fake.ai.replyFor("penmoor.app", { json: { version: "9.9.9", url: "https://elsewhere.example/app.dmg" } });
  await page.click(".st-check-update");
  await page.waitForFunction(() => /9\.9\.9/.test(document.querySelector(".st-update")?.innerText || ""));
  assert.equal(await page.locator(".st-update").innerText(), "Version 9.9.9 is out. Download ↗");
  await page.click(".st-download");
  assert.deepEqual((await fakeBridgeState(page)).opened, ["https://penmoor.app/#download"], "only the product's own site is opened");

  fake.ai.replyFor("penmoor.app", { status: 503, error: "down" });
  await page.click(".st-check-update");
  await page.waitForFunction(() => /Couldn’t/.test(document.querySelector(".st-update")?.innerText || ""));
  assert.equal(await page.locator(".st-update.st-warn").innerText(), "Couldn’t check — no connection?");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
