// Think mode as a person meets it: a topic with no AI set up, a session with
// two AIs answering in turn, notes pinned and unpinned, a rename, History after
// a reload, and deleting a session with the counts of what goes with it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { useFakeAi } from "./settings-harness.js";
import { ADA, BO, aiCalls, openThink, thinkFiles, chatShown, notesShown, settled, startTopic, send, openHistory, openFromHistory, screenshot } from "./think-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const TOPIC = "Should I move abroad for the new job?\nCurious what everyone thinks.";

test("a session from first topic to deletion: setup message, answers in turn, notes, rename, history after a reload", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { collabs: null });
  await screenshot(page, "think-start-en-light");

  // No AI set up: the setup message, the topic stays, nothing is stored.
  await startTopic(page, TOPIC);
  await page.waitForSelector(".tk-setup");
  assert.match(await page.textContent(".tk-setup"), /^No AI is set up yet — open Settings/);
  assert.equal(await page.inputValue(".tk-start-input"), TOPIC);
  assert.deepEqual(await thinkFiles(page), {});
  assert.equal(aiCalls(ai).length, 0);

  // The person sets two AIs up meanwhile: the mode hears it and the same topic starts a session.
  await page.evaluate((list) => {
    localStorage.setItem("pm:collaborators", JSON.stringify(list));
    window.dispatchEvent(new Event("pm-settings-changed"));
  }, [ADA, BO]);
  await page.waitForSelector(".tk-setup", { state: "detached" });
  // Enter while an input method is composing picks characters: nothing starts.
  await page.evaluate(() => {
    const box = document.querySelector(".tk-start-input");
    box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true, isComposing: true }));
  });
  assert.ok(await page.$(".tk-start"));
  assert.equal(aiCalls(ai).length, 0);
  ai.replyFor("anthropic", '{"reply": "What pulls you toward it — the work or the place?", "note": "The pull may be the place, not the job"}');
  ai.replyFor("deepseek", '{"reply": "To add: who would you be leaving behind?", "note": null}');
  await page.click(".tk-start .pm-send-in");
  await page.waitForSelector(".tk-session");
  await settled(page);
  assert.deepEqual(await chatShown(page), [
    ["Mia", TOPIC],
    ["Ada", "What pulls you toward it — the work or the place?"],
    ["Bo", "To add: who would you be leaving behind?"],
  ]);
  assert.deepEqual((await notesShown(page)).notes, [["The pull may be the place, not the job", "Ada", false]]);
  assert.equal(await page.textContent(".tk-title"), "Should I move abroad for the new job?");

  // The chat search: only matching messages, hits marked; nothing found says so.
  await page.click(".pm-chat-search-toggle");
  await page.fill(".pm-chat-search-field", "LEAVING");
  assert.deepEqual(await chatShown(page), [["Bo", "To add: who would you be leaving behind?"]]);
  assert.equal(await page.textContent(".tk-chat-log .pm-hit"), "leaving");
  await page.fill(".pm-chat-search-field", "zebra");
  assert.equal(await page.textContent(".tk-chat-log .pm-chat-empty"), "No messages contain “zebra”.");
  await page.press(".pm-chat-search-field", "Escape");
  assert.equal((await chatShown(page)).length, 3);

  // Own notes, pinned in an order, one unpinned and pinned again.
  for (const text of ["My family is near", "Rent there is lower"]) {
    await page.fill(".tk-note-input", text);
    await page.press(".tk-note-input", "Enter");
  }
  const pin = (text) => page.click(`.tk-note:has(.tk-note-text:text-is("${text}")) .tk-note-pin`);
  await pin("My family is near");
  await pin("The pull may be the place, not the job");
  assert.deepEqual(await notesShown(page), {
    labels: ["Pinned", "All notes"],
    notes: [
      ["My family is near", "Mia", true],
      ["The pull may be the place, not the job", "Ada", true],
      ["Rent there is lower", "Mia", false],
    ],
  });
  await pin("My family is near");
  await pin("My family is near");
  assert.deepEqual((await notesShown(page)).notes.map((n) => n[0]), ["The pull may be the place, not the job", "My family is near", "Rent there is lower"]);
  assert.equal(await page.getAttribute('.tk-note:has(.tk-note-text:text-is("My family is near")) .tk-note-pin', "title"), "Unpin");

  // A second session, then the first renamed: it moves to the front of History.
  await page.click(".tk-new");
  ai.replyFor("anthropic", '{"reply": "What would a good year look like?", "note": null, "others": false}');
  await startTopic(page, "What to do with a free year");
  await page.waitForFunction(() => document.querySelector(".tk-title")?.textContent === "What to do with a free year");
  await settled(page);
  await openFromHistory(page, "Should I move abroad for the new job?");
  await page.click(".tk-title");
  await page.fill(".tk-title-input", "  Moving abroad  ");
  await page.press(".tk-title-input", "Enter");
  assert.equal(await page.textContent(".tk-title"), "Moving abroad");
  await screenshot(page, "think-session-en-light");

  await page.reload();
  await page.waitForSelector(".tk-start");
  assert.equal(await page.textContent(".tk-start .tk-history-btn"), "History 2");
  await openHistory(page);
  assert.deepEqual(
    await page.$$eval(".tk-history-row", (rows) => rows.map((r) => [r.querySelector(".tk-history-title").textContent, r.querySelector(".tk-history-time").textContent])),
    [
      ["Moving abroad", "just now"],
      ["What to do with a free year", "just now"],
    ],
  );
  await page.keyboard.press("Escape");
  await page.waitForSelector(".tk-history", { state: "detached" });

  await openFromHistory(page, "Moving abroad");
  assert.deepEqual((await chatShown(page)).map((m) => m[0]), ["Mia", "Ada", "Bo"]);
  assert.deepEqual((await notesShown(page)).notes.map((n) => [n[0], n[2]]), [
    ["The pull may be the place, not the job", true],
    ["My family is near", true],
    ["Rent there is lower", false],
  ]);

  // Deleting the open session from History, with the counts.
  const files = await thinkFiles(page);
  const index = files["think-session-index-v1"];
  assert.deepEqual(index.map((x) => x.title), ["Moving abroad", "What to do with a free year"]);
  const [gone, kept] = index.map((x) => x.id);
  assert.equal(files[`think-session-v1:${gone}`].customTitle, "Moving abroad");
  await openHistory(page);
  await page.click(`.tk-history-row[data-id="${gone}"] .tk-history-delete`);
  await page.waitForSelector(".tk-delete");
  assert.equal(await page.textContent(".tk-delete .tk-dialog-title"), "Delete the whole thing?");
  assert.equal(await page.textContent(".tk-delete-text"), "This also deletes 3 chat messages, 3 notes. It can't be undone.");
  assert.equal(await page.textContent(".tk-delete-name"), "Moving abroad");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Delete", "Delete has the focus");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Cancel", "Tab stays inside the question");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".tk-delete", { state: "detached" });
  assert.ok(await page.$(".tk-history"), "Escape closes only the topmost dialog");
  await page.click(`.tk-history-row[data-id="${gone}"] .tk-history-delete`);
  await page.click(".tk-delete .tk-danger");
  await page.waitForSelector(".tk-start");
  assert.deepEqual(await page.$$eval(".tk-history-row", (rows) => rows.map((r) => r.dataset.id)), [kept]);
  await page.waitForFunction(
    (gone) => {
      const files = window.__PENMOOR__.__fake.appDataFiles();
      return !Object.keys(files).some((n) => n.includes(gone)) && JSON.parse(files["think-session-index-v1.json"]).length === 1;
    },
    gone,
  );
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Chinese at night, and a narrow window stacks the notes under the chat", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { lang: "zh", colorScheme: "dark", username: "" });
  assert.equal(await page.getAttribute(".tk-start-input", "placeholder"), "比如：「我不知道该不该接受那个新工作…」");
  assert.equal(await page.textContent(".tk-start-title"), "在想什么？");
  await screenshot(page, "think-start-zh-dark");
  ai.replyFor("anthropic", '{"reply": "是什么让你犹豫？", "note": "犹豫的不是钱", "others": true}');
  ai.replyFor("deepseek", '{"reply": "补充：家人怎么看？", "note": null}');
  await startTopic(page, "要不要换工作");
  await page.waitForSelector(".tk-session");
  await settled(page);
  assert.deepEqual((await chatShown(page)).map((m) => m[0]), ["我", "Ada", "Bo"]);
  await page.fill(".tk-note-input", "先列出三个理由");
  await page.press(".tk-note-input", "Enter");
  await page.click(".tk-note:first-child .tk-note-pin");
  assert.deepEqual((await notesShown(page)).labels, ["置顶", "全部笔记"]);
  assert.equal(await page.textContent(".tk-new"), "新对话");
  await screenshot(page, "think-session-zh-dark");

  await page.setViewportSize({ width: 700, height: 700 });
  const box = (sel) => page.$eval(sel, (el) => el.getBoundingClientRect().toJSON());
  const chat = await box(".tk-chat-col");
  const notes = await box(".tk-notes-col");
  assert.ok(notes.top >= chat.bottom - 1, "the notes sit under the chat");
  assert.ok(notes.height <= 240.5, `the notes are at most 240 px tall (${notes.height})`);
  await screenshot(page, "think-session-narrow");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
