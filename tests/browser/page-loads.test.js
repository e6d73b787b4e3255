import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, serveApp, openPage } from "../support/browser.js";

let b, srv;
before(async () => { b = await launchBrowser(); srv = await serveApp(); });
after(async () => { await b?.close(); await srv?.close(); });

test("the built page loads its libraries and runs its main script without errors", async () => {
  const page = await openPage(b.browser, srv.url + "/");
  await page.waitForFunction(() => document.getElementById("app-root").childNodes.length > 0);
  const seen = await page.evaluate(() => ({
    react: typeof window.React?.createElement,
    reactDom: typeof window.ReactDOM?.createRoot,
    mammoth: typeof window.mammoth?.convertToHtml,
    appH: document.documentElement.style.getPropertyValue("--app-h"),
  }));
  assert.deepEqual(seen, { react: "function", reactDom: "function", mammoth: "function", appH: "800px" });
  assert.deepEqual(page.pageErrors, []);
});
