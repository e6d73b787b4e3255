// Day and night, reduced motion, and screenshots of the shared look in both
// themes at the window's usual and smallest sizes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { screenshot } from "../support/browser.js";
import { useLookHarness } from "./harness/look-server.js";

const { open } = useLookHarness();

const look = (page) =>
  page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    page: getComputedStyle(document.body).backgroundColor,
    text: getComputedStyle(document.body).color,
    scheme: getComputedStyle(document.documentElement).colorScheme,
  }));

const themeIs = (page, theme) =>
  page.waitForFunction((t) => document.documentElement.getAttribute("data-theme") === t, theme, { timeout: 5000 });

const DAY = { theme: "light", page: "rgb(251, 247, 241)", text: "rgb(43, 42, 38)", scheme: "light" };
const NIGHT = { theme: "dark", page: "rgb(47, 42, 34)", text: "rgb(215, 215, 212)", scheme: "dark" };

test("the theme follows the system until the switch overrides it for the run", async () => {
  const page = await open({ colorScheme: "dark" });
  assert.deepEqual(await look(page), NIGHT);
  await page.emulateMedia({ colorScheme: "light" });
  await themeIs(page, "light");
  assert.deepEqual(await look(page), DAY, "no override: the system's change is followed");
  await page.emulateMedia({ colorScheme: "dark" });
  await themeIs(page, "dark");

  await page.evaluate(() => {
    window.__fades = [];
    new MutationObserver(() => window.__fades.push(document.documentElement.classList.contains("theme-fading"))).observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  });
  await page.getByTestId("theme").click();
  assert.equal(await page.evaluate(() => sessionStorage.getItem("pm:theme")), "light");
  await page.waitForFunction(() => !document.documentElement.classList.contains("theme-fading"), null, { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => window.__fades), [true, false], "the colours cross-faded");
  // the last frames of the fade may still be drawing when its class goes
  let seen = await look(page);
  for (let i = 0; i < 40 && JSON.stringify(seen) !== JSON.stringify(DAY); i++) {
    await page.waitForTimeout(50);
    seen = await look(page);
  }
  assert.deepEqual(seen, DAY);
  await page.emulateMedia({ colorScheme: "light" });
  await page.emulateMedia({ colorScheme: "dark" });
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 50))));
  assert.equal((await look(page)).theme, "light", "with an override the system changes nothing");

  await page.reload();
  await page.waitForSelector(".pm-msg");
  assert.equal((await look(page)).theme, "light", "the override lasts for the run");
  await page.context().close();

  const next = await open({ colorScheme: "dark" });
  assert.equal((await look(next)).theme, "dark", "a new run follows the system again");
  await next.context().close();
});

test("without view transitions' help, reduced motion cuts every animation and transition", async () => {
  const page = await open({ reducedMotion: "reduce" });
  await page.getByRole("button", { name: "Export this reading" }).click();
  const timing = await page.evaluate(() => {
    const menu = getComputedStyle(document.querySelector(".pm-menu"));
    const button = getComputedStyle(document.querySelector(".pm-icon-btn"));
    return { anim: parseFloat(menu.animationDuration), delay: menu.animationDelay, trans: button.transitionDuration.split(",").map(parseFloat) };
  });
  assert.ok(timing.anim < 0.001, `menu animation lasts ${timing.anim}s`);
  assert.equal(timing.delay, "0s");
  assert.ok(timing.trans.every((s) => s < 0.001), `button transitions last ${timing.trans}`);
  await page.context().close();

  const moving = await open();
  await moving.getByRole("button", { name: "Export this reading" }).click();
  assert.equal(await moving.evaluate(() => getComputedStyle(document.querySelector(".pm-menu")).animationDuration), "0.28s");
  await moving.context().close();
});

test("the look in both themes at 1200 × 800 and 720 × 480: nothing overflows or overlaps", async () => {
  for (const viewport of [{ width: 1200, height: 800 }, { width: 720, height: 480 }]) {
    for (const colorScheme of ["light", "dark"]) {
      for (const lang of ["en", "zh"]) {
        const page = await open({ viewport, colorScheme, localStorage: { "pm:ui-lang": lang } });
        const name = `look-${colorScheme}-${lang}-${viewport.width}x${viewport.height}`;
        await page.locator("[data-testid=log]").evaluate((el) => (el.scrollTop = el.scrollHeight));
        await page.waitForTimeout(600); // the newest messages float in
        await screenshot(page, name + "-chat");
        await page.getByTestId("chat").locator(".pm-chat-search-toggle").click();
        await page.getByTestId("chat").locator(".pm-chat-search-field").fill(lang === "zh" ? "要约" : "offer");
        await page.getByRole("button", { name: lang === "zh" ? "导出这篇阅读" : "Export this reading" }).click();
        await page.waitForTimeout(600); // let the menu and messages settle
        const problems = await page.evaluate(() => {
          const out = [];
          const doc = document.documentElement;
          if (doc.scrollWidth > window.innerWidth) out.push(`page is ${doc.scrollWidth}px wide`);
          const inside = (el, box) => {
            const r = el.getBoundingClientRect();
            return r.left >= box.left - 1 && r.right <= box.right + 1;
          };
          const panel = document.querySelector("[data-testid=chat]");
          const chat = panel.getBoundingClientRect();
          if (chat.right > window.innerWidth || chat.bottom > window.innerHeight) out.push("chat panel leaves the window");
          for (const el of panel.querySelectorAll(".pm-msg, .pm-notice, .pm-chat-search, .pm-chat-input-row")) {
            if (!inside(el, chat)) out.push(`${el.className} leaves the chat panel`);
          }
          const menu = document.querySelector(".pm-menu").getBoundingClientRect();
          if (menu.left < 0 || menu.right > window.innerWidth) out.push("menu leaves the window");
          for (const el of document.querySelectorAll(".pm-menu-item-title, .pm-msg-name, .pm-chat-title")) {
            if (el.scrollWidth > el.clientWidth + 1) out.push(`${el.textContent} is cut`);
          }
          return out;
        });
        assert.deepEqual(problems, [], `${colorScheme} ${lang} ${viewport.width}×${viewport.height}`);
        await screenshot(page, name + "-search-menu");
        assert.deepEqual(page.pageErrors, []);
        await page.context().close();
      }
    }
  }
});

test("the window height follows resizes, the harness filling the window at every size", async () => {
  const page = await open();
  const appH = () => page.evaluate(() => document.documentElement.style.getPropertyValue("--app-h"));
  assert.equal(await appH(), "800px");
  await page.setViewportSize({ width: 900, height: 560 });
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue("--app-h") === "560px", null, { timeout: 5000 });
  // a stale value is put right by the next visibility change
  await page.evaluate(() => {
    document.documentElement.style.setProperty("--app-h", "1200px");
    document.dispatchEvent(new Event("visibilitychange"));
  });
  assert.equal(await appH(), "560px");
  assert.equal(await page.evaluate(() => Math.round(document.querySelector(".look-harness").getBoundingClientRect().height)), 560);
  await page.context().close();
});

test("view transitions: the day/night circle and the mode slide run with their curves and end cleanly", async () => {
  const page = await open();
  const seen = await page.evaluate(async () => {
    const root = document.documentElement;
    root.style.setProperty("--vt-x", "100px");
    root.style.setProperty("--vt-y", "20px");
    root.style.setProperty("--vt-r", "1300px");
    const log = [];
    let during = null;
    await new Promise((done) => {
      window.__look.withViewTransition(
        "vt-theme",
        () => window.__look.setThemeOverride("dark", true),
        () => {
          log.push("after");
          requestAnimationFrame(() => {
            during = {
              cls: root.classList.contains("vt-theme"),
              anims: document.getAnimations().filter((a) => a.effect?.pseudoElement).map((a) => [a.effect.pseudoElement, a.animationName, a.effect.getTiming().duration]),
            };
          });
        },
        () => {
          log.push("cleanup");
          done();
        },
      );
    });
    return { log, during, cls: root.classList.contains("vt-theme"), theme: root.getAttribute("data-theme") };
  });
  assert.deepEqual(seen.log, ["after", "cleanup"]);
  assert.equal(seen.during.cls, true);
  assert.deepEqual(seen.during.anims.find((a) => a[0] === "::view-transition-new(root)"), ["::view-transition-new(root)", "pm-vt-reveal", 750]);
  assert.equal(seen.cls, false);
  assert.equal(seen.theme, "dark");

  // A busy machine may skip a transition whole (no frame was ready in time):
  // then it is run again, up to three times, before its animations are judged.
  const slideOnce = () => page.evaluate(async () => {
    const chat = document.querySelector("[data-testid=chat]");
    let anims = [];
    await new Promise((done) => {
      chat.style.viewTransitionName = "stage";
      window.__look.withViewTransition(
        "vt-mode",
        () => {},
        () => {
          // the pseudo-elements' animations start a frame or two after the change
          const grab = (left) => {
            anims = document.getAnimations().filter((a) => a.effect?.pseudoElement).map((a) => [a.effect.pseudoElement, a.animationName]);
            if (!anims.some((a) => a[0].includes("(stage)")) && left) requestAnimationFrame(() => grab(left - 1));
          };
          requestAnimationFrame(() => grab(30));
        },
        () => {
          chat.style.viewTransitionName = "";
          done();
        },
      );
    });
    return anims;
  });
  let slide = await slideOnce();
  for (let again = 0; again < 2 && slide.length === 0; again++) slide = await slideOnce();
  assert.ok(slide.some(([p, n]) => p === "::view-transition-old(stage)" && n === "pm-stage-leave"), JSON.stringify(slide));
  assert.ok(slide.some(([p, n]) => p === "::view-transition-new(stage)" && n === "pm-stage-enter"), JSON.stringify(slide));
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
