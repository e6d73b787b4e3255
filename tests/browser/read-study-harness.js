// Shared set-up of the study-aid browser tests (notes, the article's map,
// terms): Read mode inside the fake shell, so AI answers stream through its
// HTTP service (and can be held at a gate), records live as files in the data
// folder, and saving goes through the native Save dialog.
import { openPage } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { storedReadings } from "./read-harness.js";

import { ADA, BO } from "./read-aids-harness.js";

export { ADA, BO, openReading } from "./read-aids-harness.js";

/** Read mode in the fake shell with `readings` stored (carried into the data folder at the first store use). */
export async function openStudy(app, ai, { readings = [], chats = {}, collabs = [ADA, BO], lang = "en", bridge = {}, extra = {} } = {}) {
  const ls = { ...(readings.length ? storedReadings(readings, { chats }) : { "pm:app-mode": "read" }), "pm:ui-lang": lang, "pm:seen-version": "99.0.0", ...extra };
  if (collabs) ls["pm:collaborators"] = JSON.stringify(collabs);
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: ls,
    bridge: { hosts: ai.hosts, ...bridge },
  });
  await page.waitForSelector(".rd-mode");
  return page;
}

/** Chooses an item of the "Tidy up ▾" menu. */
export async function tidyItem(page, label) {
  await page.click(".rd-topbar .pm-menu-wrap > button");
  await page.click(`.pm-menu-item:has(.pm-menu-item-title:text-is("${label}"))`);
}

/** A data-folder record, parsed (undefined when there is no such file; the text when it is no JSON). */
export async function dataFile(page, key) {
  const files = (await fakeBridgeState(page)).appData;
  const name = key.replace(/[^A-Za-z0-9._-]/g, "_") + ".json";
  if (!(name in files)) return undefined;
  try {
    return JSON.parse(files[name]);
  } catch {
    return files[name];
  }
}

/** The AI calls the fake service received. */
export const aiCalls = (ai) => ai.requests.filter((r) => r.format === "anthropic" || r.format === "openai");
