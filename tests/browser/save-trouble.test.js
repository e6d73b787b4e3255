// A setting the browser refuses to store (its storage full): the root's strip
// says so once, in words a person understands, and the page writes it again
// by itself once there is room.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, readLocalStorage, screenshot } from "../support/browser.js";

const app = appUnderTest();

// Local storage that refuses every write while window.__full is set, as a full disk makes it.
function fullStorage() {
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, v) {
    if (window.__full && this === window.localStorage) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    return set.call(this, k, v);
  };
}

test("a refused setting is said once in the strip and written again once there is room", async () => {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: { "pm:app-mode": "think" }, initScripts: [fullStorage] });
  await page.waitForSelector(".mode-switch");
  await page.clock.install();
  await page.evaluate(() => (window.__full = true));
  await page.click(".settings-btn");
  await page.fill(".st-username", "Mira");
  const strip = page.locator(".update-bar-warn");
  await strip.waitFor();
  assert.equal(await strip.count(), 1);
  assert.equal(
    (await strip.textContent()).replace("✕", ""),
    "A setting could not be saved: the disk is full — free some space. Penmoor keeps it and tries again by itself.",
  );
  // Closed, it stays closed while later writes fail too.
  await page.fill(".st-username", "Mira C.");
  await page.keyboard.press("Escape");
  await page.locator(".settings-drawer, .st-drawer").first().waitFor({ state: "detached" }).catch(() => {});
  await screenshot(page, "save-trouble-strip");
  await strip.locator(".update-bar-close").click();
  assert.equal(await page.locator(".update-bar-warn").count(), 0);
  assert.equal((await readLocalStorage(page))["pm:username"], undefined);
  // Room again: the next try writes the latest value.
  await page.evaluate(() => (window.__full = false));
  await page.clock.runFor(30_000);
  assert.equal((await readLocalStorage(page))["pm:username"], "Mira C.");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
