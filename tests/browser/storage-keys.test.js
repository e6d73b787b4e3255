// Access keys and the collaborator list across a real start of the page: in a
// plain browser (the vault in IndexedDB), inside the shell (the fake bridge),
// and in a page hosted by another page with a shared store.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage, readLocalStorage, readHostStore } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";

const app = appUnderTest();

const REF1 = "\u2192keyring:collab:c1";
const SEARCH_REF = "\u2192keyring:tavilykey";
const oldList = JSON.stringify([
  { id: "c1", providerId: "anthropic", modelId: "claude-sonnet-4-5", apiKey: "sk-ant-secret-one", name: "Ada", enabled: true },
  { id: "c2", providerId: "openai", modelId: "gpt-5", apiKey: "", name: "", enabled: true },
]);
const olderInstall = { "pm:ui-lang": "en", "pm:collaborators": oldList, "pm:tavilykey": "tvly-secret-two" };

// Started: the first render is drawn synchronously with its effects, so the
// Write screen has written its list back too; a turn of the event loop lets
// the store calls that started settle.
async function started(page) {
  await page.waitForSelector(".mode-switch");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}
const welcomeShown = (page) => page.evaluate(() => !!document.querySelector(".wg-modal"));
const vaultEntries = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open("penmoor-vault");
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const tx = req.result.transaction(["entries", "keys"], "readonly");
          const entries = tx.objectStore("entries").getAll();
          const keys = tx.objectStore("entries").getAllKeys();
          const vaultKey = tx.objectStore("keys").get("vault");
          tx.oncomplete = () =>
            resolve({
              refs: keys.result,
              bytes: entries.result.map((e) => Array.from(e.data)),
              extractable: vaultKey.result.extractable,
            });
        };
      }),
  );
const noSecret = (text) => assert.doesNotMatch(text, /secret/, "no key in the clear");

test("in a plain browser keys move into the encrypted vault and local storage keeps only references", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: olderInstall });
  await started(page);
  const ls = await readLocalStorage(page);
  noSecret(JSON.stringify(ls));
  assert.deepEqual(JSON.parse(ls["pm:collaborators"]).map((c) => c.apiKey), [REF1, ""]);
  assert.equal(ls["pm:tavilykey"], SEARCH_REF);
  assert.equal(JSON.parse(ls["pm:settings-backup-v1"])[0].apiKey, REF1, "the mirror holds the reference");
  assert.equal(await welcomeShown(page), false, "the moved key is loaded: a collaborator has a key");

  const vault = await vaultEntries(page);
  assert.deepEqual(vault.refs.sort(), [REF1, SEARCH_REF].sort());
  assert.equal(vault.extractable, false);
  for (const bytes of vault.bytes) noSecret(Buffer.from(bytes).toString("latin1"));

  await page.reload();
  await started(page);
  assert.equal(await welcomeShown(page), false, "after a reload the key comes from the vault");
  noSecret(JSON.stringify(await readLocalStorage(page)));
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a reference whose entry cannot be read is kept through Write mode's write-back", async () => {
  // the settings of another browser profile: references without the vault that holds them
  const list = JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "m", apiKey: REF1, name: "Ada", enabled: true }]);
  const page = await openPage(app.browser, app.url + "/", { localStorage: { "pm:ui-lang": "en", "pm:collaborators": list } });
  await started(page);
  assert.equal(await welcomeShown(page), true, "no key could be loaded");
  assert.equal(JSON.parse((await readLocalStorage(page))["pm:collaborators"])[0].apiKey, REF1);
  await page.context().close();
});

test("inside the shell keys move into the credential store before anything reaches the data folder", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: olderInstall, bridge: true });
  await started(page);
  const state = await fakeBridgeState(page);
  assert.deepEqual(state.keyring, { [REF1]: "sk-ant-secret-one", [SEARCH_REF]: "tvly-secret-two" });
  noSecret(JSON.stringify(state.files));
  noSecret(JSON.stringify(await readLocalStorage(page)));
  assert.ok(state.appData["_migrated-from-localstorage.json"], "the carry-over ran");
  assert.equal(JSON.parse(state.appData["settings-backup-v1.json"])[0].apiKey, REF1);
  assert.equal(state.appData["tavilykey.json"], SEARCH_REF, "the carry-over copied the reference");
  const firstKeyringUse = state.log.findIndex((c) => c.op.startsWith("keyring."));
  const firstFileUse = state.log.findIndex((c) => c.op.startsWith("fs."));
  assert.ok(firstKeyringUse >= 0 && firstKeyringUse < firstFileUse, "references first, carry-over after");
  assert.equal(await welcomeShown(page), false);
  await page.context().close();
});

test("inside the shell a list lost from local storage is back from its mirror before Write mode mounts", async () => {
  const mirrored = JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "m", apiKey: REF1, name: "Kept", enabled: true }]);
  const bridge = {
    files: { "/home/person/.local/share/com.penmoor.app/settings-backup-v1.json": mirrored },
    keyring: { [REF1]: "sk-ant-secret-one" },
  };
  const page = await openPage(app.browser, app.url + "/", { bridge });
  await started(page);
  const ls = await readLocalStorage(page);
  assert.deepEqual(JSON.parse(ls["pm:collaborators"]), JSON.parse(mirrored), "no default collaborator was written over it");
  const state = await fakeBridgeState(page);
  assert.deepEqual(JSON.parse(state.appData["settings-backup-v1.json"]), JSON.parse(mirrored));
  assert.deepEqual(state.keyring, { [REF1]: "sk-ant-secret-one" });
  assert.equal(await welcomeShown(page), false, "its key is loaded too");
  await page.context().close();
});

test("a refusing credential store: the person is told and keys stay where they were, out of the data folder", async () => {
  const bridge = { fail: [{ op: "keyring.set", message: "The Secret Service is not running" }] };
  // this version's release notes already seen, so no dialog stands over the strip
  const page = await openPage(app.browser, app.url + "/", { localStorage: { ...olderInstall, "pm:seen-version": "0.4.1" }, bridge });
  await started(page);
  const strip = await page.textContent(".update-bar-warn");
  assert.match(strip, /The Secret Service is not running\. They stay as they were/);
  assert.equal((await readLocalStorage(page))["pm:collaborators"], oldList, "not turned into a reference to nothing");
  noSecret(JSON.stringify((await fakeBridgeState(page)).files));
  await page.click(".update-bar-close");
  assert.equal(await page.$(".update-bar"), null);
  await page.context().close();
});

test("a hosting page's shared store never receives a key", async () => {
  const page = await openPage(app.browser, app.url + "/", { localStorage: olderInstall, hostStore: {} });
  await started(page);
  const shared = await readHostStore(page);
  assert.deepEqual(
    JSON.parse(shared["settings-backup-v1"]).map((c) => [c.name, c.apiKey]),
    [["Ada", ""], ["", ""]],
    "the mirror keeps names and order, no key and no reference",
  );
  noSecret(JSON.stringify(await readLocalStorage(page)));
  await page.context().close();
});
