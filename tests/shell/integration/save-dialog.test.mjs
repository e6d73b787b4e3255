// The Save dialog in the real desktop program under Xvfb: the test build's
// page (tests/shell/page/save-dialog.page.js) exports a document as Markdown
// with only a file name proposed, and the dialog opens in the person's
// Documents folder, as desktop programs' do, never in the folder the program
// was started from; without a Documents folder it opens in the home folder.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("the Save dialog, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const answered = [];
  // The page asks for a person's answer to the dialog it just opened, or for
  // the Documents folder to be taken away before the next one.
  const onShot = async (name) => {
    const { x, dirs } = s;
    if (name === "documents-gone") {
      renameSync(dirs.documents, join(dirs.root, "Documents-away"));
      return;
    }
    const dialog = await waitFor("the Save dialog", async () => (await x.windows("^Save as$"))[0], { timeout: 30000 });
    answered.push(name);
    await sleep(1200); // drawn before it is photographed
    await x.screenshot(join(SHOTS, `shell-save-dialog-${answered.length}.png`));
    await x.focus(dialog);
    await x.key("Return");
    await waitFor("the dialog to close", async () => !(await x.windows("^Save as$")).includes(dialog), { timeout: 10000 });
  };
  const s = pageTestSuite({ onShot });

  test("a bare file name is proposed in Documents, else in the home folder, never in the working folder", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, page: "save-dialog.html" }));
    const work = join(dirs.root, "work");
    mkdirSync(work);
    s.launch({ cwd: work });
    const got = await s.report(1, 180_000, () => ({ answered }));
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    assert.deepEqual(answered, ["save-return", "save-return"]);
    assert.equal(got.first.ok, true, got.first.error);
    assert.equal(got.second.ok, true, got.second.error);
    assert.deepEqual(readdirSync(work), [], "nothing saved in the working folder");
    assert.deepEqual(readdirSync(join(dirs.root, "Documents-away")), ["rain-report.md"]);
    assert.match(readFileSync(join(dirs.root, "Documents-away", "rain-report.md"), "utf8"), /^# Rain Report\n\nThe river rose/);
    assert.ok(existsSync(join(dirs.home, "second-report.md")), "the second file is in the home folder");
  });
});
