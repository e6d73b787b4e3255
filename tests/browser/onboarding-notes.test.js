// The release notes after an upgrade and on request, and the notice of a
// newer version inside the desktop shell (the fake bridge sends the product
// site's host to a loopback server that serves version.json).
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, serveApp, openPage, readLocalStorage, screenshot } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";

// What the product site answers for version.json, and how often it was asked.
const site = { status: 200, body: "{}", asked: 0 };
const app = appUnderTest({
  serve: () =>
    serveApp({
      "/version.json": (req, res) => {
        site.asked++;
        res.writeHead(site.status, { "content-type": "application/json", "cache-control": "no-store" });
        res.end(site.body);
      },
    }),
});
const siteAnswers = (file, status = 200) => {
  site.status = status;
  site.body = typeof file === "string" ? file : JSON.stringify(file);
};

const KEY = "sk-ant-api03-AbCdEf0123456789xyzQ";
const withKey = JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: KEY, name: "", enabled: true }]);

async function started(page) {
  await page.waitForSelector(".mode-switch");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
}
const notes = (page) =>
  page.evaluate(() => {
    const modal = document.querySelector(".wn-modal");
    if (!modal) return null;
    return {
      title: modal.querySelector(".wn-title").textContent,
      versions: [...modal.querySelectorAll(".wn-version")].map((v) => [v.dataset.version, v.querySelector(".wn-version-title")?.textContent ?? null, v.querySelectorAll("li").length]),
      earlier: !!modal.querySelector(".wn-earlier"),
    };
  });
const shell = (version = "0.4.1") => ({ version, hosts: { "penmoor.app": app.url } });

test("an upgrade with keys shows that version's notes once; earlier versions on request", async () => {
  siteAnswers({ version: "0.4.1" });
  const page = await openPage(app.browser, app.url + "/", { bridge: shell("0.4.1"), localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.0", "pm:collaborators": withKey } });
  await started(page);
  await page.waitForSelector(".wn-modal");
  assert.deepEqual(await notes(page), { title: "What’s new in Penmoor 0.4.1", versions: [["0.4.1", null, 8]], earlier: true });
  assert.equal(await page.textContent(".wn-modal .wn-num"), "0.4.1");
  assert.equal(await page.evaluate(() => !!document.querySelector(".wg-modal")), false, "a collaborator has a key: no guide");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
  await screenshot(page, "onboarding-notes-one-en-light");

  await page.click(".wn-earlier");
  assert.deepEqual(await notes(page), {
    title: "What’s new",
    versions: [
      ["0.4.1", "Version 0.4.1", 8],
      ["0.4.0", "Version 0.4.0", 8],
      ["0.3.0", "Version 0.3.0", 3],
    ],
    earlier: false,
  });
  await screenshot(page, "onboarding-notes-all-en-light");
  await page.click(".wn-ok");
  assert.equal(await notes(page), null);
  assert.equal((await readLocalStorage(page))["pm:seen-version"], "0.4.1");

  await page.reload();
  await started(page);
  assert.equal(await notes(page), null, "shown once");

  // Settings › About asks for every version
  await page.evaluate(() => window.dispatchEvent(new Event("pm-whats-new")));
  await page.waitForSelector(".wn-modal");
  assert.equal((await notes(page)).versions.length, 3);
  await page.mouse.click(20, 400); // on the overlay
  assert.equal(await notes(page), null, "a click beside the card closes it");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the notes in Chinese at night; a brand-new installation only records the version", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "zh", "pm:collaborators": withKey }, colorScheme: "dark", locale: "zh-CN" });
  await started(page);
  await page.waitForSelector(".wn-modal");
  assert.equal((await notes(page)).title, "Penmoor 0.4.1 更新了什么", "an installation from before the check: this version's notes");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
  await screenshot(page, "onboarding-notes-one-zh-dark");
  await page.click(".wn-earlier");
  assert.equal((await notes(page)).versions[1][1], "版本 0.4.0");
  await screenshot(page, "onboarding-notes-all-zh-dark");
  await page.context().close();

  const fresh = await openPage(app.browser, app.url + "/");
  await started(fresh);
  assert.equal(await notes(fresh), null);
  assert.equal(await fresh.evaluate(() => !!document.querySelector(".wg-modal")), true);
  assert.equal((await readLocalStorage(fresh))["pm:seen-version"], "0.4.1");
  await fresh.context().close();
});

test("the update notice: shown for a newer version, downloads from the product's site, stays away once closed", async () => {
  siteAnswers({ version: "0.4.2", url: "https://downloads.elsewhere.example/Penmoor.dmg" });
  const asked = site.asked;
  const page = await openPage(app.browser, app.url + "/", {
    bridge: shell("0.4.1"),
    localStorage: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": withKey },
  });
  await started(page);
  await page.waitForSelector(".update-bar");
  assert.equal(site.asked, asked + 1, "one check per start");
  assert.equal(await page.textContent(".update-bar-text"), "A new version of Penmoor (0.4.2) is out.");
  await screenshot(page, "onboarding-update-notice");
  await page.click(".update-bar-download");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().opened.length > 0);
  assert.deepEqual((await fakeBridgeState(page)).opened, ["https://penmoor.app/#download"], "an address off the product's site is not opened");

  const changed = page.evaluate(() => new Promise((resolve) => window.addEventListener("pm-settings-changed", () => resolve(true), { once: true })));
  await page.click(".update-bar-close");
  assert.equal(await changed, true);
  assert.equal(await page.$(".update-bar"), null);
  assert.equal((await readLocalStorage(page))["pm:update-dismissed"], "0.4.2");

  await page.reload();
  await started(page);
  await page.waitForFunction((n) => window.__PENMOOR__.__fake.snapshot().log.filter((l) => l.op === "http.fetch").length >= n, 1);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  assert.equal(await page.$(".update-bar"), null, "the closed version stays away");

  siteAnswers({ version: "0.4.3", url: "https://penmoor.app/download/0.4.3" });
  await page.reload();
  await started(page);
  await page.waitForSelector(".update-bar");
  assert.equal(await page.textContent(".update-bar-text"), "A new version of Penmoor (0.4.3) is out.");
  await page.click(".update-bar-download");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().opened.length > 1);
  assert.equal((await fakeBridgeState(page)).opened.at(-1), "https://penmoor.app/download/0.4.3");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("no notice for the same version, a broken file or a failing site; no check outside the shell", async () => {
  for (const [file, status] of [[{ version: "0.4.1" }, 200], ["<html>down for maintenance</html>", 200], [{ version: "9.0.0" }, 503]]) {
    siteAnswers(file, status);
    const asked = site.asked;
    const page = await openPage(app.browser, app.url + "/", { bridge: shell("0.4.1"), localStorage: { "pm:seen-version": "0.4.1", "pm:collaborators": withKey } });
    await started(page);
    await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().log.some((l) => l.op === "http.fetch"));
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    assert.equal(site.asked, asked + 1);
    assert.equal(await page.$(".update-bar"), null, JSON.stringify(file));
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }

  siteAnswers({ version: "9.0.0" });
  const asked = site.asked;
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:seen-version": "0.4.0", "pm:collaborators": withKey } });
  await started(page);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  assert.equal(site.asked, asked, "a plain browser does not ask");
  assert.equal(await page.$(".update-bar"), null);
  await page.context().close();
});
