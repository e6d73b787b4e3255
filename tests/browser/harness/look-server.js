// Serves the look-and-widgets harness page: the page's own style sheets and
// window-height script, the UI library's builds, and the harness bundle.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT, bundleScript, collectStyles } from "../../../scripts/bundle.mjs";
import { before, after } from "node:test";
import { serveDir } from "../../support/server.js";
import { launchBrowser, openPage } from "../../support/browser.js";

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

export async function serveLookHarness() {
  const script = await bundleScript(join(ROOT, "tests/browser/harness/look-harness.js"), { minify: false });
  const appHeight = readFileSync(join(ROOT, "web/index/app-height.js"), "utf8");
  const safe = (s) => s.replace(/<\/script/gi, "<\\/script");
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Penmoor — look</title>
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
 * Starts Chromium and the harness for the test file. `open(options)` opens
 * the harness (options as `openPage`) once its chat is drawn; `openBare`
 * returns at once.
 */
export function useLookHarness() {
  let b, srv;
  before(async () => {
    b = await launchBrowser();
    srv = await serveLookHarness();
  });
  after(async () => {
    await b?.close();
    await srv?.close();
  });
  const openBare = (options = {}) => openPage(b.browser, srv.url + "/", options);
  const open = async (options = {}) => {
    const page = await openBare(options);
    await page.waitForSelector("[data-testid=chat] .pm-msg");
    return page;
  };
  return { open, openBare };
}
