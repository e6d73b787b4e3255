// Shared steps of the tests of Read mode's AI companions: the page inside the
// fake shell (so answers stream through its HTTP service and can be held),
// opened on Read with stored readings and two AIs, and readers for what the
// discussion, the notes and the data folder hold.
import { openPage } from "../support/browser.js";
import { ADA, BO, storedRecords, logShown, settled } from "./harness/mode-records.js";
import { storedReadings } from "./read-harness.js";

export { ADA, BO, settled };

/** Which job a request to an AI is, told by its system text. */
export const JOBS = {
  annotate: "You are annotating an article",
  comment: "You are reading an article together",
  chat: "You are discussing an article",
  check: "You are checking one note",
};
export const jobOf = (r) => Object.keys(JOBS).find((k) => typeof r.system === "string" && r.system.includes(JOBS[k])) || null;
/** A fake-service matcher: requests of `job`, to `service` when given. */
export const forJob = (job, service) => (r) => jobOf(r) === job && (!service || r.service === service);
/** The AI calls of `job` so far (web searches left out). */
export const callsOf = (ai, job) => ai.requests.filter((r) => (r.format === "anthropic" || r.format === "openai") && (!job || jobOf(r) === job));

/** Waits until `n` AI calls in all have arrived (the update check and web searches not counted). */
export async function waitForCalls(ai, n) {
  while (callsOf(ai).length < n) await ai.nextRequest();
  return callsOf(ai);
}

/**
 * Read mode in a fresh page inside the fake shell; `readings` stored, `collabs`
 * null leaves the list unset (no AI set up).
 */
export async function openReadAi(app, ai, { readings = [], chats = {}, collabs = [ADA, BO], username = "Mia", lang = "en", searchKey = null, sideTab = "discussion", colorScheme = "light", extra = {} } = {}) {
  const ls = {
    ...storedReadings(readings.length ? readings : [], { chats }),
    "pm:ui-lang": lang,
    "pm:seen-version": "99.0.0",
    "pm:app-mode": "read",
    "pm:read-side-tab": sideTab,
    ...extra,
  };
  if (!readings.length) delete ls["pm:read-session-index-v1"];
  if (collabs) ls["pm:collaborators"] = JSON.stringify(collabs);
  if (username !== null) ls["pm:username"] = username;
  if (searchKey) ls["pm:tavilykey"] = searchKey;
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    colorScheme,
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: ls,
    bridge: { hosts: ai.hosts },
  });
  await page.waitForSelector(".rd-mode");
  return page;
}

/** Opens a stored reading from the library. */
export async function openReading(page, id) {
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${id}"] .rd-library-open`);
  await page.waitForSelector(`.rd-library-row`, { state: "detached" });
  await page.waitForSelector(".rd-reading");
}

/** Starts a new reading from pasted text (two paragraphs shown). */
export async function startPasted(page, text) {
  if (await page.locator(".rd-new-article").count()) await page.click(".rd-new-article");
  await page.fill(".rd-import-box", text);
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
}

/** Read mode's records in the data folder, parsed, by store key (undefined when absent). */
export const readRecords = (page) =>
  storedRecords(page, "read-session-v1_", (name) => name.replace(/^read-session-v1_/, "read-session-v1:").replace(/_(chat|pos)$/, ":$1"));

/** The discussion as drawn: [name, text, tag?] per message, notices as ["notice", text]. */
export const talkShown = (page) => logShown(page, ".rd-talk-log", ["rd-notes-empty"]);

export async function ask(page, text) {
  await page.fill(".rd-chat-input", text);
  await page.press(".rd-chat-input", "Enter");
}
