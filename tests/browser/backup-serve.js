// Serves the Backups harness page (backup-harness.js) with the page's own
// style sheets and the UI library's builds, for the backup browser tests.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, after } from "node:test";
import { ROOT, bundleScript, collectStyles } from "../../scripts/bundle.mjs";
import { serveDir } from "../support/server.js";
import { launchBrowser, openPage } from "../support/browser.js";

const FRAME_CSS = `
body { margin: 0; background: var(--k-bg-FBF7F1); }
.bk-panel { position: fixed; top: 0; right: 0; bottom: 0; width: 400px; display: flex; flex-direction: column;
  background: var(--k-bg-FFFFFF); border-left: 1px solid var(--k-line-EAE3D6); }
.bk-head { padding: 14px 18px; font: 600 18px Georgia, serif; color: var(--k-fg-2B2A26); border-bottom: 1px solid var(--k-line-EAE3D6); }
.bk-body { flex: 1; overflow: auto; padding: 18px; }
`;

async function serveBackupHarness() {
  const script = await bundleScript(join(ROOT, "tests/browser/backup-harness.js"), { minify: false });
  const safe = (s) => s.replace(/<\/script/gi, "<\\/script");
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Penmoor — backups</title>
<style>${collectStyles()}</style><style>${FRAME_CSS}</style>
</head><body><div id="app-root"></div>
<script src="/vendor/react.js"></script><script src="/vendor/react-dom.js"></script>
<script>${safe(script)}</script>
</body></html>`;
  const vendor = (rel) => ({ type: "text/javascript; charset=utf-8", body: readFileSync(join(ROOT, "node_modules", rel)) });
  return serveDir(join(ROOT, "tests/browser"), {
    routes: {
      "/": { body: html },
      "/vendor/react.js": vendor("react/umd/react.production.min.js"),
      "/vendor/react-dom.js": vendor("react-dom/umd/react-dom.production.min.js"),
    },
  });
}

/**
 * Starts Chromium and the harness for a test file. `open(options)` opens the
 * harness (options as `openPage`; `bridge` puts the fake shell in) and waits
 * until it has started.
 */
export function useBackupHarness() {
  let b, srv;
  before(async () => {
    b = await launchBrowser();
    srv = await serveBackupHarness();
  });
  after(async () => {
    await b?.close();
    await srv?.close();
  });
  const open = async (options = {}) => {
    const page = await openPage(b.browser, srv.url + "/", options);
    await page.waitForFunction(() => window.__backup && window.__backup.ready);
    return page;
  };
  return { open, get browser() { return b.browser; } };
}
