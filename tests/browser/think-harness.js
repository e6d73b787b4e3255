// Shared steps of Think mode's browser tests: the page inside the fake shell
// (so AI answers stream through its HTTP service and can be held), opened on
// Think with the first-run guide and the release notes already seen, and
// readers for what the screen shows and what the data folder holds.
import { openPage, screenshot } from "../support/browser.js";
import { ADA, BO, storedRecords, logShown, settled } from "./harness/mode-records.js";

export { ADA, BO, settled };

/** Think mode in a fresh page; `collabs` null leaves the collaborator list unset (no AI set up). */
export async function openThink(app, ai, { lang = "en", collabs = [ADA, BO], username = "Mia", searchKey = null, colorScheme = "light", viewport, extra = {} } = {}) {
  const ls = { "pm:ui-lang": lang, "pm:seen-version": "99.0.0", "pm:app-mode": "think", ...extra };
  if (collabs) ls["pm:collaborators"] = JSON.stringify(collabs);
  if (username !== null) ls["pm:username"] = username;
  if (searchKey) ls["pm:tavilykey"] = searchKey;
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    colorScheme,
    ...(viewport ? { viewport } : {}),
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: ls,
    bridge: { hosts: ai.hosts },
  });
  await page.waitForSelector(".tk-app");
  return page;
}

/** The AI calls the fake service received (web searches and other requests left out). */
export const aiCalls = (ai) => ai.requests.filter((r) => r.format === "anthropic" || r.format === "openai");

/** The Think records of the data folder, parsed, by store key. */
export const thinkFiles = (page) =>
  storedRecords(page, "think-", (name) => name.replace(/^think-session-v1_/, "think-session-v1:").replace(/_(chat|notes)$/, ":$1"));

/** The chat as drawn: [name, text] per message, notices as ["notice", text]. */
export const chatShown = (page) => logShown(page, ".tk-chat-log");

/** The notes column: [text, author, pinned] per card, in screen order, and its labels. */
export function notesShown(page) {
  return page.$eval(".tk-notes-col", (col) => ({
    labels: [...col.querySelectorAll(".tk-notes-label")].map((l) => l.textContent),
    notes: [...col.querySelectorAll(".tk-note")].map((n) => [n.querySelector(".tk-note-text").textContent, n.querySelector(".tk-note-by").textContent, n.classList.contains("pinned")]),
  }));
}

export async function startTopic(page, text) {
  await page.fill(".tk-start-input", text);
  await page.press(".tk-start-input", "Enter");
}

export async function send(page, text) {
  await page.fill(".tk-chat-input", text);
  await page.press(".tk-chat-input", "Enter");
}

export async function openHistory(page) {
  await page.click(".tk-history-btn");
  await page.waitForSelector(".tk-history");
}

export async function openFromHistory(page, title) {
  await openHistory(page);
  await page.click(`.tk-history-row:has(.tk-history-title:text-is("${title}")) .tk-history-open`);
  await page.waitForSelector(".tk-history", { state: "detached" });
}

export { screenshot };
