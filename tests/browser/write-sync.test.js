// Two copies of the page on one store: what one types shows in the other
// after one poll without disturbing the box being typed in, chat messages
// written by a third party arrive with their count, and documents made in
// each copy all stay in the index.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { box, storedWrite, waitStored, writeContext, newWritePage } from "./write-support.js";

const app = appUnderTest();

const activeSection = (page) => page.evaluate(() => document.activeElement.closest(".wr-section")?.dataset.section ?? null);

test("two copies: A's typing reaches B after one poll, B's focused box keeps its text; a third writer's messages; both copies' documents indexed", async () => {
  const context = await writeContext(app, { viewport: { width: 900, height: 700 } });
  await context.clock.pauseAt(Date.now() + 1000);
  const a = await newWritePage(context, app.url + "/");
  await a.click('[data-template="blogpost"]');
  await box(a, "title").click();
  await a.keyboard.type("Shared");
  const b = await newWritePage(context, app.url + "/");
  await b.waitForSelector(".wr-box");
  assert.equal(await box(b, "title").innerText(), "Shared", "B opens the document A made");

  await box(b, "body1").click();
  await b.keyboard.type("bee");
  await box(a, "hook").click();
  await a.keyboard.type("Words from A, longer than B's");
  assert.equal(await box(b, "hook").innerText(), "", "nothing arrives before the poll");

  await context.clock.runFor(3000);
  await b.waitForFunction(() => document.querySelector('.wr-section[data-section="hook"] .wr-box').textContent === "Words from A, longer than B's");
  assert.equal(await box(b, "body1").innerText(), "bee", "B's focused box keeps its text");
  assert.equal(await activeSection(b), "body1", "and its focus");
  await b.keyboard.type("!");
  let s = await storedWrite(a);
  const docId = s.current;
  const texts = () => storedWrite(a).then((x) => x.docs[docId].doc.sections.map((sec) => sec.text));
  assert.deepEqual((await texts()).slice(0, 3), ["<p>Shared</p>", "<p>Words from A, longer than B's</p>", "<p>bee!</p>"], "B's next save carries both");

  // a third writer appends three messages to the document's chat log
  const c = await context.newPage();
  await c.goto(app.url + "/vendor/react.production.min.js");
  await c.evaluate((key) => {
    const log = [1, 2, 3].map((n) => ({ id: "m" + n, role: "ai", name: "Elsewhere", time: "10:0" + n, text: "message " + n }));
    localStorage.setItem(key, JSON.stringify(log));
  }, "pm:shared-chat-log-v5:" + docId);
  await context.clock.runFor(3000);
  await b.waitForSelector(".wr-dock-chat .wr-badge");
  assert.equal(await b.locator(".wr-dock-chat .wr-badge").innerText(), "3");
  await b.click(".wr-dock-chat");
  assert.equal(await b.locator(".wr-chat-panel .wr-chat-log > .pm-msg").count(), 3);
  assert.equal(await b.locator(".wr-dock-chat .wr-badge").count(), 0, "opening the chat clears the count");

  // each copy makes a document; the index keeps all three (time runs again for the menus' motion)
  await context.clock.resume();
  for (const [page, template] of [[a, "blank"], [b, "academic"]]) {
    await page.click(".wr-doc-menu");
    await page.click('.pm-menu-item:has-text("New document")');
    await page.click(`[data-template="${template}"]`);
    await page.waitForSelector(".wr-box");
  }
  // each document is saved as its write's turn comes, a moment after it is drawn
  s = await waitStored(a, (doc, rec, all) => Object.keys(all.docs).length === 3 && (all.index || []).length === 3, "the three documents and their index");
  const made = Object.values(s.docs).map((r) => r.doc.templateId).sort();
  assert.deepEqual(made, ["academic", "blank", "blogpost"]);
  assert.deepEqual(s.index.map((x) => x.docId).sort(), Object.keys(s.docs).sort(), "the index holds every document");
  assert.equal(s.index[0].docId, Object.values(s.docs).find((r) => r.doc.templateId === "academic").doc.docId, "the newest save first");
  await b.click(".wr-doc-menu");
  assert.equal(await b.locator('.pm-menu-item:has-text("My documents")').locator(".pm-menu-item-title").innerText(), "My documents (3)");
  assert.deepEqual([...a.pageErrors, ...b.pageErrors], []);
  await context.close();
});

test("the poll parses the stored document only when it changed: a text it wrote itself is not parsed again", async () => {
  const context = await writeContext(app, { viewport: { width: 900, height: 700 } });
  await context.clock.pauseAt(Date.now() + 1000);
  const a = await newWritePage(context, app.url + "/");
  await a.click('[data-template="blank"]');
  await a.locator(".wr-box").first().click();
  await a.keyboard.type("Kept as written");
  await waitStored(a, (doc) => doc && doc.sections[0].text.includes("Kept as written"), "the typing");
  // every parse of a stored document's JSON from here on
  await a.evaluate(() => {
    window.__docParses = 0;
    const parse = JSON.parse;
    JSON.parse = function (text, ...rest) {
      if (typeof text === "string" && text.includes('"sections"')) window.__docParses++;
      return parse.call(this, text, ...rest);
    };
  });
  await context.clock.runFor(3000);
  await context.clock.runFor(3000);
  await a.waitForTimeout(300);
  assert.equal(await a.evaluate(() => window.__docParses), 0, "two polls of an unchanged document parse nothing");
  assert.equal(await box(a, "s1").innerText(), "Kept as written");
  assert.deepEqual(a.pageErrors, []);
  await context.close();
});
