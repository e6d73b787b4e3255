// The access keys kept from the AI services in the real desktop program under
// Xvfb, with its Secret Service: the program writes today's backup into
// Documents with its own backup code, a renamed copy of it lies elsewhere in
// Documents, and a note of the person's quotes a key. Documents is added to
// the knowledge base through the shell's dialog: neither backup is listed
// (the copy is refused with the reason, the backup folder passed over), and
// when the person then asks the knowledge base, the stand-in AI service
// receives no key, nor eight characters of one, in any request; the request's
// own header alone carries its key. The test build's page is
// tests/shell/page/kb-backups.page.js. The same backup chosen in Read mode
// through the web view's file chooser, renamed "holiday.txt" or under its
// own name, is refused with the reason and stored nowhere
// (tests/shell/page/read-backups.page.js).
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor, sleep, startTryAi, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const KEY = "sk-proj-Hk3Jm5Pq7Rt9Vx2Zb4Nd6Fg8Lw1Ys0Ce2Ua4Io6";
const OTHER_KEY = "sk-ant-api03-MODECHEq7Zt9Lw2Xp4Rv8Yn1Bc6Dh3Jk5Mf0Gs-abcdef";
const SEARCH_KEY = "tvly-dev-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3";
const NOTE = `Where I keep things. My OpenAI key, in case I lose the settings: ${KEY}\n\nThe apiKey of each collaborator is in the collaborators list of the app.`;

describe("the access keys and the knowledge base, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let ai;
  before(async () => {
    ai = await startTryAi(process.env.PENMOOR_TEST_CERTS);
  });
  after(async () => {
    if (ai) await ai.close();
  });
  let backupText = null;
  const onShot = async (name, msg) => {
    const { dirs, x } = s;
    if (name === "files") {
      // Documents as the person has it: the program's backup, a renamed copy, a note
      backupText = readFileSync(join(dirs.documents, "Penmoor Backups", msg.backup), "utf8");
      mkdirSync(join(dirs.documents, "Old"), { recursive: true });
      writeFileSync(join(dirs.documents, "Old", "settings from the old laptop.txt"), backupText);
      writeFileSync(join(dirs.documents, "notes.txt"), NOTE);
    } else if (name === "keys") {
      await s.keysAsked(msg);
    } else {
      await x.screenshot(join(SHOTS, name + ".png"));
    }
  };
  const s = pageTestSuite({ onShot });

  test("a Documents folder holding a real backup: not listed, and no request to the AI service carries a key", async () => {
    const { dirs, server, x } = s;
    // the plan's search words lead to the backup's lines, were it there, and to the note
    ai.replyFor(
      "openai",
      '{"terms": ["apiKey", "collaborators", "key", "tavilykey", "sk-proj"], "likely": [0, 1]}',
      '{"answer": "Your notes say where it is kept [1]."}',
    );
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(
      join(dirs.appData, "shell-test.json"),
      JSON.stringify({
        port: server.port,
        page: "kb-backups.html",
        ai: ai.url,
        collaborators: [
          { id: "c1", providerId: "openai", modelId: "gpt-6-sol", name: "Ada", apiKey: KEY, enabled: true },
          { id: "c2", providerId: "anthropic", modelId: "claude-sonnet-5", name: "Bo", apiKey: OTHER_KEY, enabled: false },
        ],
        searchKey: SEARCH_KEY,
      }),
    );

    s.launch();
    const first = await s.report(1);
    assert.ok(!first.exitedEarly, JSON.stringify(first.exitedEarly));
    assert.equal(first.error, undefined, first.error);
    assert.ok(backupText, "the page wrote its backup");
    for (const key of [KEY, OTHER_KEY, SEARCH_KEY]) assert.ok(backupText.includes(key), "the backup holds the keys themselves");

    // The shell's folder chooser: Documents typed in, then chosen.
    const chooser = await waitFor("the folder chooser", async () => (await x.windows("^Add a folder$"))[0], { timeout: 30000 });
    await x.focus(chooser);
    await x.key("ctrl+l");
    await x.type(dirs.documents);
    await sleep(400);
    await x.key("Return");
    await sleep(600);
    if ((await x.windows("^Add a folder$")).length) await x.key("Return");

    const got = await s.report(2, 180_000);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    assert.equal(got.keysInSettings, false, "the settings hold references only");
    assert.equal(got.keysLoaded, 3);
    assert.equal(got.job, "Added 1. Skipped 1. ", JSON.stringify(got.skipped));
    assert.deepEqual(got.skipped, ["Documents/Old/settings from the old laptop.txt — a Penmoor backup — it holds your API keys, so it stays out of the knowledge base"]);
    assert.deepEqual(got.listed, ["Documents/notes.txt"]);
    assert.equal(got.answer, "Your notes say where it is kept 1.");

    const calls = ai.requests.filter((r) => r.format === "openai");
    assert.equal(calls.length, 2, JSON.stringify(ai.requests.map((r) => r.path)));
    const [plan, answer] = calls;
    assert.match(plan.prompt, /^QUESTION: Where is my key kept\?\n\nTITLES:\n\[0\] notes\.txt$/);
    assert.match(answer.prompt, /in case I lose the settings: ••••\n/, "the note's passage went out, its key masked");
    for (const r of ai.requests) {
      assert.equal(r.headers.authorization, "Bearer " + KEY, "the header still carries the request's key");
      for (const key of [KEY, OTHER_KEY, SEARCH_KEY]) {
        const secret = key.replace(/^(sk-proj-|sk-ant-api03-|tvly-dev-)/, "");
        for (let i = 0; i + 8 <= secret.length; i++) assert.ok(!r.raw.includes(secret.slice(i, i + 8)), `${secret.slice(i, i + 8)} sent to ${r.path}`);
      }
    }
  });
});

describe("the program's backup chosen in Read mode, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const onShot = async (name, msg) => {
    if (name === "files") {
      const backup = readFileSync(join(s.dirs.documents, "Penmoor Backups", msg.backup), "utf8");
      writeFileSync(join(s.dirs.documents, "holiday.txt"), backup);
      writeFileSync(join(s.dirs.documents, "notes.txt"), "Packing list for the coast.\n\nTickets are in the blue folder.");
    } else if (name === "choose") await s.fileChosen(msg);
    else await s.x.screenshot(join(SHOTS, name + ".png"));
  };
  const s = pageTestSuite({ onShot });

  test("the backup renamed holiday.txt, and under its own name, is refused with the reason and stored nowhere; a note is read", async () => {
    mkdirSync(s.dirs.documents, { recursive: true });
    const got = await s.runPage("read-backups.html", {
      documents: s.dirs.documents,
      collaborators: [{ id: "c1", providerId: "openai", modelId: "gpt-6-sol", name: "Ada", apiKey: KEY, enabled: true }],
      searchKey: SEARCH_KEY,
    });
    assert.equal(got.keysLoaded, 2);
    const backup = readFileSync(join(s.dirs.documents, "Penmoor Backups", got.backup), "utf8");
    for (const key of [KEY, SEARCH_KEY]) assert.ok(backup.includes(key), "the backup holds the keys themselves");
    const refused = "That file is a Penmoor backup — it holds your API keys, so it is not opened as a reading.";
    const note = "Packing list for the coast.\n\nTickets are in the blue folder.";
    assert.deepEqual(got.reads, [
      { file: "holiday.txt", error: refused, box: "" },
      { file: "notes.txt", error: null, box: note },
      { file: "Penmoor Backups/" + got.backup, error: refused, box: note },
    ]);
    // nothing of the program's own data holds a piece of a key (the test's orders aside)
    for (const name of readdirSync(s.dirs.appData)) {
      if (!name.endsWith(".json") || name === "shell-test.json") continue;
      const text = readFileSync(join(s.dirs.appData, name), "utf8");
      for (const key of [KEY, SEARCH_KEY]) {
        const secret = key.replace(/^(sk-proj-|tvly-dev-)/, "");
        for (let i = 0; i + 8 <= secret.length; i++) assert.ok(!text.includes(secret.slice(i, i + 8)), `${name} holds ${secret.slice(i, i + 8)}`);
      }
    }
  });
});
