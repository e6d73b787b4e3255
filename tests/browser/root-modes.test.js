import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, readLocalStorage, screenshot } from "../support/browser.js";
import { reading, storedReadings, watchFlashes, waitForFlash } from "./read-harness.js";

const app = appUnderTest();

// The first-run guide is seen, so nothing stands over the mode screen.
async function openApp(opts = {}) {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, ...opts });
  await page.waitForSelector(".mode-switch");
  return page;
}

const screen = (page) =>
  page.evaluate(() => {
    const main = document.querySelector("main[data-mode]");
    return main ? { mode: main.dataset.mode, mount: main.dataset.mount } : null;
  });
const vtDir = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue("--vt-dir"));

test("mode switching: the stored mode, the side a screen comes from, nothing on the mode showing", async () => {
  const page = await openApp({ localStorage: { "pm:app-mode": "think" } });
  const first = await screen(page);
  assert.equal(first.mode, "think");
  assert.equal(await page.getAttribute(".root-app", "class"), "root-app viewport-locked");

  // the names the switch gives to the screens, seen as they are set
  await page.evaluate(() => {
    window.__names = [];
    new MutationObserver((records) => {
      for (const r of records) if (r.target.style && r.target.style.viewTransitionName) window.__names.push(`${r.target.dataset.mode}:${r.target.style.viewTransitionName}`);
    }).observe(document.body, { attributes: true, attributeFilter: ["style"], subtree: true });
  });

  await page.click('.mode-switch-btn[data-mode="think"]');
  assert.deepEqual(await screen(page), first, "choosing the mode showing does nothing");
  assert.equal(await vtDir(page), "");

  await page.click('.mode-switch-btn[data-mode="write"]');
  await page.waitForFunction(() => document.querySelector("main[data-mode]").dataset.mode === "write");
  assert.equal(await vtDir(page), "-1", "from Think to Write the screen comes from the left");
  await page.waitForFunction(() => !document.documentElement.classList.contains("vt-mode"));
  assert.deepEqual(await page.evaluate(() => window.__names), ["think:stage", "write:stage"], "the old screen, then the new one, carry the transition");
  assert.equal(await page.evaluate(() => [...document.querySelectorAll("[style*=view-transition-name]")].length), 0, "no name is left behind");
  assert.equal((await readLocalStorage(page))["pm:app-mode"], "write");
  assert.equal(await page.getAttribute(".root-app", "class"), "root-app");

  await page.click('.mode-switch-btn[data-mode="read"]');
  await page.waitForFunction(() => document.querySelector("main[data-mode]").dataset.mode === "read");
  assert.equal(await vtDir(page), "1", "from Write to Read the screen comes from the right");
  assert.equal(await page.getAttribute(".mode-switch-btn.active", "data-mode"), "read");
  await page.waitForFunction(() => {
    const bar = document.querySelector(".mode-switch");
    const btn = bar.querySelector(".mode-switch-btn.active");
    return bar.classList.contains("has-pill") && bar.style.getPropertyValue("--pill-x") === btn.offsetLeft + "px";
  });

  await page.reload();
  await page.waitForSelector("main[data-mode]");
  assert.equal((await screen(page)).mode, "read", "the mode is kept for the next start");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("with reduced motion a switch is immediate and the fade class stays 450 ms after the last switch", async () => {
  const page = await openApp({ reducedMotion: "reduce" });
  await page.clock.install();
  // Held still between the steps, so a slow click or mount cannot use up the 450 ms.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 100);
  const entering = () => page.evaluate(() => document.documentElement.classList.contains("mode-entering"));
  await page.click('.mode-switch-btn[data-mode="read"]');
  assert.equal((await screen(page)).mode, "read", "changed at once");
  assert.equal(await entering(), true);
  await page.clock.runFor(300);
  await page.click('.mode-switch-btn[data-mode="think"]');
  await page.clock.runFor(300);
  assert.equal(await entering(), true, "a newer switch cancels the older removal");
  await page.clock.runFor(151);
  assert.equal(await entering(), false);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("vt-mode")), false);
  await page.context().close();
});

test("a language switch relabels everything without remounting the mode screen", async () => {
  const page = await openApp();
  const before = await screen(page);
  await page.click(".settings-btn");
  await page.click('.pm-settings-panel button:has-text("中文")');
  await page.waitForFunction(() => document.documentElement.lang === "zh-CN");
  const labels = await page.$$eval(".mode-switch-btn, .kb-btn", (els) => els.map((el) => el.textContent));
  assert.deepEqual(labels, ["写作", "共读", "想一想", "知识库"]);
  assert.equal(await page.textContent("main[data-mode] .wr-dialog-title"), "选一个模板开始");
  assert.equal(await page.getAttribute(".settings-btn", "aria-label"), "设置");
  assert.deepEqual(await screen(page), before, "the same screen, not a new one");
  assert.equal((await readLocalStorage(page))["pm:ui-lang"], "zh");
  await screenshot(page, "root-language-zh");
  await page.context().close();
});

const storedReading = (id, title) => ({
  ["pm:read-session-v1:" + id]: JSON.stringify({ id, paras: ["One.", "Two.", "Three.", "Four.", "Five."], customTitle: title, annotations: [], createdAt: 1, updatedAt: 1 }),
});

test("knowledge base: the button toggles it, every opening starts afresh, a reading opens in Read mode", async () => {
  const page = await openApp({
    localStorage: {
      ...storedReading("s7", "Seven"),
      ...storedReading("s8", "Eight"),
      "pm:read-session-index-v1": JSON.stringify([{ id: "s7", title: "Seven", updatedAt: 1 }, { id: "s8", title: "Eight", updatedAt: 1 }]),
    },
  });
  const panel = () => page.evaluate(() => document.querySelector(".kb-panel")?.dataset.mount ?? null);
  // Opens the panel by the event and waits for the new panel to be drawn.
  const openKb = async (detail) => {
    const was = await panel();
    await page.evaluate((d) => window.dispatchEvent(new CustomEvent("pm-open-kb", { detail: d })), detail);
    await page.waitForFunction((m) => (document.querySelector(".kb-panel")?.dataset.mount ?? null) !== m, was);
  };

  await page.click(".kb-btn");
  assert.ok(await panel());
  assert.match(await page.getAttribute(".kb-btn", "class"), /\bon\b/);
  await page.click(".kb-btn");
  assert.equal(await panel(), null);

  await openKb("all");
  const one = await panel();
  await openKb("all");
  const two = await panel();
  assert.ok(one && two && one !== two, "the same tab twice still starts the panel afresh");
  assert.equal(await page.getAttribute(".kb-panel", "data-tab"), "all");
  await openKb({ tab: "ask" });
  assert.equal(await page.getAttribute(".kb-panel", "data-tab"), "ask");

  // from Write mode: the panel closes and Read mode opens on the reading at its paragraph
  await watchFlashes(page);
  await openKb({ tab: "all", open: { kind: "read", id: "s7", para: 3 }, words: ["law"] });
  await page.click('.kb-panel button:has-text("Open in Read mode")');
  await waitForFlash(page, 3);
  assert.equal(await panel(), null);
  assert.equal(await page.textContent(".rd-title"), "Seven");

  // with Read mode showing it jumps without remounting
  const readMount = (await screen(page)).mount;
  await openKb({ tab: "all", open: { kind: "read", id: "s8" } });
  await page.click('.kb-panel button:has-text("Open in Read mode")');
  await page.waitForFunction(() => document.querySelector(".rd-title")?.textContent === "Eight");
  await waitForFlash(page, 0);
  assert.equal((await screen(page)).mount, readMount);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the day/night switch holds for the run; Settings opens on request", async () => {
  const page = await openApp({ colorScheme: "dark" });
  const state = () =>
    page.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      checked: document.querySelector(".theme-toggle").getAttribute("aria-checked"),
      knob: document.querySelector(".theme-toggle-knob").textContent,
      kept: sessionStorage.getItem("pm:theme"),
    }));
  assert.deepEqual(await state(), { theme: "dark", checked: "true", knob: "☾", kept: null });
  await screenshot(page, "root-night");
  await page.click(".theme-toggle");
  await page.waitForFunction(() => !document.documentElement.classList.contains("vt-theme"));
  assert.deepEqual(await state(), { theme: "light", checked: "false", knob: "☀", kept: "light" });
  assert.match(await page.getAttribute(".theme-toggle", "data-tip"), /^Day — switch to night\./);

  await page.evaluate(() => window.dispatchEvent(new Event("pm-open-settings")));
  await page.waitForSelector(".pm-settings-panel");
  await page.context().close();
});

test("a screen that throws while it is drawn shows a message in its place; the mode bar, Settings and the other modes go on working", async () => {
  const page = await openApp({
    localStorage: {
      ...storedReadings([reading("old", ["An old reading."], { customTitle: "An old reading" })]),
      "pm:app-mode": "write",
      "pm:seen-version": "99.0.0",
    },
  });
  await page.waitForSelector(".wr-app");
  // The engine's date formatter failing: the library's dates of readings older than a week use it.
  await page.evaluate(() => {
    window.__formatDate = Date.prototype.toLocaleDateString;
    Date.prototype.toLocaleDateString = () => {
      throw new RangeError("the formatter broke");
    };
  });
  await page.click('.mode-switch-btn[data-mode="read"]');
  await page.click(".rd-library-btn");
  await page.waitForSelector(".pm-fault-screen");
  assert.equal(await page.textContent(".pm-fault-screen .pm-fault-text"), "Something went wrong while showing this screen. The rest of Penmoor still works.");
  await screenshot(page, "root-screen-fault");

  // Settings works over it, and the message follows the interface language
  await page.click(".settings-btn");
  await page.click('.pm-settings-panel button:has-text("中文")');
  await page.waitForFunction(() => document.documentElement.lang === "zh-CN");
  assert.equal(await page.textContent(".pm-fault-screen .pm-fault-text"), "这个页面显示时出了问题。Penmoor 的其他部分照常可用。");
  assert.equal(await page.textContent(".pm-fault-screen button"), "重新显示");
  await page.click('.pm-settings-panel button:has-text("English")');
  await page.waitForFunction(() => document.documentElement.lang === "en");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".pm-settings-panel", { state: "detached" });
  await page.click('.mode-switch-btn[data-mode="think"]');
  await page.waitForSelector(".tk-app");
  await page.click('.mode-switch-btn[data-mode="read"]');
  await page.waitForSelector(".rd-mode");

  // once the formatter works again, the screen is drawn afresh on request
  await page.click(".rd-library-btn");
  await page.waitForSelector(".pm-fault-screen");
  await page.evaluate(() => {
    Date.prototype.toLocaleDateString = window.__formatDate;
  });
  await page.getByRole("button", { name: "Show it again" }).click();
  await page.waitForSelector(".rd-mode");
  await page.click(".rd-library-btn");
  await page.waitForSelector('.rd-library-row[data-id="old"]');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
