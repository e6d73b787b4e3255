// Work that finishes after the reader moved on: a note, a reaction, an answer
// (with its knowledge-base notice) and a check, all held for reading A while
// the reader opens B, then released at once. Each lands in A's stored copy,
// B and its view stay as they were, and reopening A shows them. A reading
// deleted before its work ends never gets a key back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { reading, selectWord } from "./read-harness.js";
import { jobOf, callsOf, waitForCalls, openReadAi, openReading, startPasted, readRecords, talkShown, settled, ask } from "./read-ai-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const A_TEXT = ["Late results", "The tenant relied on estoppel for years.", "The landlord then changed course.", "Costs were reserved."];
const B = reading("b", ["Another article", "Nothing about leases here."], {
  customTitle: "Another article",
  annotations: [{ id: "b-1", paraIndex: 1, start: 0, end: 7, quote: "Nothing", note: "B's own.", kind: "note", role: "user", byName: "Mia", createdAt: 3 }],
});
const B_CHAT = [{ id: "m-b", role: "user", name: "Mia", time: "9:00", text: "B's question." }];

const held = (hold, first, rest) => ({ steps: [first, { wait: hold }, rest] });
const asks = (job, service, words) => (r) => jobOf(r) === job && r.service === service && r.prompt.includes(words);
const newId = (records, known) => Object.keys(records).map((k) => /^read-session-v1:([^:]+)$/.exec(k)?.[1]).find((id) => id && !known.includes(id));

test("a note, a reaction, an answer with its knowledge-base notice and a check for A, released after B is open, all land in A only", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai, { readings: [B], chats: { b: B_CHAT } });
  await page.clock.install();
  const hold = gate();
  ai.replyFor(asks("annotate", "anthropic", "(0) Late results"), held(hold, '{"annotations": [{"sentence": 0, "quote": "", "kind": "key", "note": "Late note."}]', "}"));
  ai.replyFor(asks("comment", "anthropic", "The paragraph just reached is [3]"), held(hold, '{"comment": "Late reaction', '."}'));
  ai.replyFor(asks("chat", "deepseek", "Latest from Mia: @Bo"), held(hold, '{"searchKB": "estoppel', '"}'), '{"reply": "Late answer."}');
  ai.replyFor(asks("check", "anthropic", "My own note."), held(hold, '{"verdict": "ok", "text": "Late check', '."}'));

  await startPasted(page, A_TEXT.join("\n\n"));
  const a = newId(await readRecords(page), ["b"]);
  await page.clock.runFor(2300); // the first paragraph's notes (held)
  await waitForCalls(ai, 1);
  await page.click(".rd-continue");
  await page.clock.runFor(1500); // the revealed paragraph's notes and reaction (held)
  await waitForCalls(ai, 3);
  await ask(page, "@Bo what does estoppel mean for the tenant here?");
  await waitForCalls(ai, 4);
  await selectWord(page, 1, "tenant");
  await page.click(".rd-sel-annotate");
  await page.keyboard.type("My own note.");
  await page.keyboard.press("Control+Enter");
  await page.waitForSelector(".rd-note-check-btn");
  await page.click(".rd-note-check-btn");
  await waitForCalls(ai, 5);
  assert.deepEqual(callsOf(ai).map(jobOf).sort(), ["annotate", "annotate", "chat", "check", "comment"]);

  await openReading(page, "b");
  const before = await readRecords(page);
  await page.click('.rd-side-tab:has-text("Discussion")');
  assert.equal(await page.locator(".rd-talk-log .pm-live-replies .pm-msg").count(), 0, "A's answer being written does not show in B");
  hold.open();
  await waitForCalls(ai, 6); // the answer after the knowledge-base lookup
  await settled(page);

  const after = await readRecords(page);
  assert.deepEqual(after["read-session-v1:b"], before["read-session-v1:b"], "B's record is unchanged");
  assert.deepEqual(after["read-session-v1:b:chat"], B_CHAT, "B's log is unchanged");
  assert.deepEqual(await talkShown(page), [["Mia", "B's question."]]);
  assert.equal(await page.locator(".rd-para mark.rd-mark").count(), 1, "B shows its own note only");

  const record = after[`read-session-v1:${a}`];
  assert.deepEqual(record.annotations.map((n) => [n.paraIndex, n.role, n.note, n.check ? [n.check.verdict, n.check.text, n.check.byName] : null]), [
    [1, "user", "My own note.", ["ok", "Late check.", "Ada"]],
    [0, "ai", "Late note.", null],
  ]);
  const log = after[`read-session-v1:${a}:chat`];
  assert.equal(log[0].text, "@Bo what does estoppel mean for the tenant here?");
  const rest = log.slice(1).map((m) => [m.role, m.name, m.notice ? "notice" : m.text]).sort();
  assert.deepEqual(rest, [["ai", "Ada", "Late reaction."], ["ai", "Bo", "Late answer."], ["notice", "Bo", "notice"]]);
  const notice = log.find((m) => m.notice);
  assert.equal(notice.kbWords, "estoppel");
  assert.ok(notice.kbRefs.some((r) => r.id === a), "the passage it read is A's own");
  assert.ok(log.indexOf(notice) < log.findIndex((m) => m.text === "Late answer."), "the notice comes before its answer");

  await openReading(page, a);
  const shown = await talkShown(page);
  assert.deepEqual(shown.slice(1).sort(), [
    ["Ada", "Late reaction."],
    ["Bo", "Late answer."],
    ["notice", "Bo looked in the knowledge base: 《Late results》"],
  ]);
  await page.click('.rd-side-tab:has-text("Annotations")');
  assert.deepEqual(await page.$$eval(".rd-note-card .rd-note-text", (els) => els.map((el) => el.textContent)), ["Late note.", "My own note."]);
  assert.equal(await page.textContent(".rd-note-check"), "✓ Ada checked: looks right — Late check.");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a reading deleted while its note and answer are held gets no key back; an answer held while the reader leaves the mode loses nothing said meanwhile", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openReadAi(app, ai, { readings: [B], chats: { b: B_CHAT } });
  await page.clock.install();
  const hold = gate();
  ai.replyFor(asks("annotate", "anthropic", "(0) Late results"), held(hold, '{"annotations": [{"sentence": 0, "quote": "", "kind": "key", "note": "Orphan."}]', "}"));
  ai.replyFor(asks("chat", "anthropic", "Latest from Mia: @Ada"), held(hold, '{"reply": "Orphan', ' answer."}'));
  await startPasted(page, A_TEXT.join("\n\n"));
  const c = newId(await readRecords(page), ["b"]);
  await page.clock.runFor(2300);
  await waitForCalls(ai, 1);
  await ask(page, "@Ada anything?");
  await waitForCalls(ai, 2);

  await openReading(page, "b");
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${c}"] .rd-library-delete`);
  await page.click(".rd-btn-danger");
  await page.waitForSelector(`.rd-library-row[data-id="${c}"]`, { state: "detached" });
  await page.keyboard.press("Escape");
  hold.open();
  await settled(page);
  await page.waitForFunction(() => !document.querySelector(".pm-live-replies .pm-msg"));
  const records = await readRecords(page);
  assert.deepEqual(Object.keys(records).filter((k) => k.includes(c)), [], "no key of the deleted reading returns");
  assert.deepEqual(records["read-session-v1:b:chat"], B_CHAT);

  // An answer still held when the reader leaves Read mode and comes back to the
  // same reading lands after what was said meanwhile, and nothing is lost.
  const later = gate();
  ai.replyFor(asks("chat", "anthropic", "Latest from Mia: @Ada hold on"), held(later, '{"reply": "Held', ' answer."}'));
  ai.replyFor(asks("chat", "deepseek", "Latest from Mia: @Bo quick"), '{"reply": "Now."}');
  await page.click('.rd-side-tab:has-text("Discussion")');
  await ask(page, "@Ada hold on");
  await page.waitForSelector(".pm-live-replies .pm-msg");
  await page.click('.mode-switch-btn:has-text("Write")');
  await page.click('.mode-switch-btn:has-text("Read")');
  await openReading(page, "b");
  await ask(page, "@Bo quick");
  await page.waitForFunction(() => /Now\./.test(document.querySelector(".rd-talk-log").textContent));
  later.open();
  let log = [];
  for (let i = 0; i < 200 && log.length < 5; i++) {
    log = (await readRecords(page))["read-session-v1:b:chat"];
    if (log.length < 5) await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.deepEqual(log.map((m) => m.text), ["B's question.", "@Ada hold on", "@Bo quick", "Now.", "Held answer."]);
  await page.context().close();
});
