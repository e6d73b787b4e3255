// The fake shell bridge answers as the shell does, refusals included: later
// tests rely on it for files, saving, HTTP and keys.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../support/fake-bridge.js";

const APP = "/home/person/.local/share/com.penmoor.app";
const DOCS = "/home/person/Documents";

test("the folder scope: the data folder, the backup folders and paths picked in the Save dialog", async () => {
  const b = createFakeBridge({ saveDialog: `${DOCS}/notes.md` });
  const { fs } = b;
  for (const path of ["/etc/passwd", `${DOCS}/other.txt`, `${APP}/../escape.json`, "relative.json", `${DOCS}/Penmoor Backups2/x.json`]) {
    await assert.rejects(fs.writeTextFile(path, "x"), new RegExp(`^Error: not allowed: fs.writeTextFile ${path.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
  }
  await fs.mkdir(APP, { recursive: true });
  await fs.writeTextFile(`${APP}/sub/../a.json`, "A");
  assert.equal(await fs.readTextFile(`${APP}/a.json`), "A", "paths are normalised before the check");
  await fs.mkdir(`${DOCS}/Penmoor Backups`);
  await fs.writeTextFile(`${DOCS}/Penmoor Backups/penmoor-backup-2026-01-02.json`, "{}", { mode: 0o600 });
  assert.equal(b.__fake.fileModes()[`${DOCS}/Penmoor Backups/penmoor-backup-2026-01-02.json`], 0o600);

  assert.equal(await b.dialog.save({ defaultPath: "notes.md" }), `${DOCS}/notes.md`);
  await fs.writeTextFile(`${DOCS}/notes.md`, "# Notes");
  assert.equal(b.__fake.files()[`${DOCS}/notes.md`], "# Notes", "a picked path may be written for the run");
  b.__fake.answerSaveDialog(null);
  assert.equal(await b.dialog.save({}), null, "a cancelled dialog");
});

test("file operations behave like the file system's", async () => {
  const b = createFakeBridge({ files: { [`${APP}/x.json`]: "héllo" } });
  const { fs } = b;
  assert.equal(await fs.exists(`${APP}/x.json`), true);
  assert.equal(await fs.exists(`${APP}/y.json`), false);
  await assert.rejects(fs.readTextFile(`${APP}/y.json`), /No such file/);
  await assert.rejects(fs.writeTextFile(`${APP}/no/such/dir.json`, ""), /No such file/);
  await assert.rejects(fs.mkdir(`${APP}/a/b`), /No such file/, "without parents");
  await assert.rejects(fs.mkdir(APP), /File exists/);
  await fs.mkdir(`${APP}/a/b`, { recursive: true });
  assert.deepEqual((await fs.readDir(APP)).map((d) => [d.name, d.isDirectory]).sort(), [["a", true], ["x.json", false]]);
  assert.equal((await fs.stat(`${APP}/x.json`)).size, 6, "size in bytes");
  await assert.rejects(fs.remove(`${APP}/a`), /not empty/);
  await fs.remove(`${APP}/a`, { recursive: true });
  await assert.rejects(fs.remove(`${APP}/a`), /No such file/);
  assert.equal(await b.path.join(APP, "sub", "..", "k.json"), `${APP}/k.json`);
  assert.equal(await b.path.appDataDir(), APP);
  assert.equal(await b.app.getVersion(), "0.4.1");
  assert.equal(await b.core.invoke("fs.exists", { path: `${APP}/x.json` }), true, "every module goes through invoke");
  await assert.rejects(b.core.invoke("shell.execute", {}), /not allowed: shell.execute/);
});

test("HTTP only to allow-listed https hosts; links only of the allowed forms; keyring entries", async () => {
  const seen = [];
  const b = createFakeBridge({ fetch: async (url, init) => (seen.push([url, init.method]), new Response("ok")) });
  for (const url of ["http://api.openai.com/v1", "https://evil.example/v1", "https://api.openai.com.evil.example/", "https://api.openai.com:8443/", "not a url"]) {
    await assert.rejects(b.http.fetch(url, {}), /^Error: not allowed: http.fetch/);
  }
  assert.equal(await (await b.http.fetch("https://api.openai.com/v1/chat/completions", { method: "POST" })).text(), "ok");
  assert.deepEqual(seen, [["https://api.openai.com/v1/chat/completions", "POST"]]);

  await b.opener.openUrl("https://penmoor.app/#download");
  await b.opener.openUrl("mailto:hello@penmoor.app");
  await assert.rejects(b.opener.openUrl("javascript:alert(1)"), /not allowed/);
  await assert.rejects(b.opener.openUrl("file:///etc/passwd"), /not allowed/);
  assert.deepEqual(b.__fake.opened(), ["https://penmoor.app/#download", "mailto:hello@penmoor.app"]);

  await b.keyring.set("r", "secret");
  assert.equal(await b.keyring.get("r"), "secret");
  assert.deepEqual(b.__fake.log().find((c) => c.op === "keyring.set").args, { ref: "r", secret: "<secret>" }, "the log holds no secret");
  await b.keyring.delete("r");
  await b.keyring.delete("r");
  await assert.rejects(b.keyring.get("r"));
});

test("chosen operations fail when asked: by operation, by argument, a number of times", async () => {
  const b = createFakeBridge({ dirs: [APP], fail: [{ op: "fs.writeTextFile", message: "disk full", match: "big", times: 1 }] });
  await assert.rejects(b.fs.writeTextFile(`${APP}/big.json`, "x"), /^Error: disk full$/);
  await b.fs.writeTextFile(`${APP}/big.json`, "x");
  await b.fs.writeTextFile(`${APP}/small.json`, "x");
  b.__fake.fail("*", "offline");
  await assert.rejects(b.app.getVersion(), /offline/);
  b.__fake.clearFailures();
  assert.equal(await b.app.getVersion(), "0.4.1");
});
