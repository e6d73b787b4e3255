// The AI layer in a real page: answers drawn while they are written, streamed
// piece by piece through the shell's HTTP service, and the page's own requests
// answered by the fake services.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { launchBrowser, serveApp, openPage, screenshot } from "../support/browser.js";
import { fakeBridgeScript } from "../support/fake-bridge.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { ROOT, bundleScript, collectStyles } from "../../scripts/bundle.mjs";

let b, srv, ai;

const HARNESS = async () => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>AI harness</title><style>${collectStyles()}</style></head>
<body><div id="app-root">
  <div class="pm-chat-log" id="log" style="height: 320px; overflow: auto; width: 420px; display: flex; flex-direction: column; gap: 14px; padding: 14px;">
    <div id="filler"></div>
    <div id="live-mount" style="display: contents"></div>
  </div>
</div>
<script src="/vendor/react.production.min.js"></script>
<script src="/vendor/react-dom.production.min.js"></script>
<script>${(await bundleScript(join(ROOT, "tests/browser/ai-harness.js"))).replace(/<\/script/gi, "<\\/script")}</script>
</body></html>`;

before(async () => {
  b = await launchBrowser();
  ai = await startFakeAi();
  srv = await serveApp({ "/ai.html": { body: await HARNESS() } });
});
after(async () => {
  await b?.close();
  await srv?.close();
  await ai?.close();
});

const ada = { id: "ada", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "sk-ant-x", name: "Ada", enabled: true };
const bo = { id: "bo", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "sk-ds-x", name: "", enabled: true };

const bubbles = (page) =>
  page.$$eval("#log .pm-msg", (els) =>
    els.map((el) => ({
      cls: el.className,
      name: el.querySelector(".pm-msg-name")?.textContent,
      body: el.querySelector(".pm-msg-body")?.textContent,
      caret: !!el.querySelector(".pm-live-caret"),
      dots: el.querySelectorAll(".pm-typing-dots > span").length,
      elements: el.querySelectorAll(".pm-msg-body *:not(.pm-live-caret):not(.pm-typing-dots):not(.pm-typing-dots > span)").length,
    })),
  );

test("a live bubble: replying while asked, the reply growing as plain text, gone when saved", async () => {
  const page = await openPage(b.browser, srv.url + "/ai.html");
  await page.evaluate(({ ada, bo }) => window.__ai.mount({ scope: "write", collaborators: [ada, bo], waiting: { bo: true } }), { ada, bo });
  assert.deepEqual(await bubbles(page), [{ cls: "pm-msg theirs pm-typing", name: "DeepSeek", body: "replying", caret: false, dots: 3, elements: 0 }]);

  await page.evaluate((ada) => {
    window.__ai.live = window.__ai.liveReplyFor("write", ada);
    window.__ai.live.opts.onText('{"reply": "Try <b>this</b> & <img src=x onerror=alert(1)>');
  }, ada);
  await page.waitForFunction(() => document.querySelectorAll("#log .pm-msg").length === 2);
  const [first, second] = await bubbles(page);
  assert.deepEqual(first, { cls: "pm-msg theirs pm-live", name: "Ada", body: "Try <b>this</b> & <img src=x onerror=alert(1)>", caret: true, dots: 0, elements: 0 });
  assert.equal(second.name, "DeepSeek", "bubbles follow the list's order");
  await screenshot(page, "ai-live-bubbles");

  await page.evaluate(({ ada, bo }) => window.__ai.mount({ scope: "write", collaborators: [ada, bo] }), { ada, bo });
  await page.evaluate(() => window.__ai.live.stop());
  await page.waitForFunction(() => document.querySelectorAll("#log .pm-msg").length === 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the log follows the growing answer, unless the reader has scrolled up more than 160 pixels", async () => {
  const page = await openPage(b.browser, srv.url + "/ai.html");
  await page.evaluate((ada) => {
    document.getElementById("filler").style.height = "2000px";
    window.__ai.mount({ scope: "read", collaborators: [ada] });
    window.__ai.live = window.__ai.liveReplyFor("read", ada);
    const log = document.getElementById("log");
    log.scrollTop = log.scrollHeight;
  }, ada);
  const grow = (n) =>
    page.evaluate(async (n) => {
      window.__ai.live.opts.onText('{"reply": "' + "A growing line of text. ".repeat(n));
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      const log = document.getElementById("log");
      return log.scrollHeight - log.scrollTop - log.clientHeight;
    }, n);
  assert.equal(await grow(10), 0, "at the bottom, the log follows");
  assert.equal(await grow(20), 0);
  await page.evaluate(() => (document.getElementById("log").scrollTop -= 400));
  const before = await page.evaluate(() => document.getElementById("log").scrollTop);
  await grow(30);
  assert.equal(await page.evaluate(() => document.getElementById("log").scrollTop), before, "a reader scrolled up stays put");
  await page.context().close();
});

test("inside the shell a streamed answer arrives in the page piece by piece, through the shell's HTTP service", async () => {
  ai.reset();
  const rest = gate();
  ai.reply({ steps: ['{"reply": "First half, ', { wait: rest }, 'second half."}'] });
  const page = await openPage(b.browser, srv.url + "/ai.html", { initScripts: [fakeBridgeScript({ hosts: ai.hosts })] });
  await page.evaluate(({ bo }) => {
    window.__ai.mount({ scope: "think", collaborators: [bo] });
    window.__ai.liveCall("think", bo, "system", "prompt");
  }, { bo });
  await page.waitForFunction(() => document.querySelector("#log .pm-msg-body")?.textContent === "First half, ");
  assert.equal(ai.requests.length, 1);
  assert.equal(ai.requests[0].host, "api.deepseek.com");
  rest.open();
  assert.deepEqual(await page.evaluate(() => window.__ai.lastCall), { text: '{"reply": "First half, second half."}', cut: false });
  const log = await page.evaluate(() => window.__PENMOOR__.__fake.snapshot().log.map((e) => e.op));
  assert.ok(log.includes("http.fetch"));
  await page.waitForFunction(() => document.querySelectorAll("#log .pm-msg").length === 0);
  await page.context().close();
});

test("a plain page's own requests to the services are answered by the fake, in both formats and both languages of errors", async () => {
  ai.reset();
  ai.replyFor("anthropic", "Hello from the fake Claude");
  ai.replyFor("deepseek", { status: 401, error: "Authentication Fails" });
  const context = await b.browser.newContext();
  await ai.routeBrowser(context);
  const page = await context.newPage();
  await page.goto(srv.url + "/ai.html");
  const results = await page.evaluate(async ({ ada, bo }) => {
    const one = await window.__ai.callProvider(ada, "s", "p", {});
    window.__ai.setLang("zh");
    const two = await window.__ai.callProvider(bo, "s", "p", {}).catch((e) => e.message);
    return [one, two];
  }, { ada, bo });
  assert.deepEqual(results, ["Hello from the fake Claude", "DeepSeek 深度求索 401: Authentication Fails"]);
  assert.equal(ai.requests[0].headers["x-api-key"], "sk-ant-x");
  await context.close();
});
