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
