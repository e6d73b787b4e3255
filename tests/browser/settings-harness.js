// Shared steps of the Settings drawer's browser tests: the page started with the
// first-run guide already seen, the drawer opened from the mode bar, a record
// of what the open mode would read at each "pm-settings-changed", and the keys
// as the page keeps them (the browser vault or the fake shell's keyring).
import { before, after } from "node:test";
import { openPage, readLocalStorage } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { startFakeAi } from "../support/fake-ai.js";

/** For a test file: the fake AI services on loopback, started before its tests and stopped after them (`fake.ai`). */
export function useFakeAi() {
  const fake = { ai: null };
  before(async () => {
    fake.ai = await startFakeAi();
  });
  after(async () => {
    await fake.ai?.close();
  });
  return fake;
}

// Any version seen at a later start than this one: no release notes come up.
const SEEN = "99.0.0";

/**
 * The page in a plain browser (or inside the fake shell with `bridge`), started,
 * in English unless `lang` says otherwise, with the first-run guide and this
 * version's release notes already seen.
 */
export async function openApp(app, { lang = "en", localStorage = {}, ...opts } = {}) {
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: { "pm:ui-lang": lang, "pm:seen-version": SEEN, ...localStorage },
    ...opts,
  });
  await page.waitForSelector(".mode-switch");
  return page;
}

export async function openDrawer(page) {
  await page.click(".settings-btn");
  await page.waitForSelector(".st-panel");
}

/** The card of a collaborator, by id. */
export const card = (page, id) => page.locator(`.st-card[data-id="${id}"]`);

/** The ids of the cards, top to bottom. */
export const cardIds = (page) => page.$$eval(".st-card", (cards) => cards.map((c) => c.dataset.id));

/**
 * From now on, every "pm-settings-changed" records what the open mode reads
 * when it hears it: the stored list (names, services, switches, whether a key
 * is kept), the person's name, the quick answerer and the chime-in switch.
 */
export function watchSettings(page) {
  return page.evaluate(() => {
    window.__heard = [];
    window.addEventListener("pm-settings-changed", () => {
      let list = [];
      try {
        list = JSON.parse(localStorage.getItem("pm:collaborators") || "[]");
      } catch {
        list = [];
      }
      window.__heard.push({
        list: list.map((c) => ({
          id: c.id,
          name: c.name,
          providerId: c.providerId,
          modelId: c.modelId,
          enabled: c.enabled,
          ...("colorIdx" in c ? { colorIdx: c.colorIdx } : {}),
          keyed: !!c.apiKey,
        })),
        username: localStorage.getItem("pm:username"),
        quick: localStorage.getItem("pm:quick-answerer"),
        autonomy: localStorage.getItem("pm:autonomy"),
        writeOpen: !!document.querySelector('main[data-mode="write"]'),
      });
    });
  });
}

/** What the open mode heard last, and how often it heard anything. */
export async function heard(page) {
  const all = await page.evaluate(() => window.__heard);
  return { count: all.length, last: all[all.length - 1] };
}

/** The references kept in the plain browser's key vault. */
export function vaultRefs(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open("penmoor-vault");
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const keys = req.result.transaction("entries", "readonly").objectStore("entries").getAllKeys();
          keys.onsuccess = () => resolve(keys.result.slice().sort());
          keys.onerror = () => reject(keys.error);
        };
      }),
  );
}

/**
 * Everything the page keeps in the clear: local storage and, inside the fake
 * shell, the data folder (the backup folder is left out: a backup carries the
 * keys, which is what the person makes it for).
 */
export async function keptInTheClear(page, { shell = false } = {}) {
  const kept = { local: await readLocalStorage(page) };
  if (shell) kept.files = (await fakeBridgeState(page)).appData;
  return JSON.stringify(kept);
}

/** The text the person can see in the drawer, tooltips and accessible names included. */
export function drawerWords(page) {
  return page.$eval(".st-panel", (panel) => {
    const words = [panel.innerText];
    for (const el of panel.querySelectorAll("[title], [aria-label], [placeholder]")) {
      words.push(el.getAttribute("title") || "", el.getAttribute("aria-label") || "", el.getAttribute("placeholder") || "");
    }
    return words.join("\n");
  });
}
