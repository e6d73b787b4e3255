import { test } from "node:test";
import assert from "node:assert/strict";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { WHATS_NEW, WHATS_NEW_EVENT, notesToShow, openWhatsNew } from "./whats-new.js";
import { isNewerVersion } from "./updates.js";
import { readFileSync } from "node:fs";
import { APP_VERSION } from "../foundation/version.js";
import { BROWSER_VERSION } from "../foundation/services.js";

test("one version everywhere: the page, the package, the newest notes and the desktop program's build", () => {
  const pkg = JSON.parse(readFileSync(new URL("../../package.json", import.meta.url), "utf8"));
  assert.equal(pkg.version, APP_VERSION);
  assert.equal(WHATS_NEW[0].version, APP_VERSION);
  assert.equal(BROWSER_VERSION, APP_VERSION);
  const cmake = readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8");
  assert.match(cmake, /web\/foundation\/version\.js/, "the desktop program takes its version from the same file");
});

test("the backup line names the folder this program uses, in both languages", () => {
  const line = WHATS_NEW[0].items.find(([en]) => /backed up/.test(en));
  assert.doesNotMatch(line.join(" "), /iCloud/);
  assert.match(line[0], /Documents/);
  assert.match(line[1], /文稿/);
});

test("the release notes: newest first, each item in both languages", () => {
  assert.deepEqual(WHATS_NEW.map((v) => [v.version, v.items.length]), [["0.4.1", 8], ["0.4.0", 8], ["0.3.0", 3]]);
  for (let i = 1; i < WHATS_NEW.length; i++) assert.ok(isNewerVersion(WHATS_NEW[i - 1].version, WHATS_NEW[i].version));
  for (const { items } of WHATS_NEW) {
    for (const pair of items) {
      assert.equal(pair.length, 2);
      assert.match(pair[0], /^[A-Z“]/, "English first");
      assert.match(pair[1], /[\u4e00-\u9fff]/, "then Chinese");
    }
  }
});

test("one version's notes, or all; a version without notes is never shown by itself", () => {
  assert.deepEqual(notesToShow("0.4.0", false).map((v) => v.version), ["0.4.0"]);
  assert.deepEqual(notesToShow("0.4.0", true).map((v) => v.version), ["0.4.1", "0.4.0", "0.3.0"]);
  assert.deepEqual(notesToShow("0.4.2", false), []);
});

test("asking for every version's notes", () => {
  const page = installPageGlobals();
  try {
    openWhatsNew();
    assert.deepEqual(page.events, [WHATS_NEW_EVENT]);
    assert.equal(WHATS_NEW_EVENT, "pm-whats-new");
  } finally {
    page.restore();
  }
});
