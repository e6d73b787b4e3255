// Readers shared by the browser tests of the modes whose AIs talk in a chat
// log and keep their records in the data folder of the fake shell.
import { fakeBridgeState } from "../../support/fake-bridge.js";

export const ADA = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "sk-ant-ada-0001", name: "Ada", persona: "", enabled: true };
export const BO = { id: "bo", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "sk-ds-bo-0002", name: "Bo", persona: "", enabled: true };

/**
 * The data folder's files whose names start with `prefix`, parsed (kept as
 * text when they are not JSON), by the store key `keyOf(name without .json)`.
 */
export async function storedRecords(page, prefix, keyOf) {
  const files = (await fakeBridgeState(page)).appData;
  const out = {};
  for (const [name, text] of Object.entries(files)) {
    if (!name.startsWith(prefix)) continue;
    const key = keyOf(name.replace(/\.json$/, ""));
    try {
      out[key] = JSON.parse(text);
    } catch {
      out[key] = text;
    }
  }
  return out;
}

/** A chat log as drawn: [name, text, tag?] per message, notices as ["notice", text]. */
export function logShown(page, logSelector, skipClasses = []) {
  return page.$$eval(
    logSelector + " > *",
    (els, skip) =>
      els
        .filter((el) => !el.classList.contains("pm-live-replies") && !skip.some((c) => el.classList.contains(c)))
        .map((el) =>
          el.classList.contains("pm-notice")
            ? ["notice", el.querySelector(".pm-notice-text").textContent]
            : [el.querySelector(".pm-msg-name")?.textContent, el.querySelector(".pm-msg-body")?.textContent, el.querySelector(".pm-msg-tag")?.textContent || ""].filter((x, i) => i < 2 || x),
        ),
    skipClasses,
  );
}

/** Waits until no collaborator is busy (the brand dot stops pulsing). */
export async function settled(page) {
  await page.waitForFunction(() => !document.querySelector(".pm-brand-dot.busy"));
}
