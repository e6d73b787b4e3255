// Serves the mind-map harness page: the page's own style sheets and
// window-height script, the UI library's builds, and the harness bundle.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, after } from "node:test";
import { ROOT, bundleScript, collectStyles } from "../../../scripts/bundle.mjs";
import { serveDir } from "../../support/server.js";
import { launchBrowser, openPage } from "../../support/browser.js";

const HARNESS_CSS = `
.mm-harness { padding: 20px; }
`;

export async function serveMindMapHarness() {
  const script = await bundleScript(join(ROOT, "tests/browser/harness/mindmap-harness.js"), { minify: false });
  const appHeight = readFileSync(join(ROOT, "web/index/app-height.js"), "utf8");
  const safe = (s) => s.replace(/<\/script/gi, "<\\/script");
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Penmoor — mind map</title>
<style>${collectStyles()}</style><style>${HARNESS_CSS}</style>
<script>${safe(appHeight)}</script>
</head><body><div id="app-root"></div>
<script src="/vendor/react.js"></script><script src="/vendor/react-dom.js"></script>
<script>${safe(script)}</script>
</body></html>`;
  const vendor = (rel) => ({ type: "text/javascript; charset=utf-8", body: readFileSync(join(ROOT, "node_modules", rel)) });
  return serveDir(join(ROOT, "tests/browser/harness"), {
    routes: {
      "/": { body: html },
      "/vendor/react.js": vendor("react/umd/react.production.min.js"),
      "/vendor/react-dom.js": vendor("react-dom/umd/react-dom.production.min.js"),
    },
  });
}

/**
 * Starts Chromium and the harness for the test file. `open(options)` opens the
 * harness (options as `openPage`, plus `query`) once the dialog is drawn.
 */
export function useMindMapHarness() {
  let b, srv;
  before(async () => {
    b = await launchBrowser();
    srv = await serveMindMapHarness();
  });
  after(async () => {
    await b?.close();
    await srv?.close();
  });
  const open = async ({ query = "", ...options } = {}) => {
    const page = await openPage(b.browser, srv.url + "/" + (query ? "?" + query : ""), options);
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
