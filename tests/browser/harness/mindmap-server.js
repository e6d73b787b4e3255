// Serves the mind-map harness page: the page's own style sheets and
// window-height script, the UI library's builds, and the harness bundle.
import { openPage } from "../../support/browser.js";
import { useHarnessServer } from "./serve-harness.js";

const HARNESS_CSS = `
.mm-harness { padding: 20px; }
`;

/**
 * Starts Chromium and the harness for the test file. `open(options)` opens the
 * harness (options as `openPage`, plus `query`) once the dialog is drawn.
 */
export function useMindMapHarness() {
  const h = useHarnessServer({ entry: "mindmap-harness.js", title: "mind map", css: HARNESS_CSS });
  const open = async ({ query = "", ...options } = {}) => {
    const page = await openPage(h.browser, h.url + "/" + (query ? "?" + query : ""), options);
    await page.waitForSelector(".mm-modal");
    return page;
  };
  return { open };
}

// ---- what the tests read and do on the page ------------------------------------------

/** The box showing `label`. */
export const boxOf = (page, label) => page.locator(`.mm-node[aria-label="${label.replace(/["\\]/g, "\\$&")}"]`);

/** Every tree the dialog handed to onSave, oldest first. */
export const savedTrees = (page) => page.evaluate(() => window.__mm.saves);

/** What the harness recorded besides the saves. */
export const calls = (page) => page.evaluate(() => ({ generates: window.__mm.generates, closes: window.__mm.closes, jumps: window.__mm.jumps }));

/** The tree as indented lines of labels, for comparing shapes. */
export function shape(node, depth = 0, out = []) {
  out.push("  ".repeat(depth) + node.label);
  for (const c of node.children || []) shape(c, depth + 1, out);
  return out;
}

/** Every label in the tree. */
export const allLabels = (node) => shape(node).map((l) => l.trim());

/** The flash in the head, "" when none shows. */
export const flashText = (page) => page.locator(".mm-flash").evaluate((el) => (el.hidden ? "" : el.textContent));

/** The label of the selected box, or null. */
export const selectedLabel = (page) => page.evaluate(() => document.querySelector(".mm-node.sel")?.getAttribute("aria-label") ?? null);

/** Opens the "⋯" menu and gives the item whose text starts with `label`. */
export async function menuItem(page, label, more = "More") {
  const button = page.getByRole("button", { name: more, exact: true });
  if ((await button.getAttribute("aria-expanded")) !== "true") await button.click();
  return page.getByRole("menuitem", { name: new RegExp("^" + label.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")) });
}
