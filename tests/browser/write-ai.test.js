// Write mode's AI work on the real Write screen: reference files attached and
// read, an AI's small edits landing while the person types and undone after a
// reload, a rewrite and the negotiation that follows the person's change.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { readFileSync } from "node:fs";
import { launchBrowser, serveApp, openPage, screenshot } from "../support/browser.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { ROOT, bundleScript, collectStyles } from "../../scripts/bundle.mjs";
import { box, boxHtml, storedWrite, waitStored } from "./write-support.js";

const ADA = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "sk-ant-ada-0001", name: "Ada", persona: "", enabled: true };
const FIX = join(ROOT, "tests/fixtures/import");

let b, srv, ai;
// The page's own loader of the PDF library, as the built page has it.
const pdfModule = () => readFileSync(join(ROOT, "dist/index.html"), "utf8").match(/<script type="module">[\s\S]*?<\/script>/)[0].replace(/"\.\/vendor\//g, '"/vendor/');
const HARNESS = async () => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Write AI</title><style>${collectStyles()}</style></head>
<body><div id="app-root"></div>
<script src="/vendor/react.production.min.js"></script>
<script src="/vendor/react-dom.production.min.js"></script>
<script src="/vendor/mammoth.browser.min.js"></script>
${pdfModule()}
<script>${(await bundleScript(join(ROOT, "tests/browser/write-ai-harness.js"))).replace(/<\/script/gi, "<\\/script")}</script>
</body></html>`;

before(async () => {
  b = await launchBrowser();
  ai = await startFakeAi();
  srv = await serveApp({ "/write-ai.html": { body: await HARNESS() } });
});
after(async () => {
  await b?.close();
  await srv?.close();
  await ai?.close();
});

const LONG = "<p>" + "The court held that the contract was void. ".repeat(80) + "</p>"; // over 3,000 characters
const SHORT = "<p>Our plan is simple and clear.</p>";

/** The harness page with one stored document (sections `long` and `short`). */
async function openHarness({ clock = false } = {}) {
  const doc = { docId: "d1", templateId: "blank", sections: [{ id: "long", title: "Ruling", hint: "", text: LONG }, { id: "short", title: "Plan", hint: "", text: SHORT }], refFiles: [] };
  const page = await openPage(b.browser, srv.url + "/write-ai.html", {
    reducedMotion: "reduce",
    localStorage: {
      "pm:ui-lang": "en",
      "pm:seen-version": "99.0.0",
      "pm:collaborators": JSON.stringify([ADA]),
      "pm:shared-document-v5:d1": JSON.stringify({ doc, version: 1 }),
      "pm:shared-document-index-v5": JSON.stringify([{ docId: "d1", title: "Ruling", updatedAt: 1 }]),
      "pm:shared-current-doc-id-v5": "d1",
    },
  });
  if (clock) await page.clock.install();
  await ai.routeBrowser(page.context());
  await page.evaluate(() => window.__startWrite());
  await page.waitForSelector('[data-section="long"] .wr-box');
  return page;
}

/**
 * Chooses a file of `size` bytes made in the page (large files need not cross
 * to it); `then`, when given, runs in the same moment, while it is being read.
 */
async function chooseInPage(page, name, size, then = null, middle = "") {
  await page.evaluate(
    ([n, bytes, after, mid]) => {
      const text = new Uint8Array(bytes).fill(97);
      for (let i = 60; i < bytes; i += 61) text[i] = 10;
      const half = Math.floor(bytes / 2 / 61) * 61;
      const parts = mid ? [text.slice(0, half), "\n\n" + mid + "\n\n", text.slice(half)] : [text];
      const dt = new DataTransfer();
      dt.items.add(new File(parts, n, { type: "text/plain" }));
      const input = document.querySelector(".wr-ref-input");
      input.files = dt.files;
      input.dispatchEvent(new Event("change", { bubbles: true }));
      if (after) (0, eval)("(" + after + ")")();
    },
    [name, size, then ? String(then) : null, middle],
  );
}

const held = () => {
  const g = gate();
  return { g, reply: (text) => async () => (await g.promise, text) };
};

test("reference files: a PDF and a Word file with their sizes, the passages an AI read marked, the limits, a file read for another document", async () => {
  ai.reset();
  const page = await openHarness();
  await page.click(".wr-tab:nth-child(2)");
  await page.setInputFiles(".wr-ref-input", [join(FIX, "judgment.pdf"), join(FIX, "report.docx")]);
  await page.waitForFunction(() => document.querySelectorAll(".wr-ref-row").length === 2, null, { timeout: 15000 });
  const rows = await page.$$eval(".wr-ref-row", (els) => els.map((el) => [el.querySelector(".wr-ref-name").textContent, el.querySelector(".wr-ref-size").textContent]));
  assert.deepEqual(rows.map((r) => r[0]).sort(), ["judgment.pdf", "report.docx"]);
  for (const [, size] of rows) assert.match(size, /^(\d+ words|\d+(\.\d)?k words)$/);
  const stored = await waitStored(page, (d) => (d.refFiles || []).length === 2, "two files");
  const files = stored.docs.d1.doc.refFiles;
  assert.ok(files.every((f) => f.addedBy === "user" && f.content.length > 100));

  // with material past 8,000 characters, an AI's small edit of the ruling reads
  // only the passages about it, and the viewer marks them
  await chooseInPage(page, "filler.txt", 9000, null, "Here the court held that the contract was void.");
  await page.waitForFunction(() => document.querySelectorAll(".wr-ref-row").length === 3);
  ai.replyFor("anthropic", '{"edits": [], "summary": ""}');
  await page.evaluate(() => window.__w.aiEditSection(window.__w.ctx.settings.collaborators[0], "long", "contract"));
  await page.waitForFunction(() => !window.__w.ctx.layout.busy.ada);
  const call = ai.requests.find((r) => r.format === "anthropic");
  assert.ok(call.prompt.includes("REFERENCE MATERIAL FOR THIS DOCUMENT"));
  const shown = await page.evaluate(() => window.__w.refShown);
  assert.ok(call.prompt.includes("[opening] "));
  assert.ok(Object.values(shown).some((list) => list.length > 0), "some passages were read");
  // each file read in part shows those passages marked, with the legend; one read whole shows no marks
  const named = new Map((await page.evaluate(() => window.__w.ctx.life.docRef.current.refFiles)).map((f) => [f.id, f.name]));
  let markedFiles = 0;
  for (const [id, list] of Object.entries(shown)) {
    await page.click(`.wr-ref-row:has-text("${named.get(id)}") .wr-ref-name`);
    await page.waitForSelector(".wr-ref-viewer");
    const marked = await page.$$eval(".wr-ref-passage.read", (els) => els.length);
    const all = await page.$$eval(".wr-ref-passage", (els) => els.length);
    assert.equal(marked, list.length < all ? list.length : 0);
    assert.equal(await page.locator(".wr-ref-legend").count(), marked ? 1 : 0);
    if (marked) {
      markedFiles++;
      assert.equal(await page.locator(".wr-ref-legend").innerText(), "highlighted: what the AI read last time");
      await screenshot(page, "write-ai-ref-viewer");
    }
    await page.click(".wr-ref-back");
  }
  assert.ok(markedFiles > 0, "a file read in part is marked");

  // a sixth file, and one over 25 MiB
  await page.setInputFiles(".wr-ref-input", ["notes.md", "figures.csv", "wrapped.txt"].map((n) => join(FIX, n)));
  assert.equal(await page.locator(".wr-ref-error").innerText(), "Up to 5 reference files per document.");
  await chooseInPage(page, "huge.txt", 26214401);
  assert.equal(await page.locator(".wr-ref-error").innerText(), "“huge.txt” is too large (max 25MB).");
  assert.equal(await page.locator(".wr-ref-row").count(), 3);

  // a file still being read when another document opens is attached to neither
  await chooseInPage(page, "long.txt", 200000, () => window.__w.ctx.life.startWithTemplate("blank"));
  await page.waitForTimeout(500);
  const after = await storedWrite(page);
  assert.equal(after.docs.d1.doc.refFiles.length, 3);
  assert.equal((after.docs[after.current].doc.refFiles || []).length, 0);
  await page.context().close();
});

test("reference files in Russian and Korean are taken with their words, never refused as damaged", async () => {
  ai.reset();
  const page = await openHarness();
  await page.click(".wr-tab:nth-child(2)");
  await page.setInputFiles(".wr-ref-input", [join(FIX, "russian.pdf"), join(FIX, "korean.pdf")]);
  await page.waitForFunction(() => document.querySelectorAll(".wr-ref-row").length === 2, null, { timeout: 15000 });
  assert.equal(await page.$(".wr-ref-error"), null);
  const stored = await waitStored(page, (d) => (d.refFiles || []).length === 2, "two files");
  const content = Object.fromEntries(stored.docs.d1.doc.refFiles.map((f) => [f.name, f.content]));
  assert.ok(content["russian.pdf"].startsWith("Электронные доказательства в гражданском процессе\n\n1. Введение\n\n"), content["russian.pdf"]);
  assert.ok(content["korean.pdf"].startsWith("민사 소송에서 전자 증거의 심사\n\n1. 서론\n\n"), content["korean.pdf"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("small edits land while the person types, the caret stays, and their undo works after a reload", async () => {
  ai.reset();
  const page = await openHarness();
  const { g, reply } = held();
  ai.replyFor("anthropic", reply('{"edits": [{"find": "contract was void", "replace": "agreement was void", "all": true}], "summary": "Used the document’s own word."}'));
  // the person is at the end of the ruling
  await box(page, "long").click();
  await page.keyboard.press("Control+End");
  await page.evaluate(() => {
    window.__w.aiEditSection(window.__w.ctx.settings.collaborators[0], "long", "");
  });
  await page.waitForSelector(".wr-ai-cursor.visible");
  await page.keyboard.type(" Typed meanwhile.");
  g.open();
  await page.waitForFunction(() => document.querySelector('[data-section="long"] .wr-box').textContent.includes("agreement was void"));
  const text = await box(page, "long").evaluate((el) => el.textContent);
  assert.ok(text.endsWith("Typed meanwhile."), "nothing typed is lost");
  assert.ok(!text.includes("contract was void"));
  await page.keyboard.type("!");
  assert.ok((await box(page, "long").evaluate((el) => el.textContent)).endsWith("Typed meanwhile.!"), "the caret stayed at the end");
  await page.keyboard.press("Backspace");
  await waitStored(page, (d) => d.sections[0].text.endsWith("meanwhile.</p>") && d.sections[0].text.includes("agreement"), "the edited ruling");
  const chat = page.locator(".wr-chat-place");
  await chat.locator("text=Changed 80 places:").waitFor();
  assert.ok((await chat.innerText()).includes("Used the document’s own word."));

  // after a reload the report's undo still works
  await page.reload();
  await page.evaluate(() => window.__startWrite());
  await page.waitForSelector(".wr-undo-edits");
  await page.click(".wr-undo-edits");
  await page.waitForSelector('.wr-undo-edits:has-text("Undone")');
  const back = await waitStored(page, (d) => d.sections[0].text.includes("contract was void"), "the ruling as it was");
  assert.ok(back.docs.d1.doc.sections[0].text.includes("Typed meanwhile."));
  assert.ok(!back.docs.d1.doc.sections[0].text.includes("agreement"));
  assert.ok((await boxHtml(page, "long")).includes("contract was void"));
  assert.equal(back.chats.d1.find((m) => m.tag === "edited").reverted, true);
  await page.context().close();
});

test("a rewrite shows who made it; leaving after a change asks at once, waiting 5 seconds asks too; held ground puts the AI's text back", async () => {
  ai.reset();
  const page = await openHarness({ clock: true });
  ai.replyFor("anthropic", "```html\n<p>Our plan is <strong>simple</strong>, clear and cheap.</p>\n```");
  await page.evaluate(() => window.__w.aiEditSection(window.__w.ctx.settings.collaborators[0], "short", ""));
  await page.waitForSelector('[data-section="short"] .wr-rewrite-row');
  assert.equal(await page.locator('[data-section="short"] .wr-rewrite-row').evaluate((el) => el.textContent), "Edited by AdaUndo");
  assert.equal(await boxHtml(page, "short"), "<p>Our plan is <strong>simple</strong>, clear and cheap.</p>");
  const sys = ai.requests.find((r) => r.format === "anthropic").system;
  assert.ok(sys.startsWith('You are "Ada" in this conversation — answer as that name and no other.'));

  // the person changes it and leaves: the verdict is asked for at once; the AI holds its ground
  ai.replyFor("anthropic", '{"accept": false}');
  await box(page, "short").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" Maybe.");
  await box(page, "long").click();
  await page.waitForFunction(() => document.querySelector('[data-section="short"] .wr-box').textContent.trim() === "Our plan is simple, clear and cheap.");
  const neg = ai.requests.filter((r) => r.format === "anthropic")[1];
  assert.ok(neg.system.startsWith("You previously edited a section of a shared document"));
  // (the space typed first is not yet a change of the visible text)
  assert.match(neg.prompt, /^YOUR VERSION:\n<p>Our plan is <strong>simple<\/strong>, clear and cheap\.(&nbsp;)?<\/p>\n\nTHEIR NEW VERSION:\n<p>Our plan is <strong>simple<\/strong>, clear and cheap\. Maybe\.<\/p>$/);
  await page.locator(".wr-chat-place >> text=I think my version reads better here — I've kept it for now, but push back if you disagree.").waitFor();
  assert.equal(await page.locator('[data-section="short"] .wr-rewrite-row').count(), 1);

  // typing and waiting 5 seconds: accepted with a reason, the mark goes
  ai.replyFor("anthropic", '{"accept": true, "reason": "Yours is warmer."}');
  // (the page's clock stands still meanwhile: on a busy machine typing alone may take a while)
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  await box(page, "short").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" Truly.");
  await page.clock.runFor(4900);
  assert.equal(ai.requests.filter((r) => r.format === "anthropic").length, 2);
  await page.clock.runFor(200);
  await page.clock.resume();
  await page.locator(".wr-chat-place >> text=Yours is warmer.").waitFor();
  await page.waitForSelector('[data-section="short"] .wr-rewrite-row', { state: "detached" });
  assert.ok((await boxHtml(page, "short")).endsWith(" Truly.</p>"));
  await screenshot(page, "write-ai-negotiation");
  await page.context().close();
});
