// Serves a harness page: the page's own style sheets and window-height
// script, the UI library's builds, and the harness's bundle; and starts
// Chromium with it for one test file.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, after } from "node:test";
import { ROOT, bundleScript, collectStyles } from "../../../scripts/bundle.mjs";
import { serveDir } from "../../support/server.js";
import { launchBrowser } from "../../support/browser.js";

/** `entry`: the harness script under tests/browser/harness; `css`: its own rules. */
export async function serveHarness({ entry, title, css = "" }) {
  const script = await bundleScript(join(ROOT, "tests/browser/harness", entry), { minify: false });
  const appHeight = readFileSync(join(ROOT, "web/index/app-height.js"), "utf8");
  const safe = (s) => s.replace(/<\/script/gi, "<\\/script");
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Penmoor — ${title}</title>
<style>${collectStyles()}</style><style>${css}</style>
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
 * Chromium and the served harness for the test file's lifetime: `ctx.browser`
 * and `ctx.url` are set once the file's `before` has run.
 */
export function useHarnessServer(options) {
  const ctx = {};
  let b, srv;
  before(async () => {
    b = await launchBrowser();
    srv = await serveHarness(options);
    ctx.browser = b.browser;
    ctx.url = srv.url;
  });
  after(async () => {
    await b?.close();
    await srv?.close();
  });
  return ctx;
}
