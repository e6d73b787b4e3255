// The guide's results that come back late, each held with the fake's gate:
// a marking after "Sort again", a build whose reading was deleted, a build
// ending while another reading is open and one ending as its reading opens
// again. Nothing lands on the wrong guide or reading; nothing is lost.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { openAids, openReading, storedReading, aiCalls, ADA } from "./read-aids-harness.js";
import { judgment, guideReply, isGuideCall, planReply, markReply, sortReply, PLANNER, MARKER, CLOSE } from "./read-guide-harness.js";
import { reading } from "./read-harness.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi({ fallback: guideReply });
});
after(() => ai.close());

const heldBy = (g, reply) => (req) => ({ steps: [{ wait: g }, reply(req)] });

/** A judgment whose guide was built already (createdAt 1), the first group's paragraphs unticked. */
function guided(id) {
  const j = judgment(id);
  const tiers = JSON.parse(sortReply({ prompt: j.paras.map((p, i) => `[${i + 1}] ${p}`).join("\n\n") })).paras.map((x) => x.tier);
  const groups = JSON.parse(planReply()).groups.map((g) => ({ paras: g.paras.map((n) => n - 1), question: g.question }));
  return { ...j, guide: { on: true, createdAt: 1, byName: "Ada", tiers, gists: tiers.map(() => ""), overview: null, groups, unsorted: 0, read: {} } };
}

async function until(check) {
  for (let k = 0; k < 200; k++) {
    if (await check()) return;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.fail("never happened");
}

test("a marking that comes back after Sort again lands nowhere", async () => {
  ai.reset();
  const held = gate();
  ai.replyFor(isGuideCall(MARKER), heldBy(held, markReply));
  const page = await openAids(app, ai, [guided("j1")], { collabs: [ADA] });
  await openReading(page, "j1");
  await page.waitForSelector(".gd-card.ready");
  // a find hit inside a folded paragraph unfolds it
  assert.equal(await page.locator('.rd-para[data-para-index="4"]').count(), 0);
  await page.keyboard.press("Control+f");
  await page.keyboard.type("Paragraph 5 PROCEDURE");
  await page.waitForSelector('.rd-para[data-para-index="4"] mark.rd-find-hit.current');
  await page.keyboard.press("Escape");
  const box = page.locator(".gd-ans").first().locator("textarea");
  await box.fill("I am right about it.");
  await box.press("Enter");
  await until(() => aiCalls(ai, MARKER).length === 1);
  await page.click(".gd-sort-again");
  await until(async () => ((await storedReading(page, "j1")).guide.createdAt || 1) !== 1);
  held.open();
  await page.waitForFunction(() => !document.querySelector(".pm-send-spin"));
  await page.waitForTimeout(300);
  const g = (await storedReading(page, "j1")).guide;
  assert.ok(g.groups.every((x) => !x.answer), "no answer on the rebuilt guide");
  assert.deepEqual(g.read, {}, "no paragraph ticked");
  assert.equal(await page.locator(".gd-fb").count(), 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a build for a deleted reading writes nothing back; one ending while another reading is open goes to its own", async () => {
  ai.reset();
  const other = reading("r2", ["Another article entirely.", "With a second paragraph."], { customTitle: "Other" });
  const page = await openAids(app, ai, [judgment("j1"), judgment("j2"), other], { collabs: [ADA] });

  // deleted while its plan is held
  let held = gate();
  ai.replyFor(isGuideCall(PLANNER), heldBy(held, planReply));
  await openReading(page, "j1");
  await page.click(".gd-toggle");
  await page.click('.gd-choice[data-style="study"]');
  await until(() => aiCalls(ai, PLANNER).length === 1);
  await page.click(".rd-library-btn");
  await page.click('.rd-library-row[data-id="j1"] .rd-library-delete');
  await page.click(".rd-delete-reading .rd-btn-danger");
  await page.waitForFunction(() => !document.querySelector('.rd-library-row[data-id="j1"]'));
  await page.keyboard.press("Escape");
  held.open();
  await page.waitForFunction(() => !document.querySelector(".gd-busy"));
  await page.waitForTimeout(300);
  assert.equal(await storedReading(page, "j1"), undefined, "the deleted reading is not written again");

  // another reading opened while the build runs: the guide lands in the stored j2 only
  held = gate();
  ai.replyFor(isGuideCall(PLANNER), heldBy(held, planReply));
  await openReading(page, "j2");
  await page.click(".gd-toggle");
  await page.click('.gd-choice[data-style="study"]');
  await until(() => aiCalls(ai, PLANNER).length === 2);
  await openReading(page, "r2");
  held.open();
  await until(async () => ((await storedReading(page, "j2")).guide.tiers || []).length === 70);
  const j2 = await storedReading(page, "j2");
  assert.equal(j2.guide.on, true);
  assert.equal(j2.guide.groups.length, 5);
  assert.equal((await storedReading(page, "r2")).guide, undefined, "the open reading is untouched");
  assert.equal(await page.locator(".gd-card").count(), 0);
  await openReading(page, "j2");
  await page.waitForSelector(".gd-card.ready");

  // a rebuild ending as its reading is open again: it shows at once, ticks cleared
  await page.click(`.rd-para[data-para-index="${CLOSE[0]}"] + .rd-para-below .gd-read-btn`);
  await page.waitForFunction(() => document.querySelector(".gd-count").textContent === "1 / 15 paragraphs");
  held = gate();
  ai.replyFor(isGuideCall(PLANNER), heldBy(held, planReply));
  await page.click(".gd-sort-again");
  await until(() => aiCalls(ai, PLANNER).length === 3);
  await openReading(page, "r2");
  await openReading(page, "j2");
  held.open();
  await page.waitForFunction(() => document.querySelector(".gd-count")?.textContent === "0 / 15 paragraphs");
  const again = await storedReading(page, "j2");
  assert.ok(again.guide.createdAt > j2.guide.createdAt);
  assert.deepEqual(again.guide.read, {});
  assert.deepEqual(again.paras, j2.paras);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a build keeps to its own reading: another shows none of it and builds its own beside it", async () => {
  ai.reset();
  const held = gate();
  ai.replyFor(isGuideCall(PLANNER), heldBy(held, planReply));
  const page = await openAids(app, ai, [judgment("j4"), judgment("j5")], { collabs: [ADA] });
  await openReading(page, "j4");
  await page.click(".gd-toggle");
  await page.click('.gd-choice[data-style="study"]');
  await until(() => aiCalls(ai, PLANNER).length === 1);
  await page.waitForSelector(".gd-card .gd-busy");

  await openReading(page, "j5");
  await page.click(".gd-toggle");
  await page.waitForSelector('.gd-choice[data-style="study"]');
  assert.equal(await page.locator(".gd-busy").count(), 0, "j4's build is not shown on j5");
  await page.click('.gd-choice[data-style="study"]');
  await until(() => aiCalls(ai, PLANNER).length === 2);

  await openReading(page, "j4");
  await page.waitForSelector(".gd-card .gd-busy"); // its own build, still on its way
  held.open();
  await page.waitForSelector(".gd-card.ready");
  await until(async () => ((await storedReading(page, "j5")).guide.tiers || []).length === 70);
  assert.equal((await storedReading(page, "j4")).guide.groups.length, 5);
  assert.equal(await page.locator(".gd-error").count(), 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a build and a late note for one closed reading both land in it", async () => {
  ai.reset();
  const isAnnotate = (r) => String(r.system || "").includes('{"annotations": [{"sentence"');
  const noteHeld = gate();
  ai.replyFor(isAnnotate, () => ({ steps: [{ wait: noteHeld }, '{"annotations": [{"sentence": 0, "quote": "", "kind": "key", "note": "A late note."}]}'] }));
  const planHeld = gate();
  ai.replyFor(isGuideCall(PLANNER), heldBy(planHeld, planReply));
  const other = reading("r3", ["Another article entirely.", "With a second paragraph."], { customTitle: "Other" });
  const page = await openAids(app, ai, [judgment("j3"), other], { collabs: [ADA] });
  await openReading(page, "j3");
  await until(() => ai.requests.some(isAnnotate));
  await page.click(".gd-toggle");
  await page.click('.gd-choice[data-style="study"]');
  await until(() => aiCalls(ai, PLANNER).length === 1);
  await openReading(page, "r3");
  noteHeld.open();
  planHeld.open();
  await until(async () => {
    const j = await storedReading(page, "j3");
    return j.annotations.length === 1 && (j.guide.tiers || []).length === 70;
  });
  const j = await storedReading(page, "j3");
  assert.equal(j.annotations[0].note, "A late note.");
  assert.equal(j.guide.groups.length, 5);
  const r = await storedReading(page, "r3");
  assert.deepEqual([r.annotations, r.guide], [[], undefined], "nothing reaches the open reading");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
