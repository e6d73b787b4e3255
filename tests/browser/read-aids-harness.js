// Shared steps of the reading aids' browser tests: Read mode inside the fake
// shell (AI answers stream through its HTTP service and can be held), stored
// readings, the records of the data folder, and a fake translator that
// answers from each request.
import { openPage } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { storedReadings } from "./read-harness.js";

export const ADA = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "sk-ant-ada-0001", name: "Ada", persona: "", enabled: true };
export const BO = { id: "bo", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "sk-ds-bo-0002", name: "Bo", persona: "", enabled: true };

/** Read mode in a fresh page inside the fake shell, with `readings` stored. */
export async function openAids(app, ai, readings, { lang = "en", collabs = [ADA], extra = {}, bridge = {} } = {}) {
  const ls = storedReadings(readings, {
    extra: { "pm:ui-lang": lang, "pm:seen-version": "99.0.0", "pm:collaborators": JSON.stringify(collabs), "pm:username": "Mia", ...extra },
  });
  const page = await openPage(app.browser, app.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: ls,
    bridge: { hosts: ai.hosts, ...bridge },
  });
  await page.waitForSelector(".rd-mode");
  return page;
}

/** Opens a stored reading from the library. */
export async function openReading(page, id) {
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${id}"] .rd-library-open`);
  await page.waitForSelector(".rd-reading");
  await page.waitForFunction(() => !document.querySelector(".rd-library-open"));
}

/** A stored reading from the data folder, parsed (undefined when absent). */
export async function storedReading(page, id) {
  const files = (await fakeBridgeState(page)).appData;
  const text = files["read-session-v1_" + id + ".json"];
  return text === undefined ? undefined : JSON.parse(text);
}

/** The AI calls the fake service received, of one usage feature's kind (by the system text's start). */
export const aiCalls = (ai, start = "") =>
  ai.requests.filter((r) => (r.format === "anthropic" || r.format === "openai") && String(r.system || "").startsWith(start));

export const TRANSLATOR = "You are a precise translator";

/** The paragraph numbers a translation request asks for. */
export const askedParas = (req) => [...String(req.prompt).matchAll(/^PARAGRAPH (\d+):$/gm)].map((m) => Number(m[1]));

/**
 * A translation reply built from the request: sentence k of paragraph n
 * becomes "译n.k"; paragraphs in `leaveOut` are left out (once each).
 */
export function translationReply(req, leaveOut = new Set()) {
  const out = [];
  for (const block of String(req.prompt).split("\n\n")) {
    const m = /^PARAGRAPH (\d+):\n([\s\S]*)$/.exec(block);
    if (!m) continue;
    const n = Number(m[1]);
    if (leaveOut.has(n)) {
      leaveOut.delete(n);
      continue;
    }
    const count = m[2].split("\n").length;
    out.push({ p: n, t: Array.from({ length: count }, (_, k) => `译${n}.${k}`) });
  }
  return JSON.stringify({ paragraphs: out });
}
