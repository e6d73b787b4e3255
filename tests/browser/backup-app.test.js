// The daily backup in the application itself, inside the (fake) desktop shell,
// on the browser's controllable clock: the first 30 seconds after the start,
// then nothing more that day.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { fakeBridgeScript, fakeBridgeState } from "../support/fake-bridge.js";

const app = appUnderTest();
const BACKUPS = "/home/person/Documents/Penmoor Backups/";
const REF1 = "\u2192keyring:collab:c1";

test("the application makes its first daily backup 30 seconds after it starts, with the keys, and no second one that day", async () => {
  const context = await app.browser.newContext({ locale: "en-US", viewport: { width: 1200, height: 800 } });
  const list = JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "claude-sonnet-4-5", name: "Ada", apiKey: REF1, enabled: true }]);
  await context.addInitScript((list) => {
    if (!sessionStorage.getItem("__seeded")) {
      localStorage.setItem("pm:ui-lang", "en");
      localStorage.setItem("pm:collaborators", list);
      sessionStorage.setItem("__seeded", "1");
    }
  }, list);
  await context.addInitScript(fakeBridgeScript({ keyring: { [REF1]: "sk-ant-daily-key" } }));
  // 10:00 local time, so an hour later is still the same day
  const installed = new Date(2025, 4, 6, 10, 0).getTime();
  await context.clock.install({ time: installed });
  const page = await context.newPage();
  await page.goto(app.url + "/");
  await page.waitForSelector(".mode-switch");
  // The checks were scheduled with the first render: after the clock was
  // installed and at the latest at `drawn`, on the page's clock; from the
  // pause on, time moves only when told. On a busy machine the page's clock
  // may pass the chosen moment before the pause reaches it: then pause a
  // little later. Nothing may be written 27 seconds after the earliest moment
  // the checks could have been set, and the backup is there 30 seconds after
  // the latest.
  const drawn = await page.evaluate(() => Date.now());
  let paused;
  for (let tries = 0; ; tries++) {
    try {
      paused = (await page.evaluate(() => Date.now())) + 100;
      await page.clock.pauseAt(paused);
      break;
    } catch (err) {
      if (tries >= 20 || !/past/.test(String(err))) throw err;
    }
  }

  const backups = async () => Object.entries((await fakeBridgeState(page)).files).filter(([p]) => p.startsWith(BACKUPS));
  const beforeDue = installed + 27_000 - paused;
  if (beforeDue > 0) {
    await page.clock.runFor(beforeDue);
    assert.deepEqual(await backups(), [], "nothing is written before its 30 seconds");
  }
  await page.clock.runFor(Math.max(0, drawn + 30_000 - paused) - Math.max(0, beforeDue));
  await page.waitForFunction((dir) => Object.keys(window.__PENMOOR__.__fake.files()).some((p) => p.startsWith(dir)), BACKUPS);
  const [[path, text]] = await backups();
  assert.equal(path, BACKUPS + "penmoor-backup-2025-05-06.json");
  const b = JSON.parse(text);
  assert.equal(JSON.parse(b.local["pm:collaborators"])[0].apiKey, "sk-ant-daily-key");
  assert.ok(await page.evaluate(() => localStorage.getItem("pm:last-backup")));

  await page.clock.runFor(3_600_000);
  assert.equal((await backups()).length, 1, "the hourly check writes nothing more today");
  await context.close();
});
