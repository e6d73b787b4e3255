// Browser-test helpers: Debian's Chromium driven by playwright-core, against
// the built page served on loopback, as a person meets it in a plain browser.
import { before, after } from "node:test";
import { chromium } from "playwright-core";
import { mkdirSync, existsSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../../scripts/bundle.mjs";
import { serveDir } from "./server.js";
import { fakeBridgeScript } from "./fake-bridge.js";

export const DIST = join(ROOT, "dist");
export const SCREENSHOTS = join(ROOT, "test-output", "screenshots");

const ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-dev-shm-usage",
];

/**
 * Starts headless Chromium with a fresh profile; `env`, when given, is added
 * to its environment (installed-fonts.js gives one with only the installed
 * fonts). Returns { browser, close }.
 */
export async function launchBrowser({ env = null } = {}) {
  if (!existsSync("/usr/bin/chromium")) throw new Error("Chromium is missing: run `make test`, which installs it");
  // playwright gives every launch a fresh temporary profile of its own.
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGS, ...(env ? { env: { ...process.env, ...env } } : {}) });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
    },
  };
}

/** Serves dist/ (build it first with `make build`), plus extra routes. */
export function serveApp(routes = {}) {
  if (!existsSync(join(DIST, "index.html"))) throw new Error("dist/ is not built: run `make build` first");
  return serveDir(DIST, { routes });
}

/**
 * For a browser-test file: starts Chromium (with `env` added to its
 * environment) and serves dist/ (or what `serve` serves) before the file's tests, and stops both after them. Returns an
 * object whose `browser` and `url` are set once the tests run.
 */
export function appUnderTest({ serve = serveApp, env = null } = {}) {
  const app = { browser: null, url: null };
  let launched = null;
  let served = null;
  before(async () => {
    launched = await launchBrowser({ env });
    served = await serve();
    app.browser = launched.browser;
    app.url = served.url;
  });
  after(async () => {
    await launched?.close();
    await served?.close();
  });
  return app;
}

/**
 * Opens `url` in a new context of `browser`, with local and session storage
 * prepared before the page's first script runs (only on the first load, so
 * a reload shows what the page itself kept). `hostStore`, when given, is an
 * object of key → text that a hosting page offers as `window.storage`.
 * `bridge`, when given, installs the fake desktop-shell bridge with these
 * options (see fake-bridge.js), so the page runs as inside the shell.
 * Returns the page; `page.context()` is closed by the caller or with the browser.
 */
export async function openPage(browser, url, {
  localStorage = {},
  sessionStorage = {},
  hostStore = null,
  locale = "en-US",
  colorScheme = "light",
  reducedMotion = "no-preference",
  viewport = { width: 1200, height: 800 },
  initScripts = [],
  bridge = null,
} = {}) {
  const context = await browser.newContext({ locale, colorScheme, reducedMotion, viewport });
  await context.addInitScript(
    ({ ls, ss, hostStore }) => {
      if (!sessionStorage.getItem("__pm_seeded")) {
        for (const [k, v] of Object.entries(ls)) localStorage.setItem(k, v);
        for (const [k, v] of Object.entries(ss)) sessionStorage.setItem(k, v);
        sessionStorage.setItem("__pm_seeded", "1");
      }
      if (hostStore) {
        // A hosting page's shared store, kept in session storage so it survives reloads.
        const KEY = "__pm_host_store";
        const load = () => JSON.parse(sessionStorage.getItem(KEY) || JSON.stringify(hostStore));
        const save = (m) => sessionStorage.setItem(KEY, JSON.stringify(m));
        save(load());
        window.storage = {
          async get(key) { const m = load(); return key in m ? { key, value: m[key] } : null; },
          async set(key, value) { const m = load(); m[key] = String(value); save(m); return { key, value }; },
          async delete(key) { const m = load(); delete m[key]; save(m); return { key, deleted: true }; },
        };
      }
    },
    { ls: localStorage, ss: sessionStorage, hostStore },
  );
  if (bridge) await context.addInitScript(fakeBridgeScript(bridge === true ? {} : bridge));
  for (const s of initScripts) await context.addInitScript(s);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(err));
  page.pageErrors = errors;
  await page.goto(url);
  return page;
}

/** Everything under `pm:` in the page's local storage, as an object. */
export function readLocalStorage(page) {
  return page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.startsWith("pm:")) out[k] = localStorage.getItem(k);
    }
    return out;
  });
}

/** The hosting page's store (see `openPage`), as an object. */
export function readHostStore(page) {
  return page.evaluate(() => JSON.parse(sessionStorage.getItem("__pm_host_store") || "{}"));
}

/** Saves a screenshot under test-output/screenshots and returns its path. */
export async function screenshot(page, name) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const path = join(SCREENSHOTS, `${name}.png`);
  await page.screenshot({ path });
  return path;
}
