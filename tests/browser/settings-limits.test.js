// Input that could break the Settings drawer: a 2 MB paste into a name is cut
// to the field's limit, long names are shown cut with "…", and a write that
// local storage refuses (full) is said at once, never lost in silence.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, readLocalStorage, screenshot } from "../support/browser.js";

const app = appUnderTest();
const KEY = "sk-0123456789abcdef0123456789abcdef";
const LONG = "Ada Lovelace the Very Long Named Collaborator of Many Words";
const list = JSON.stringify([
  { id: "c1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: KEY, name: LONG + LONG, enabled: true },
]);

async function openDrawer(page) {
  await page.waitForSelector(".mode-switch");
  await page.click(".settings-btn");
  await page.waitForSelector(".st-panel");
}

test("a 2 MB paste into a name, a personality and your name keeps only what the field takes; long names show cut with an ellipsis", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": list } });
  await openDrawer(page);
  // The stored name is longer than any field allows: shown cut, everywhere.
  const shown = await page.evaluate(() => ({
    card: document.querySelector(".st-card-name").textContent,
    only: document.querySelector(".st-who-one").textContent,
    usage: document.querySelector(".st-usage-name").textContent,
  }));
  for (const [where, text] of Object.entries(shown)) assert.ok(!text.includes(LONG + LONG), `${where} is cut: ${text}`);
  assert.match(shown.card, /…$/);
  assert.match(shown.only, /^Only Ada Lovelace the Very Long Name… is active/);

  const huge = "x".repeat(2 * 1024 * 1024);
  await page.click(".st-card-line");
  await page.waitForSelector(".st-name");
  for (const field of [".st-name", ".st-persona", ".st-username"]) {
    await page.fill(field, "");
    await page.focus(field);
    await page.evaluate((text) => document.execCommand("insertText", false, text), huge);
    const length = await page.$eval(field, (el) => el.value.length);
    assert.ok(length > 0 && length <= 2000, `${field} keeps ${length} characters`);
  }
  const stored = await readLocalStorage(page);
  const size = Object.values(stored).reduce((n, v) => n + String(v).length, 0);
  assert.ok(size < 20000, `local storage holds ${size} characters, not megabytes`);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("when local storage is full, a change is not saved, the drawer says so, and saving works again once there is room", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": list } });
  await openDrawer(page);
  // Fill local storage to the last character.
  await page.evaluate(() => {
    let i = 0;
    for (let size = 1 << 20; size >= 1; size = size >> 1) {
      for (;;) {
        try {
          localStorage.setItem("filler-" + i++, "f".repeat(size));
        } catch {
          break;
        }
      }
    }
  });
  assert.equal(await page.$(".st-not-saved"), null);
  await page.fill(".st-username", "Grace");
  await page.waitForSelector(".st-not-saved");
  assert.match(await page.textContent(".st-not-saved"), /couldn’t be saved: Penmoor’s storage on this computer is full/);
  assert.equal(await page.inputValue(".st-username"), "Grace", "what was typed stays");
  assert.notEqual((await readLocalStorage(page))["pm:username"], "Grace");
  await screenshot(page, "settings-storage-full");

  await page.evaluate(() => {
    for (const k of Object.keys(localStorage)) if (k.startsWith("filler-")) localStorage.removeItem(k);
  });
  await page.fill(".st-username", "Grace H");
  await page.waitForFunction(() => !document.querySelector(".st-not-saved"));
  assert.equal((await readLocalStorage(page))["pm:username"], "Grace H");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
