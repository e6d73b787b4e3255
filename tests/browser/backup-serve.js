// The Backups harness page (backup-harness.js), served beside the built page
// (dist/, whose UI library it loads), for the backup browser tests.
import { join } from "node:path";
import { before, after } from "node:test";
import { ROOT, bundleScript, collectStyles } from "../../scripts/bundle.mjs";
import { launchBrowser, openPage, serveApp } from "../support/browser.js";

const FRAME_CSS = `
body { margin: 0; background: var(--k-bg-FBF7F1); }
.bk-panel { position: fixed; top: 0; right: 0; bottom: 0; width: 400px; display: flex; flex-direction: column;
  background: var(--k-bg-FFFFFF); border-left: 1px solid var(--k-line-EAE3D6); }
.bk-head { padding: 14px 18px; font: 600 18px Georgia, serif; color: var(--k-fg-2B2A26); border-bottom: 1px solid var(--k-line-EAE3D6); }
.bk-body { flex: 1; overflow: auto; padding: 18px; }
`;

async function harnessPage() {
  const script = await bundleScript(join(ROOT, "tests/browser/backup-harness.js"), { minify: false });
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Penmoor — backups</title>
<style>${collectStyles()}</style><style>${FRAME_CSS}</style>
</head><body><div id="app-root"></div>
<script src="/vendor/react.production.min.js"></script><script src="/vendor/react-dom.production.min.js"></script>
<script>${script.replace(/<\/script/gi, "<\\/script")}</script>
</body></html>`;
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
    srv = await serveApp({ "/backup.html": { body: await harnessPage() } });
  });
  after(async () => {
    await b?.close();
    await srv?.close();
  });
  const open = async (options = {}) => {
    const page = await openPage(b.browser, srv.url + "/backup.html", options);
    await page.waitForFunction(() => window.__backup && window.__backup.ready);
    return page;
  };
  return { open };
}
