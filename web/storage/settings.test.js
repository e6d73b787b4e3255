import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { installPageGlobals, memoryKeeper } from "../../tests/support/web-storage.js";
import { chooseStorage, storage } from "./store.js";
import { accessKeys, keyFromStored, collabKeyRef, SEARCH_KEY_REF } from "./keyrefs.js";
import { useCredentialStore, makeShellCredentials, makeBrowserVault, keyWritesSettled, keyStoreProblem, KEY_NOT_SAVED_EVENT } from "./credentials.js";
import {
  readSetting,
  saveSetting,
  writeCollaboratorList,
  saveCollaboratorList,
  backupSettings,
  restoreSettingsIfMissing,
  moveKeysToCredentialStore,
  loadAccessKeys,
  openSettings,
  SETTINGS_EVENT,
  OPEN_SETTINGS_EVENT,
  SETTINGS_BACKUP_KEY,
  retryUnsavedSettings,
} from "./settings.js";
import { SAVE_TROUBLE_EVENT, resetSaveTrouble } from "./save-trouble.js";

const APP = "/home/person/.local/share/com.penmoor.app";
const REF1 = collabKeyRef("c1");
const REF2 = collabKeyRef("c2");

/** A page inside the shell (fake bridge), in a hosting page, or in a plain browser. */
function page({ where = "shell", local = {}, bridge = createFakeBridge(), host = null } = {}) {
  const extra = where === "shell" ? { __PENMOOR__: bridge } : where === "host" ? { storage: host } : {};
  const env = installPageGlobals({ local, window: extra });
  chooseStorage();
  useCredentialStore(where === "shell" ? makeShellCredentials(bridge) : makeBrowserVault({ keeper: memoryKeeper() }));
  return { ...env, bridge, ls: env.localStorage };
}

// How the provider table reads the list: references resolved from the run's keys.
const loadList = (ls) => JSON.parse(ls.getItem("pm:collaborators")).map((c) => ({ ...c, apiKey: keyFromStored(c.apiKey) }));

async function beforeFirstRender() {
  await moveKeysToCredentialStore();
  if (await restoreSettingsIfMissing()) await moveKeysToCredentialStore();
  await loadAccessKeys();
}

const settle = async () => {
  await keyWritesSettled();
  await backupSettings();
};

test("settings are read synchronously and written with their event, even when storage refuses", () => {
  const p = page({ where: "browser", local: { "pm:username": "Ada" } });
  try {
    assert.equal(readSetting("username", "x"), "Ada");
    assert.equal(readSetting("autonomy", "on"), "on");
    saveSetting("autonomy", "off");
    assert.equal(p.ls.getItem("pm:autonomy"), "off");
    p.ls.full = true;
    saveSetting("username", "Bea");
    assert.equal(readSetting("username"), "Ada");
    assert.deepEqual(p.events.filter((n) => n === SETTINGS_EVENT), [SETTINGS_EVENT, SETTINGS_EVENT], "the event fires also when the write was refused");
    p.ls.unreadable = true;
    assert.equal(readSetting("username", "fallback"), "fallback");
    openSettings();
    assert.equal(p.events.at(-1), OPEN_SETTINGS_EVENT);
  } finally {
    p.restore();
  }
});

test("the web-search key is stored as a reference and read back as the key", async () => {
  for (const where of ["shell", "browser"]) {
    const p = page({ where });
    try {
      saveSetting("tavilykey", "  tvly-secret-1 ");
      assert.equal(p.ls.getItem("pm:tavilykey"), SEARCH_KEY_REF);
      assert.equal(readSetting("tavilykey"), "tvly-secret-1", "readers see the key at once");
      await keyWritesSettled();
      if (where === "shell") assert.deepEqual(p.bridge.__fake.keyring(), { [SEARCH_KEY_REF]: "tvly-secret-1" });
      saveSetting("tavilykey", "");
      assert.equal(p.ls.getItem("pm:tavilykey"), "");
      assert.equal(readSetting("tavilykey", "none"), "");
      await keyWritesSettled();
      if (where === "shell") assert.deepEqual(p.bridge.__fake.keyring(), {});
    } finally {
      p.restore();
    }
  }
});

test("the collaborator list stores references; entries follow keys and members", async () => {
  const p = page();
  try {
    const list = [
      { id: "c1", providerId: "anthropic", apiKey: "sk-one", name: "", enabled: true, extra: 7 },
      { id: "c2", providerId: "openai", apiKey: "sk-two", name: "Bo", enabled: true },
      { id: "c3", providerId: "deepseek", apiKey: "", name: "", enabled: false },
    ];
    writeCollaboratorList(list);
    assert.deepEqual(p.events, [], "writeCollaboratorList fires no event");
    const stored = JSON.parse(p.ls.getItem("pm:collaborators"));
    assert.deepEqual(stored.map((c) => c.apiKey), [REF1, REF2, ""]);
    assert.equal(stored[0].extra, 7, "other fields are kept");
    assert.deepEqual(loadList(p.ls).map((c) => c.apiKey), ["sk-one", "sk-two", ""]);
    await settle();
    assert.deepEqual(p.bridge.__fake.keyring(), { [REF1]: "sk-one", [REF2]: "sk-two" });
    assert.equal(p.bridge.__fake.appDataFiles()["settings-backup-v1.json"], p.ls.getItem("pm:collaborators"), "the mirror holds the list as stored");

    // Write mode writes the list back at every mount: unchanged keys are not written again
    p.bridge.__fake.clearLog();
    saveCollaboratorList(loadList(p.ls));
    await settle();
    assert.deepEqual(p.events, [SETTINGS_EVENT]);
    assert.equal(p.bridge.__fake.log().filter((c) => c.op.startsWith("keyring.")).length, 0);

    // clearing c2's key and removing c1 delete their entries
    const next = loadList(p.ls).slice(1);
    next[0] = { ...next[0], apiKey: "" };
    saveCollaboratorList(next);
    await settle();
    assert.deepEqual(p.bridge.__fake.keyring(), {});
    assert.deepEqual(JSON.parse(p.ls.getItem("pm:collaborators")).map((c) => [c.id, c.apiKey]), [["c2", ""], ["c3", ""]]);
    assert.equal(accessKeys.size, 0);
  } finally {
    p.restore();
  }
});

test("a key whose entry cannot be read at start is kept, not lost by the next write", async () => {
  const bridge = createFakeBridge({ keyring: { [REF1]: "sk-one", [REF2]: "sk-two", [SEARCH_KEY_REF]: "tvly" } });
  bridge.__fake.fail("keyring.get", "the keyring is locked", { match: "collab:c1" });
  bridge.__fake.fail("keyring.get", "the keyring is locked", { match: "tavily" });
  const p = page({
    bridge,
    local: {
      "pm:collaborators": JSON.stringify([{ id: "c1", apiKey: REF1 }, { id: "c2", apiKey: REF2 }]),
      "pm:tavilykey": SEARCH_KEY_REF,
    },
  });
  try {
    await beforeFirstRender();
    const list = loadList(p.ls);
    assert.deepEqual(list.map((c) => c.apiKey), ["", "sk-two"], "an unreadable entry counts as no key for the run");
    assert.equal(readSetting("tavilykey"), "");

    writeCollaboratorList(list);
    saveSetting("tavilykey", "");
    await settle();
    assert.deepEqual(JSON.parse(p.ls.getItem("pm:collaborators")).map((c) => c.apiKey), [REF1, REF2], "the reference stays");
    assert.equal(p.ls.getItem("pm:tavilykey"), SEARCH_KEY_REF);
    assert.deepEqual(Object.keys(p.bridge.__fake.keyring()).sort(), [REF1, REF2, SEARCH_KEY_REF].sort(), "and so does the entry");

    // a key typed anew replaces it; removing the collaborator deletes it
    writeCollaboratorList([{ id: "c1", apiKey: "sk-new" }, list[1]]);
    await settle();
    assert.equal(p.bridge.__fake.keyring()[REF1], "sk-new");
    writeCollaboratorList([list[1]]);
    await settle();
    assert.equal(p.bridge.__fake.keyring()[REF1], undefined);
  } finally {
    p.restore();
  }
});

test("inside the shell, keys in the clear move to the credential store before anything reaches the data folder", async () => {
  const old = [
    { id: "c1", providerId: "anthropic", apiKey: "sk-clear-one", name: "Claude" },
    { id: "c2", providerId: "openai", apiKey: "", name: "" },
  ];
  const p = page({ local: { "pm:collaborators": JSON.stringify(old), "pm:tavilykey": "tvly-clear", "pm:ui-lang": "en" } });
  try {
    await beforeFirstRender();
    const keyring = p.bridge.__fake.keyring();
    assert.deepEqual(keyring, { [REF1]: "sk-clear-one", [SEARCH_KEY_REF]: "tvly-clear" });
    assert.deepEqual(JSON.parse(p.ls.getItem("pm:collaborators")).map((c) => c.apiKey), [REF1, ""]);
    assert.equal(p.ls.getItem("pm:tavilykey"), SEARCH_KEY_REF);
    const files = p.bridge.__fake.appDataFiles();
    assert.ok(files["_migrated-from-localstorage.json"], "the carry-over ran");
    assert.ok(files["settings-backup-v1.json"].includes(REF1));
    assert.doesNotMatch(JSON.stringify(files), /clear/, "no key in the clear in any file");
    assert.deepEqual(loadList(p.ls).map((c) => c.apiKey), ["sk-clear-one", ""]);
    assert.equal(readSetting("tavilykey"), "tvly-clear");
  } finally {
    p.restore();
  }
});

test("a credential store that refuses: keys stay where they were and never reach the store; the page is told", async () => {
  const bridge = createFakeBridge({ fail: [{ op: "keyring.set", message: "Secret Service is not running" }] });
  const old = JSON.stringify([{ id: "c1", apiKey: "sk-clear-one" }]);
  const p = page({ bridge, local: { "pm:collaborators": old, "pm:tavilykey": "tvly-clear" } });
  try {
    await beforeFirstRender();
    assert.equal(p.ls.getItem("pm:collaborators"), old, "moved at a later start instead");
    assert.equal(p.ls.getItem("pm:tavilykey"), "tvly-clear");
    assert.deepEqual(keyStoreProblem(), { message: "Secret Service is not running", kept: true });
    // Write mode writes the list back as it mounts: the key must not become a reference to nothing
    writeCollaboratorList(loadList(p.ls));
    saveSetting("tavilykey", readSetting("tavilykey"));
    await settle();
    assert.equal(p.ls.getItem("pm:collaborators"), old);
    assert.equal(p.ls.getItem("pm:tavilykey"), "tvly-clear");
    assert.doesNotMatch(JSON.stringify(p.bridge.__fake.appDataFiles()), /clear/);

    const told = [];
    p.window.addEventListener(KEY_NOT_SAVED_EVENT, (ev) => told.push(ev.detail.message));
    saveCollaboratorList([{ id: "c1", apiKey: "sk-typed" }]);
    assert.equal(loadList(p.ls)[0].apiKey, "sk-typed", "the key works for this run");
    await settle();
    assert.deepEqual(told, ["Secret Service is not running"]);
    assert.equal(keyStoreProblem().kept, false, "a new key lives only until the page closes");
    assert.doesNotMatch(p.ls.getItem("pm:collaborators"), /sk-typed/);
  } finally {
    p.restore();
  }
});

test("the list lost from local storage comes back from its mirror before the first render", async () => {
  const mirrored = JSON.stringify([{ id: "c1", apiKey: REF1, name: "Kept" }]);
  for (const lost of [null, "", "[]"]) {
    const bridge = createFakeBridge({ files: { [`${APP}/settings-backup-v1.json`]: mirrored }, keyring: { [REF1]: "sk-one" } });
    const p = page({ bridge, local: lost === null ? {} : { "pm:collaborators": lost } });
    try {
      await beforeFirstRender();
      assert.equal(p.ls.getItem("pm:collaborators"), mirrored, `restored unchanged when the list was ${JSON.stringify(lost)}`);
      assert.equal(loadList(p.ls)[0].apiKey, "sk-one");
      assert.equal(p.bridge.__fake.appDataFiles()["settings-backup-v1.json"], mirrored);
    } finally {
      p.restore();
    }
  }
  // with the list present the mirror is refreshed from it; a failing store never stops the start
  const bridge = createFakeBridge({ files: { [`${APP}/settings-backup-v1.json`]: mirrored } });
  const p = page({ bridge, local: { "pm:collaborators": '[{"id":"c9","apiKey":""}]' } });
  try {
    assert.equal(await restoreSettingsIfMissing(), false);
    await backupSettings();
    assert.equal(p.bridge.__fake.appDataFiles()["settings-backup-v1.json"], '[{"id":"c9","apiKey":""}]');
    p.ls.removeItem("pm:collaborators");
    p.bridge.__fake.fail("fs.readTextFile", "I/O error");
    assert.equal(await restoreSettingsIfMissing(), false);
    // a mirror the start could not read is not replaced by the list the run goes on with
    writeCollaboratorList([{ id: "default", apiKey: "", name: "" }]);
    await settle();
    assert.equal(p.bridge.__fake.appDataFiles()["settings-backup-v1.json"], '[{"id":"c9","apiKey":""}]');
    // the next start reads it and puts the list back
    p.bridge.__fake.clearFailures();
    p.ls.removeItem("pm:collaborators");
    assert.equal(await restoreSettingsIfMissing(), true);
    assert.equal(p.ls.getItem("pm:collaborators"), '[{"id":"c9","apiKey":""}]');
  } finally {
    p.restore();
  }
});

test("a hosting page's shared store never receives a key", async () => {
  const shared = new Map();
  const host = {
    async get(k) {
      return shared.has(k) ? { key: k, value: shared.get(k) } : null;
    },
    async set(k, v) {
      // the host answers slowly and in no fixed order
      await new Promise((r) => setTimeout(r, Math.random() * 5));
      shared.set(k, v);
    },
    async delete(k) {
      shared.delete(k);
    },
  };
  const p = page({ where: "host", host });
  try {
    for (let i = 1; i <= 5; i++) writeCollaboratorList([{ id: "c1", apiKey: `sk-secret-${i}`, name: `N${i}`, modelId: "m" }]);
    await settle();
    const mirror = shared.get(SETTINGS_BACKUP_KEY);
    assert.deepEqual(JSON.parse(mirror), [{ id: "c1", apiKey: "", name: "N5", modelId: "m" }], "the last list, without its key");
    assert.doesNotMatch(p.ls.getItem("pm:collaborators"), /sk-secret/, "local storage holds only the reference");

    p.ls.clear();
    await beforeFirstRender();
    assert.deepEqual(loadList(p.ls), [{ id: "c1", apiKey: "", name: "N5", modelId: "m" }], "back with name and model, without the key");
    assert.deepEqual(await storage.get("never"), null);
  } finally {
    p.restore();
  }
});

test("a refused write is said once, in words a person understands, and tried again until it lands", async () => {
  const p = page({ where: "shell", local: { "pm:username": "Ada", "pm:collaborators": "[]" } });
  resetSaveTrouble();
  const heard = [];
  const onTrouble = (ev) => heard.push(ev.detail);
  p.window.addEventListener(SAVE_TROUBLE_EVENT, onTrouble);
  try {
    // Settings: the browser's storage refuses, twice; the strip hears of it once.
    p.ls.full = true;
    saveSetting("username", "Bea");
    saveSetting("autonomy", "off");
    assert.equal(heard.length, 1);
    assert.equal(heard[0].reason, "the disk is full — free some space");
    assert.equal(retryUnsavedSettings(), 2, "still refused: both kept for the next try");
    p.ls.full = false;
    assert.equal(retryUnsavedSettings(), 0);
    assert.equal(p.ls.getItem("pm:username"), "Bea");
    assert.equal(p.ls.getItem("pm:autonomy"), "off");
    // A later write of the same setting wins over the one waiting.
    p.ls.full = true;
    saveSetting("username", "Cy");
    p.ls.full = false;
    saveSetting("username", "Dee");
    assert.equal(retryUnsavedSettings(), 0);
    assert.equal(p.ls.getItem("pm:username"), "Dee");

    // The collaborator mirror on a full disk: the file store says so in words, the strip is not told twice.
    p.bridge.__fake.fail("fs.writeTextFile", "cannot write /x/settings-backup-v1.json: No space left on device", { match: "settings-backup", times: 1 });
    saveCollaboratorList([{ id: "c1", name: "Ash", providerId: "openai", modelId: "m", apiKey: "", enabled: true }]);
    await backupSettings();
    assert.equal(heard.length, 1);
    await assert.rejects(
      (async () => {
        p.bridge.__fake.fail("fs.writeTextFile", "cannot write /x/doc.json: No space left on device", { times: 1 });
        await storage.set("doc", "{}");
      })(),
      { message: "There is no space left on the disk, so this was not saved. Free some space and try again." },
    );
    await backupSettings();
    assert.match((await storage.get(SETTINGS_BACKUP_KEY)).value, /Ash/, "the mirror landed on the next try");
  } finally {
    p.window.removeEventListener(SAVE_TROUBLE_EVENT, onTrouble);
    resetSaveTrouble();
    p.restore();
  }
});
