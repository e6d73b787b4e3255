// The Backups section as a person uses it, inside the (fake) desktop shell:
// Back up now, the list of backups, a restore with its confirmation and the
// reload that follows, a file that is no backup, a folder that cannot be
// opened, and the section in Chinese and at night.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBackupHarness } from "./backup-serve.js";
import { readLocalStorage, screenshot } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";

const h = useBackupHarness();

const HOME = "/home/person";
const DATA = HOME + "/.local/share/com.penmoor.app";
const BACKUPS = HOME + "/Documents/Penmoor Backups";
const REF1 = "\u2192keyring:collab:c1";
const SEARCH_REF = "\u2192keyring:tavilykey";
const NOT_A_BACKUP = "This file could not be read as a Penmoor backup.";

const list = (...collabs) => JSON.stringify(collabs.map(([id, apiKey, name]) => ({ id, providerId: "anthropic", modelId: "claude-sonnet-4-5", name, apiKey, enabled: true })));
const backupText = (files, local) =>
  JSON.stringify({ app: "Penmoor", kind: "backup", format: 1, version: "0.4.1", createdAt: "2025-03-01T08:00:00.000Z", files, local });

const present = {
  localStorage: { "pm:ui-lang": "en", "pm:username": "Today", "pm:collaborators": list(["c1", REF1, "Ada"]) },
  bridge: {
    files: { [`${DATA}/shared-document-v5_now.json`]: '{"docId":"now"}', [`${DATA}/usage-v1.json`]: '{"months":{}}' },
    keyring: { [REF1]: "sk-ant-present-key" },
  },
};

const section = (page) => page.locator(".pm-backup");
const text = (page) => section(page).innerText();
const button = (page, name) => section(page).getByRole("button", { name, exact: true });
const today = (page) => page.evaluate(() => window.__backup.localDay());
const backupFiles = async (page) => {
  const files = (await fakeBridgeState(page)).files;
  return Object.fromEntries(Object.entries(files).filter(([p]) => p.startsWith(BACKUPS + "/")).map(([p, t]) => [p.slice(BACKUPS.length + 1), t]));
};
const dataFiles = async (page) => (await fakeBridgeState(page)).appData;

test("Back up now writes today's file into Documents, for its owner only, keys included", async () => {
  const page = await h.open(present);
  const hint =
    "Once a day everything — documents, readings, chats, the knowledge base, your AIs and their keys, settings — is copied into one file in the “Penmoor Backups” folder in Documents. The last 14 days are kept.";
  await section(page).getByText(hint).waitFor();
  assert.match(await text(page), /No backup yet — the first is made a minute after the app opens\./);
  assert.match(await text(page), /Backups include your API keys — don’t send a backup file to anyone\.$/);
  await screenshot(page, "backup-section");

  await button(page, "Back up now").click();
  await section(page).getByText("Backed up just now.").waitFor();
  const last = await section(page).locator(".pm-backup-last").innerText();
  assert.match(last, /^Last backup: today \d\d:\d\d$/);

  const name = `penmoor-backup-${await today(page)}.json`;
  const files = await backupFiles(page);
  assert.deepEqual(Object.keys(files), [name]);
  const b = JSON.parse(files[name]);
  for (const f of ["_migrated-from-localstorage.json", "settings-backup-v1.json", "shared-document-v5_now.json", "usage-v1.json"]) assert.ok(f in b.files, f);
  assert.equal(JSON.parse(b.local["pm:collaborators"])[0].apiKey, "sk-ant-present-key", "the backup keeps the key itself");
  const modes = await page.evaluate(() => window.__PENMOOR__.__fake.fileModes());
  assert.equal(modes[`${BACKUPS}/${name}`], 0o600);
  assert.doesNotMatch(JSON.stringify(await readLocalStorage(page)), /present-key/, "settings still hold only the reference");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("restoring a listed backup asks first, saves the present state, then reloads on the restored data with its keys in the credential store", async () => {
  const march = backupText(
    { "shared-document-v5_march.json": '{"docId":"march"}', "usage-v1.json": '{"months":{"2025-03":{}}}' },
    { "pm:ui-lang": "en", "pm:username": "March", "pm:collaborators": list(["c1", "sk-ant-march-key", "Ada"]), "pm:tavilykey": "tvly-march-key" },
  );
  const page = await h.open({
    ...present,
    bridge: {
      ...present.bridge,
      files: {
        ...present.bridge.files,
        [`${BACKUPS}/penmoor-backup-2025-03-01.json`]: march,
        [`${BACKUPS}/penmoor-backup-2025-03-02.json`]: march,
        [`${BACKUPS}/penmoor-backup-2025-03-02-before-restore.json`]: march,
        [`${BACKUPS}/notes.json`]: "{}",
      },
    },
  });

  await button(page, "Restore from a backup…").click();
  await button(page, "Close").waitFor();
  const lines = await section(page).locator(".pm-backup-item").allInnerTexts();
  assert.deepEqual(
    lines.map((l) => l.split("\n")[0].trim()),
    ["2025-03-02", "2025-03-02 (saved before a restore)", "2025-03-01"],
  );
  assert.match(await text(page), /Before restoring, what’s in the app now is saved as a backup of its own, so a restore can be undone\./);
  await screenshot(page, "backup-list");

  const oldest = section(page).locator(".pm-backup-item").nth(2);
  await oldest.getByRole("button", { name: "Restore this one" }).click();
  await section(page).getByText("Replace what’s in the app now with this copy?").waitFor();
  await screenshot(page, "backup-confirm");
  await button(page, "Cancel").click();
  assert.equal(await section(page).locator(".pm-backup-item.asking").count(), 0);

  await oldest.getByRole("button", { name: "Restore this one" }).click();
  await Promise.all([page.waitForEvent("load"), button(page, "Yes, restore").click()]);
  await page.waitForFunction(() => window.__backup && window.__backup.ready);

  const state = await fakeBridgeState(page);
  assert.equal(state.keyring[REF1], "sk-ant-march-key");
  assert.equal(state.keyring[SEARCH_REF], "tvly-march-key");
  const ls = await readLocalStorage(page);
  assert.equal(ls["pm:username"], "March");
  assert.equal(JSON.parse(ls["pm:collaborators"])[0].apiKey, REF1);
  assert.equal(ls["pm:tavilykey"], SEARCH_REF);
  assert.doesNotMatch(JSON.stringify(ls), /march-key/, "no key in the clear after the restore");
  assert.deepEqual(await page.evaluate(() => window.__backup.accessKeys()), { [REF1]: "sk-ant-march-key", [SEARCH_REF]: "tvly-march-key" });

  const data = await dataFiles(page);
  assert.ok(data["shared-document-v5_march.json"]);
  assert.ok(!data["shared-document-v5_now.json"], "a file the backup does not hold is gone");
  const day = await today(page);
  const undo = JSON.parse((await backupFiles(page))[`penmoor-backup-${day}-before-restore.json`]);
  assert.equal(undo.files["shared-document-v5_now.json"], '{"docId":"now"}');
  assert.equal(JSON.parse(undo.local["pm:collaborators"])[0].apiKey, "sk-ant-present-key");
  assert.match(await section(page).locator(".pm-backup-last").innerText(), /^Last backup: today \d\d:\d\d$/);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a file that is not a backup is refused with its message and nothing changes", async () => {
  const page = await h.open({
    ...present,
    bridge: { ...present.bridge, files: { ...present.bridge.files, [`${BACKUPS}/penmoor-backup-2025-03-01.json`]: '{"app":"Penmoor","files":{}}' } },
  });
  const before = { data: await dataFiles(page), ls: await readLocalStorage(page), keyring: (await fakeBridgeState(page)).keyring };
  await button(page, "Restore from a backup…").click();
  await button(page, "Restore this one").click();
  await button(page, "Yes, restore").click();
  await section(page).getByText("Restore failed: " + NOT_A_BACKUP).waitFor();
  assert.deepEqual(await dataFiles(page), before.data);
  assert.deepEqual(await readLocalStorage(page), before.ls);
  assert.deepEqual((await fakeBridgeState(page)).keyring, before.keyring);
  assert.deepEqual(Object.keys(await backupFiles(page)), ["penmoor-backup-2025-03-01.json"], "no before-restore copy either");
  assert.equal(await section(page).locator(".pm-backup-item.asking").count(), 0);
  await page.context().close();
});

test("while a backup is written every button waits; a folder that cannot be opened is said in the warning colour", async () => {
  const page = await h.open(present);
  // hold the backup file's write until the test lets it go
  await page.evaluate(() => {
    const fs = window.__PENMOOR__.fs;
    const write = fs.writeTextFile;
    window.__letGo = null;
    fs.writeTextFile = (path, ...rest) =>
      path.includes("penmoor-backup") ? new Promise((r) => (window.__letGo = r)).then(() => write(path, ...rest)) : write(path, ...rest);
  });
  await button(page, "Restore from a backup…").click();
  await button(page, "Back up now").click();
  await button(page, "Backing up…").waitFor();
  for (const b of await section(page).getByRole("button").all()) assert.equal(await b.isDisabled(), true);
  await page.waitForFunction(() => !!window.__letGo);
  await page.evaluate(() => window.__letGo());
  await section(page).getByText("Backed up just now.").waitFor();
  await section(page).locator(".pm-backup-item").first().waitFor(); // the open list was read again
  assert.equal(await section(page).locator(".pm-backup-item").count(), 1);
  await page.context().close();

  const broken = await h.open({ ...present, bridge: { ...present.bridge, fail: [{ op: "fs.mkdir", message: "Permission denied (os error 13)" }] } });
  const warn = section(broken).getByText("The backup folder can’t be opened.", { exact: true });
  await warn.waitFor();
  assert.equal(await warn.evaluate((el) => getComputedStyle(el).color), "rgb(156, 60, 43)");
  await button(broken, "Back up now").click();
  await section(broken).getByText("Backup failed: The backup folder can’t be opened. (Permission denied (os error 13))").waitFor();
  await button(broken, "Restore from a backup…").click();
  await section(broken).getByText("No backups yet.").waitFor();
  await broken.context().close();
});

test("in Chinese, and at night", async () => {
  const page = await h.open({
    localStorage: { ...present.localStorage, "pm:ui-lang": "zh", "pm:last-backup": "2025-03-01T06:05:00.000Z" },
    sessionStorage: { "pm:theme": "dark" },
    locale: "zh-CN",
    bridge: {
      ...present.bridge,
      files: { ...present.bridge.files, [`${BACKUPS}/penmoor-backup-2025-03-01-before-restore.json`]: backupText({}, {}) },
    },
  });
  const t = await text(page);
  assert.match(t, /^备份\n/i);
  assert.match(t, /每天自动把所有东西——文档、共读、聊天记录、知识库、各个 AI 和它们的 key、设置——存成一个文件，放在「文稿」里的「Penmoor Backups」文件夹，保留最近 14 天。/);
  const last = await page.evaluate(() => {
    const d = new Date("2025-03-01T06:05:00.000Z");
    return `上次备份：${window.__backup.localDay(d)} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
  });
  assert.match(t, new RegExp(last));
  assert.match(t, /备份里有你的 API key，别把备份文件发给别人。/);
  await button(page, "从备份恢复…").click();
  await section(page).getByText("2025-03-01（恢复前自动存的）").waitFor();
  await button(page, "恢复到这一份").click();
  await section(page).getByText("用这一份替换现在 App 里的内容？").waitFor();
  assert.ok(await button(page, "确定恢复").isVisible());
  assert.ok(await button(page, "取消").isVisible());
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
  await screenshot(page, "backup-section-zh-night");
  await page.context().close();
});

test("outside the desktop shell there is no Backups section", async () => {
  const page = await h.open({ localStorage: { "pm:ui-lang": "en" } });
  assert.equal(await section(page).count(), 0);
  await page.context().close();
});
