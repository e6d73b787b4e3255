// The first-run guide in a real start of the page: shown on a fresh profile,
// closed for the run by either button, and a passing test leaves a working
// collaborator whose key is kept as a reference, never in the clear.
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

const KEY = "sk-0123456789abcdef0123456789abcdef";
const OTHER_KEY = "sk-fedcba9876543210fedcba9876543210";

async function started(page) {
  await page.waitForSelector(".mode-switch");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}
const guideShown = (page) => page.evaluate(() => !!document.querySelector(".wg-modal"));
const sessionFlag = (page) => page.evaluate(() => sessionStorage.getItem("pm:welcome-seen"));
// Write mode writes the default list back as it mounts: what matters is that no key is in it.
const storedKeys = async (page) => JSON.parse((await readLocalStorage(page))["pm:collaborators"] || "[]").map((c) => [c.id, c.apiKey]);
const result = (page) => page.evaluate(() => document.querySelector(".wg-result")?.textContent ?? null);

test("a fresh profile shows the guide; the overlay does not close it; looking around closes it for the run", async () => {
  const page = await openPage(app.browser, app.url + "/");
  await started(page);
  assert.equal(await guideShown(page), true);
  assert.equal(await page.textContent(".wg-title"), "Welcome to Penmoor");
  const options = await page.$$eval(".wg-provider option", (els) => els.map((o) => o.textContent));
  assert.equal(options[0], "Anthropic — Claude — recommended", "the English interface recommends Claude, first");
  assert.equal(options.length, 13);
  assert.equal(await page.inputValue(".wg-provider"), "anthropic");
  assert.equal(await page.getAttribute(".wg-key", "type"), "password");
  assert.equal(await page.getAttribute(".wg-key", "autocomplete"), "off");
  assert.equal(await page.isDisabled(".wg-test"), true, "nothing to test without a key");
  await page.fill(".wg-key", "   ");
  assert.equal(await page.isDisabled(".wg-test"), true, "blanks are no key");
  await screenshot(page, "onboarding-guide-en-light");

  await page.mouse.click(20, 400); // on the overlay, beside the card
  assert.equal(await guideShown(page), true, "a click beside the card does not close the guide");

  assert.equal(await page.textContent(".wg-done"), "Look around first");
  await page.click(".wg-done");
  assert.equal(await guideShown(page), false);
  assert.equal(await sessionFlag(page), "1");
  await page.reload();
  await started(page);
  assert.equal(await guideShown(page), false, "not again in this run");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the guide in Chinese and at night", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "zh" }, colorScheme: "dark", locale: "zh-CN" });
  await started(page);
  assert.equal(await page.textContent(".wg-title"), "欢迎使用 Penmoor");
  assert.equal(await page.inputValue(".wg-provider"), "deepseek");
  const options = await page.$$eval(".wg-provider option", (els) => els.map((o) => o.textContent));
  assert.equal(options[0], "DeepSeek 深度求索（推荐）");
  await screenshot(page, "onboarding-guide-zh-dark");
  await page.context().close();
});

test("finishing the guide leaves a working collaborator; a failed or outdated test saves nothing", async () => {
  ai.reset();
  // two collaborators set up without keys: the guide shows, and only the first is replaced
  const second = { id: "c2", providerId: "kimi", modelId: "kimi-k3", apiKey: "", name: "Bo", persona: "curious", enabled: false };
  const list = [{ id: "collab-1", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "", name: "Ada", persona: "blunt", enabled: false }, second];
  const page = await openPage(app.browser, app.url + "/", {
    bridge: { hosts: { ...ai.hosts, "penmoor.app": undefined } },
    localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": JSON.stringify(list) },
  });
  await started(page);
  assert.equal(await guideShown(page), true);
  await page.selectOption(".wg-provider", "deepseek");
  await page.click(".wg-key-page");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().opened.length > 0);
  assert.deepEqual((await fakeBridgeState(page)).opened, ["https://platform.deepseek.com/api_keys"]);

  // a key the service refuses
  ai.replyFor("deepseek", { status: 401, error: "Authentication Fails, your api key is invalid" });
  await page.fill(".wg-key", OTHER_KEY);
  await page.click(".wg-test");
  await page.waitForSelector(".wg-failed");
  assert.match(await result(page), /^✗ The key isn’t accepted — copy it again, whole\. \(DeepSeek 401: Authentication Fails/);
  assert.equal(await page.textContent(".wg-done"), "Look around first");
  assert.deepEqual(await storedKeys(page), [["collab-1", ""], ["c2", ""]], "nothing saved after a failed test");
  await screenshot(page, "onboarding-guide-failed");

  // a test that comes back after the key was changed is dropped
  const held = gate();
  ai.replyFor("deepseek", { steps: [{ wait: held }, "OK"] });
  await page.click(".wg-test");
  await page.waitForSelector(".wg-test:has-text('Testing…')");
  await ai.waitForRequests(2);
  await page.fill(".wg-key", KEY);
  assert.equal(await result(page), null, "typing clears the result");
  held.open();
  await page.waitForFunction(() => !document.querySelector(".wg-test").disabled);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  assert.equal(await result(page), null, "the older key's success is not shown beside the new key");
  assert.deepEqual(await storedKeys(page), [["collab-1", ""], ["c2", ""]], "and the older key is not saved");

  // the key as it is now, tested from the keyboard
  ai.replyFor("deepseek", "OK");
  await page.focus(".wg-test");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".wg-ok");
  await page.waitForFunction(() => document.activeElement === document.querySelector(".wg-test"));
  assert.equal(await result(page), "✓ It works!");
  const sent = ai.requests.at(-1);
  assert.equal(sent.headers.authorization, "Bearer " + KEY);
  assert.equal(sent.model, "deepseek-flash");
  assert.equal(sent.prompt, "OK?");
  assert.equal(await page.textContent(".wg-done"), "Start");
  await screenshot(page, "onboarding-guide-passed");
  // The focus is back on "Test it", so Tab reaches "Start".
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.className), "wg-done wg-start");
  await page.keyboard.press("Enter");
  assert.equal(await guideShown(page), false);

  const stored = JSON.parse((await readLocalStorage(page))["pm:collaborators"]);
  assert.equal(stored.length, 2);
  const { apiKey: ref, ...first } = stored[0];
  assert.deepEqual(first, { id: "collab-1", providerId: "deepseek", modelId: "deepseek-flash", name: "Ada", persona: "blunt", enabled: true });
  assert.match(ref, /^\u2192keyring:/, "the key is kept as a reference");
  assert.deepEqual(stored[1], second, "the others stay as they were");
  assert.ok(!JSON.stringify(await readLocalStorage(page)).includes(KEY), "no key in the clear in local storage");
  const bridge = await fakeBridgeState(page);
  assert.deepEqual(Object.values(bridge.keyring), [KEY], "the key is in the credential store");
  assert.ok(!JSON.stringify(bridge.appData).includes(KEY), "nor in any data file");

  // a new run: the collaborator has its key, so the guide stays away
  await page.evaluate(() => sessionStorage.removeItem("pm:welcome-seen"));
  await page.reload();
  await started(page);
  assert.equal(await guideShown(page), false);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
