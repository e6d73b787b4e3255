// Serves the look-and-widgets harness page: the page's own style sheets and
// window-height script, the UI library's builds, and the harness bundle.
import { openPage } from "../../support/browser.js";
import { useHarnessServer } from "./serve-harness.js";

const HARNESS_CSS = `
.look-harness { display: flex; flex-direction: column; height: var(--app-h, 100vh); }
.look-main { flex: 1; min-height: 0; display: flex; gap: 20px; padding: 16px 20px; overflow: auto; align-items: flex-start; }
.look-side { flex: 1; min-width: 0; display: flex; flex-direction: column; gap: 14px; }
.look-row { display: flex; flex-wrap: wrap; gap: 8px; align-items: center; }
.look-icons { color: var(--k-fg-5A5548); gap: 10px; }
.look-icon { display: inline-flex; }
.look-second { border: 1px solid var(--k-line-EAE3D6); border-radius: 10px; background: var(--k-bg-FFFFFF); display: flex; flex-direction: column; gap: 8px; }
.look-status { margin: 0; font-size: 12px; color: var(--k-fg-8F8570); min-height: 1em; }
.look-main .pm-chat-panel { flex: none; }
`;

/**
 * Starts Chromium and the harness for the test file. `open(options)` opens
 * the harness (options as `openPage`) once its chat is drawn; `openBare`
 * returns at once.
 */
export function useLookHarness() {
  const h = useHarnessServer({ entry: "look-harness.js", title: "look", css: HARNESS_CSS });
  const openBare = (options = {}) => openPage(h.browser, h.url + "/", options);
  const open = async (options = {}) => {
    const page = await openBare(options);
    await page.waitForSelector("[data-testid=chat] .pm-msg");
    return page;
  };
  return { open, openBare };
}
