import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { isNewerVersion, downloadAddress, checkForUpdate, UPDATE_INFO_URL, DOWNLOAD_URL, SITE_URL } from "./updates.js";

test("the version rule: the first three numeric parts decide", () => {
  const cases = [
    ["0.4.10", "0.4.9", true],
    ["0.5", "0.4.9", true],
    ["0.4.1", "0.4.1", false],
    ["1.0.0.1", "1.0.0", false],
    ["0.4.0", "0.4.1", false],
    ["1", "0.9.9", true],
    ["", "0.4.1", false],
    ["0.4.x", "0.4.0", false],
    ["0.4.2-beta", "0.4.1", false], // a part that is not a number counts as 0
    ["v1.0.0", "0.4.1", false], // "v1" is not a number: 0.0.0
    [undefined, "0.0.0", false],
  ];
  for (const [latest, current, want] of cases) assert.equal(isNewerVersion(latest, current), want, `${latest} over ${current}`);
});

test("the download address is one on the product's own site", () => {
  assert.equal(SITE_URL, "https://penmoor.app/");
  const cases = [
    ["https://penmoor.app/download/Penmoor-0.4.2.dmg", "https://penmoor.app/download/Penmoor-0.4.2.dmg"],
    ["https://PENMOOR.app/get", "https://penmoor.app/get"],
    ["http://penmoor.app/download", DOWNLOAD_URL],
    ["https://penmoor.app.evil.example/x", DOWNLOAD_URL],
    ["https://penmoor.app@evil.example/x", DOWNLOAD_URL],
    ["https://user:pw@penmoor.app/x", DOWNLOAD_URL],
    ["https://penmoor.app:8443/x", DOWNLOAD_URL],
    ["https://downloads.penmoor.app/x", DOWNLOAD_URL],
    ["javascript:alert(1)", DOWNLOAD_URL],
    ["file:///etc/passwd", DOWNLOAD_URL],
    ["/download", DOWNLOAD_URL],
    ["", DOWNLOAD_URL],
    [null, DOWNLOAD_URL],
  ];
  for (const [url, want] of cases) assert.equal(downloadAddress(url), want, String(url));
  assert.equal(DOWNLOAD_URL, "https://penmoor.app/#download");
});

let page;
let asked;
function inShell(answer, version = "0.4.1") {
  asked = [];
  const bridge = createFakeBridge({
    version,
    fetch: async (url, init) => {
      asked.push({ url, method: init.method });
      return typeof answer === "function" ? answer(url) : answer;
    },
  });
  page = installPageGlobals({ window: { __PENMOOR__: bridge } });
}
const json = (body, status = 200) => new Response(typeof body === "string" ? body : JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

beforeEach(() => {
  page = null;
});
afterEach(() => page?.restore());

test("the update check reads the version file through the shell, never from a cache", async () => {
  inShell(json({ version: "0.4.2", url: "https://penmoor.app/download/0.4.2" }));
  const info = await checkForUpdate();
  assert.deepEqual(info, { current: "0.4.1", latest: "0.4.2", url: "https://penmoor.app/download/0.4.2", newer: true });
  assert.equal(asked.length, 1);
  assert.equal(asked[0].method, "GET");
  const u = new URL(asked[0].url);
  assert.equal(u.origin + u.pathname, UPDATE_INFO_URL);
  assert.match(u.searchParams.get("t"), /^\d{13}$/);
});

test("what the version file may hold", async () => {
  const cases = [
    [{ version: "0.4.1" }, { latest: "0.4.1", url: DOWNLOAD_URL, newer: false }],
    [{ version: "0.5" }, { latest: "0.5", url: DOWNLOAD_URL, newer: true }],
    [{ version: 1 }, { latest: "1", url: DOWNLOAD_URL, newer: true }],
    [{ url: "https://penmoor.app/x" }, { latest: "", url: "https://penmoor.app/x", newer: false }],
    [{ version: "9.9.9", url: "https://elsewhere.example/penmoor.dmg" }, { latest: "9.9.9", url: DOWNLOAD_URL, newer: true }],
    [null, { latest: "", url: DOWNLOAD_URL, newer: false }],
    [["0.9.0"], { latest: "", url: DOWNLOAD_URL, newer: false }],
  ];
  for (const [file, want] of cases) {
    inShell(json(file));
    assert.deepEqual(await checkForUpdate(), { current: "0.4.1", ...want }, JSON.stringify(file));
    page.restore();
  }
  page = null;
});

test("the update check fails on a refused status, a reply that is not JSON, no connection, and outside the shell", async () => {
  inShell(json({ error: "gone" }, 404));
  await assert.rejects(checkForUpdate(), { message: "HTTP 404" });
  page.restore();
  inShell(new Response("<html>maintenance</html>", { status: 200 }));
  await assert.rejects(checkForUpdate(), SyntaxError);
  page.restore();
  inShell(() => {
    throw new Error("error sending request");
  });
  await assert.rejects(checkForUpdate(), /error sending request/);
  page.restore();
  page = installPageGlobals();
  await assert.rejects(checkForUpdate(), /desktop app only/);
});
