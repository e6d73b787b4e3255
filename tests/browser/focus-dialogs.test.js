// The keyboard as a person uses it: the focus ring stands out in both themes,
// and every dialog takes the focus, keeps Tab inside, closes on Escape (the
// topmost only) and gives the focus back to what opened it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, screenshot } from "../support/browser.js";

const app = appUnderTest();

const KEY = "sk-0123456789abcdef0123456789abcdef";
const withKey = JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: KEY, name: "", enabled: true }]);
const quiet = { "pm:ui-lang": "en", "pm:seen-version": "0.4.1", "pm:collaborators": withKey };

async function started(page) {
  await page.waitForSelector(".mode-switch");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
}

/** Where the focus is: whether it is inside `selector`, and a short name of the element. */
const focusIn = (page, selector) =>
  page.evaluate((s) => {
    const a = document.activeElement;
    const box = document.querySelector(s);
    return { inside: !!box && box.contains(a), what: a ? a.tagName.toLowerCase() + "." + String(a.className).split(" ")[0] : null };
  }, selector);

/** Tabs `n` times forward, then `n` times back; every stop is inside the dialog. */
async function walk(page, selector, n) {
  const stops = [];
  for (const key of ["Tab", "Shift+Tab"]) {
    for (let i = 0; i < n; i++) {
      await page.keyboard.press(key);
      const f = await focusIn(page, selector);
      assert.ok(f.inside, `${key} #${i + 1} left ${selector} for ${f.what}`);
      stops.push(f.what);
    }
  }
  return stops;
}

/** WCAG contrast of two CSS colours (rgb()/rgba() over the page's own colour). */
function contrast(a, b) {
  const lum = ([r, g, bl]) => {
    const f = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(bl);
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}
const rgb = (css) => css.match(/[\d.]+/g).slice(0, 3).map(Number);

test("the focus ring stands out at least 3:1 from the page, cards and fields, by day and by night, and fields show it too", async () => {
  for (const colorScheme of ["light", "dark"]) {
    const page = await openPage(app.browser, app.url + "/", { localStorage: quiet, colorScheme });
    await started(page);
    await page.focus(".settings-btn");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".st-panel");
    await page.evaluate(() => new Promise((r) => setTimeout(r, 600)));
    // Tab until a text field holds the focus, and note a button on the way.
    let button = null;
    let field = null;
    for (let i = 0; i < 60 && !(button && field); i++) {
      await page.keyboard.press("Tab");
      const got = await page.evaluate(() => {
        const a = document.activeElement;
        const s = getComputedStyle(a);
        return { tag: a.tagName, type: a.type, style: s.outlineStyle, width: parseFloat(s.outlineWidth), color: s.outlineColor };
      });
      if (got.tag === "BUTTON" && !button) button = got;
      if (got.tag === "INPUT" && got.type === "text" && !field) field = got;
    }
    assert.ok(button && field, "Tab reaches a button and a text field");
    const surfaces = await page.evaluate(() => {
      const css = getComputedStyle(document.documentElement);
      return ["--k-bg-FBF7F1", "--k-bg-FFFFFF", "--k-bg-FDFBF7", "--k-bg-F3EEE3"].map((v) => css.getPropertyValue(v).trim());
    });
    const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
    for (const [what, f] of [["button", button], ["field", field]]) {
      assert.equal(f.style, "solid", `${colorScheme} ${what} has a ring`);
      assert.ok(f.width >= 2, `${colorScheme} ${what} ring is at least 2 px`);
      for (const bg of surfaces) {
        const c = contrast(rgb(f.color), hex(bg));
        assert.ok(c >= 3, `${colorScheme} ${what} ring ${f.color} on ${bg}: ${c.toFixed(2)}:1`);
      }
    }
    // The palette is untouched: the page background keeps its value.
    assert.equal(surfaces[0], colorScheme === "light" ? "#FBF7F1" : "#2F2A22");
    await screenshot(page, `focus-ring-${colorScheme}`);
    await page.context().close();
  }
});

test("the first-run guide and the release notes hold the focus and close on Escape", async () => {
  const fresh = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "en" } });
  await started(fresh);
  await fresh.waitForSelector(".wg-modal");
  assert.equal((await focusIn(fresh, ".wg-modal")).inside, true, "the guide takes the focus");
  const stops = await walk(fresh, ".wg-modal", 8);
  assert.ok(new Set(stops).size >= 3, "Tab visits the guide's fields and buttons: " + stops.join(" "));
  await fresh.keyboard.press("Escape");
  assert.equal(await fresh.$(".wg-modal"), null, "Escape closes the guide");
  await fresh.context().close();

  const upgraded = await openPage(app.browser, app.url + "/", { localStorage: { ...quiet, "pm:seen-version": "0.4.0" } });
  await started(upgraded);
  await upgraded.waitForSelector(".wn-modal");
  assert.equal((await focusIn(upgraded, ".wn-modal")).what, "button.pm-close-btn");
  await walk(upgraded, ".wn-modal", 5);
  await upgraded.keyboard.press("Escape");
  assert.equal(await upgraded.$(".wn-modal"), null);
  await upgraded.context().close();
});

test("the settings drawer, the notes over it and the knowledge base: Tab stays inside, Escape closes the top one, the focus goes back", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: quiet });
  await started(page);

  await page.focus(".settings-btn");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".st-panel");
  assert.equal((await focusIn(page, ".st-panel")).inside, true, "the drawer takes the focus");
  await walk(page, ".st-panel", 45);

  // The release notes over the drawer.
  await page.focus(".st-whats-new");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".wn-modal");
  assert.equal((await focusIn(page, ".wn-modal")).inside, true);
  await walk(page, ".wn-modal", 4);
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".wn-modal"), null, "Escape closes the notes");
  assert.notEqual(await page.$(".st-panel"), null, "but not the drawer under them");
  assert.equal((await focusIn(page, ".st-panel")).what, "button.pm-icon-btn", "back on What's new");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".st-panel"), null);
  assert.equal((await focusIn(page, ".mode-switch")).what, "button.settings-btn", "back on the gear");

  // The knowledge base.
  await page.focus(".kb-btn");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".kb-panel");
  assert.equal((await focusIn(page, ".kb-panel")).inside, true);
  await walk(page, ".kb-panel", 3);
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".kb-panel"), null);
  assert.equal((await focusIn(page, ".mode-switch")).what, "button.kb-btn", "back on the knowledge-base button");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("tooltips say what is true now; the active mode's bold label never shifts the bar; no favicon is asked for", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: quiet });
  const asked = [];
  page.on("request", (r) => asked.push(new URL(r.url()).pathname));
  await page.reload();
  await started(page);
  const tip = (sel) => page.$eval(sel, (el) => getComputedStyle(el, "::after").content);
  await page.hover(".theme-toggle");
  assert.match(await tip(".theme-toggle"), /^"Day — switch to night/);
  await page.click(".theme-toggle");
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark" && !document.documentElement.classList.contains("vt-theme"));
  await page.hover(".theme-toggle");
  assert.match(await tip(".theme-toggle"), /^"Night — switch to day/, "the tooltip changes with the switch, under the pointer");

  const lefts = () => page.$$eval(".mode-switch > button", (bs) => bs.map((b) => Math.round(b.getBoundingClientRect().left)));
  const before = await lefts();
  await page.click('.mode-switch-btn[data-mode="read"]');
  await page.waitForSelector('.mode-switch-btn[data-mode="read"].active');
  assert.deepEqual(await lefts(), before, "every button keeps its place");

  await page.click(".settings-btn");
  await page.waitForSelector(".st-panel");
  // Hover only once the drawer has slid in, so the pointer lands where the card is.
  await page.waitForFunction(() => document.querySelector(".st-panel").getAnimations().every((a) => a.playState !== "running"));
  assert.equal(await tip(".settings-btn"), "none", "the gear's tooltip is gone while the drawer is open");
  await page.hover(".st-card-toggle");
  assert.equal(await tip(".st-card-line"), '"Open to change"');
  await page.click(".st-card-toggle");
  assert.equal(await tip(".st-card-line"), '"Fold"', "the card's tooltip changes when it opens");
  assert.ok(!asked.includes("/favicon.ico"), "the page names its own icon");
  await page.context().close();
});
