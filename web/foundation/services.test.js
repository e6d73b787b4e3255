import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "./lang.js";
import { appVersion, copyText, openExternal, saveTextFile, slugForTitle } from "./services.js";
import { OPEN_KB_EVENT, openKnowledgeBase, setPendingReadJump, takePendingReadJump, pendingReadJump } from "./navigation.js";

// A shell bridge that records what the page asked of it.
function shellBridge({ savePath = "/home/p/Documents/notes.md", writeFails = null, openRefuses = false, version = "0.4.1" } = {}) {
  const calls = [];
  return {
    calls,
    core: { invoke: async () => undefined },
    dialog: {
      save: async (opts) => {
        calls.push(["dialog.save", opts.defaultPath]);
        return savePath;
      },
    },
    fs: {
      writeTextFile: async (path, text) => {
        calls.push(["fs.writeTextFile", path, text]);
        if (writeFails) throw new Error(writeFails);
      },
    },
    opener: {
      openUrl: async (url) => {
        calls.push(["opener.openUrl", url]);
        if (openRefuses) throw new Error("not allowed: opener.openUrl " + url);
      },
    },
    app: {
      getVersion: async () => {
        if (version instanceof Error) throw version;
        return version;
      },
    },
  };
}

// Just enough of a browser page for the download and window.open paths.
function browserPage() {
  const seen = { clicked: [], opened: [], revoked: [], timers: [] };
  globalThis.window = { open: (...args) => seen.opened.push(args), dispatchEvent: () => true };
  globalThis.document = {
    body: { appendChild: (a) => (a.inBody = true) },
    createElement: () => ({
      style: {},
      click() {
        seen.clicked.push({ href: this.href, download: this.download, inBody: this.inBody });
      },
      remove() {
        this.inBody = false;
      },
    }),
  };
  const realURL = globalThis.URL;
  globalThis.URL = class extends realURL {
    static createObjectURL(blob) {
      seen.blob = blob;
      return "blob:fake/1";
    }
    static revokeObjectURL(u) {
      seen.revoked.push(u);
    }
  };
  globalThis.URL.realURL = realURL;
  return seen;
}

afterEach(() => {
  if (globalThis.URL.realURL) globalThis.URL = globalThis.URL.realURL;
  delete globalThis.window;
  delete globalThis.document;
  setLang("en");
});

test("in the shell a file is saved where the person chose; a cancelled dialog writes nothing", async () => {
  const b = shellBridge();
  globalThis.window = { __PENMOOR__: b };
  assert.equal(await saveTextFile("Essay.md", "# Essay\n"), true);
  assert.deepEqual(b.calls, [
    ["dialog.save", "Essay.md"],
    ["fs.writeTextFile", "/home/p/Documents/notes.md", "# Essay\n"],
  ]);

  const cancelled = shellBridge({ savePath: null });
  globalThis.window = { __PENMOOR__: cancelled };
  assert.equal(await saveTextFile("Essay.md", "text"), false);
  assert.deepEqual(cancelled.calls, [["dialog.save", "Essay.md"]]);
});

test("in the shell a failed write is reported to the caller, not turned into a download", async () => {
  const b = shellBridge({ writeFails: "No space left on device" });
  globalThis.window = { __PENMOOR__: b };
  const seen = browserPage();
  window.__PENMOOR__ = b;
  await assert.rejects(saveTextFile("Essay.md", "text"), { message: "The file could not be saved: No space left on device" });
  assert.equal(seen.clicked.length, 0, "no download was offered");
  setLang("zh");
  await assert.rejects(saveTextFile("Essay.md", "text"), { message: "文件没能保存：No space left on device" });
});

test("in a plain browser saving is a markdown download, its address released a second later", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const seen = browserPage();
  assert.equal(await saveTextFile("Study notes.md", "# Notes"), true);
  assert.deepEqual(seen.clicked, [{ href: "blob:fake/1", download: "Study notes.md", inBody: true }]);
  assert.equal(seen.blob.type, "text/markdown;charset=utf-8");
  assert.equal(await seen.blob.text(), "# Notes");
  t.mock.timers.tick(999);
  assert.deepEqual(seen.revoked, []);
  t.mock.timers.tick(1);
  assert.deepEqual(seen.revoked, ["blob:fake/1"]);
});

test("a file-name stem from a title", () => {
  const cases = [
    ["  My essay: draft 2  ", "My-essay-draft-2"],
    ["a/b\\c*d?e\"f<g>h|i", "abcdefghi"],
    ["? ?", "-"],
    ["?<>|", "notes"],
    ["   ", "notes"],
    [null, "notes"],
    ["x".repeat(100), "x".repeat(60)],
    ["合同 法 笔记", "合同-法-笔记"],
    ["y".repeat(59) + "😀", "y".repeat(59)],
  ];
  for (const [title, want] of cases) assert.equal(slugForTitle(title), want, String(title));
});

test("links: the shell's opener in the shell; in a browser only the shell's link pattern opens", async () => {
  const b = shellBridge();
  globalThis.window = { __PENMOOR__: b };
  assert.equal(await openExternal("https://penmoor.app/download"), true);
  assert.deepEqual(b.calls, [["opener.openUrl", "https://penmoor.app/download"]]);
  globalThis.window = { __PENMOOR__: shellBridge({ openRefuses: true }) };
  assert.equal(await openExternal("file:///etc/passwd"), false);

  const seen = browserPage();
  const cases = [
    ["https://example.org/a", true],
    ["http://example.org", true],
    ["mailto:someone@example.org", true],
    ["tel:123456", true],
    ["javascript:alert(1)", false],
    ["data:text/html,hi", false],
    ["file:///etc/passwd", false],
    ["https://", false],
    ["  https://example.org", false],
    ["", false],
  ];
  for (const [url, opens] of cases) assert.equal(await openExternal(url), opens, url);
  assert.deepEqual(
    seen.opened,
    cases.filter((c) => c[1]).map(([url]) => [url, "_blank", "noopener,noreferrer"]),
  );
});

test("the version: the shell's, else the one the program is built with (0.4.1), and never a failure", async () => {
  assert.equal(await appVersion(), "0.4.1");
  globalThis.window = { __PENMOOR__: shellBridge({ version: "0.4.1" }) };
  assert.equal(await appVersion(), "0.4.1");
  globalThis.window = { __PENMOOR__: shellBridge({ version: new Error("gone") }) };
  assert.equal(await appVersion(), "0.4.1");
  globalThis.window = { __PENMOOR__: { app: { getVersion: async () => "9" } } }; // no core: not the shell
  assert.equal(await appVersion(), "0.4.1");
});

test("copying reports false rather than failing", async (t) => {
  const original = Object.getOwnPropertyDescriptor(globalThis, "navigator");
  t.after(() => {
    if (original) Object.defineProperty(globalThis, "navigator", original);
    else delete globalThis.navigator;
  });
  const copied = [];
  Object.defineProperty(globalThis, "navigator", {
    configurable: true,
    value: { clipboard: { writeText: async (s) => copied.push(s) } },
  });
  assert.equal(await copyText("hello"), true);
  assert.deepEqual(copied, ["hello"]);
  Object.defineProperty(globalThis, "navigator", {
    configurable: true,
    value: { clipboard: { writeText: async () => { throw new Error("NotAllowedError"); } } },
  });
  assert.equal(await copyText("hello"), false);
});

test("cross-mode navigation: the knowledge-base request and the waiting reading", () => {
  const fired = [];
  globalThis.window = { dispatchEvent: (ev) => fired.push([ev.type, ev.detail]) };
  openKnowledgeBase();
  openKnowledgeBase("ask");
  const ref = { kind: "read", id: "r1", para: 3, title: "Ruling" };
  openKnowledgeBase({ tab: "all", open: ref, words: ["offer"] });
  assert.deepEqual(fired, [
    [OPEN_KB_EVENT, "all"],
    [OPEN_KB_EVENT, "ask"],
    [OPEN_KB_EVENT, { tab: "all", open: ref, words: ["offer"] }],
  ]);

  setPendingReadJump({ sessionId: "s1", para: 4 });
  assert.deepEqual(pendingReadJump, { sessionId: "s1", para: 4 });
  assert.deepEqual(takePendingReadJump(), { sessionId: "s1", para: 4 });
  assert.equal(pendingReadJump, null);
  assert.equal(takePendingReadJump(), null);
  setPendingReadJump({ sessionId: "s2" });
  assert.deepEqual(takePendingReadJump(), { sessionId: "s2", para: 0 });
});
