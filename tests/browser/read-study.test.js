// Study notes and the article's map as a reader uses them, on the built page
// inside the fake shell with the fake AI service: what the AI is sent, the
// notes shown, copied and saved, the map drawn, edited and used to jump back
// into the text, and results that come back after another reading opened.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { useFakeAi } from "./settings-harness.js";
import { reading, readingKey, storedReadings, watchFlashes, waitForFlash } from "./read-harness.js";
import { openStudy, openReading, tidyItem, dataFile, aiCalls } from "./read-study-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const sessionKey = (id) => readingKey(id).slice(3);
// The companions annotate and react as paragraphs show: each answer goes to the request it is meant for.
const NOTES_RE = /into study notes/;
const MAP_RE = /^Draw a mind map of how an article is built/;
const forNotes = (r) => NOTES_RE.test(r.system || "");
const forMap = (r) => MAP_RE.test(r.system || "");
const lastCall = (ai, test) => aiCalls(ai).filter(test).at(-1);
const filler = (i) => `Paragraph ${i + 1} goes on about the lease and the fire in plain words. `.repeat(2).trim();

function judgment() {
  const paras = Array.from({ length: 8 }, (_, i) => filler(i));
  paras[0] = "Smith v Jones [2024] UKSC 1";
  paras[2] = "The landlord relied on the clause; the tenant said the clause was waived.";
  const notes = [
    { id: "n2", paraIndex: 2, start: 4, end: 12, quote: "landlord", note: "Who bears the risk?", kind: "doubt", role: "user", byName: "Mia", createdAt: 3 },
    { id: "n1", paraIndex: 0, start: 0, end: 11, quote: "Smith v Jones", note: "Decided in 2019.", kind: "key", role: "ai", byName: "Ada", collabId: "ada", createdAt: 2, check: { verdict: "wrong", text: "It was decided in 2024.", byName: "Bo", at: 4 } },
  ];
  return reading("smith", paras, { customTitle: "Smith v Jones", annotations: notes });
}

const discussion = [
  { id: "m1", role: "user", name: "Mia", time: "10:00", text: "Was the clause really waived?" },
  { id: "m2", role: "ai", name: "Ada", collabId: "ada", time: "10:01", text: "Arguably." },
  { id: "m3", role: "user", name: "Mia", time: "10:02", text: "What about estoppel?" },
];

const NOTES = JSON.stringify({
  style: "judgment",
  sections: [
    { heading: "The facts", points: ["A lease with a repair clause.", "A fire in 2021."] },
    { heading: "Your questions", points: ["Was the clause waived?"] },
  ],
});
const NOTES_MD = "# Smith v Jones\n\n## The facts\n\n- A lease with a repair clause.\n- A fire in 2021.\n\n## Your questions\n\n- Was the clause waived?\n";

test("study notes: a style, the request, sections, Copy, Save as .md (saved, cancelled, failing), a reply without sections, Redo", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openStudy(app, ai, {
    readings: [judgment()],
    chats: { smith: discussion },
    bridge: { saveDialog: ["/home/person/Documents/smith.md", null, "/home/person/Documents/again.md"] },
  });
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await openReading(page, "smith");
  await tidyItem(page, "Study notes");
  await page.waitForSelector(".sn-modal");
  assert.equal(await page.textContent(".sn-empty"), "Pick a style and press “Make notes”.");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".sn-modal") !== null), true, "the dialog takes the focus");

  await page.click('.sn-style:text-is("Paper")');
  const held = gate();
  ai.replyFor(forNotes, { steps: [{ wait: held }, NOTES] });
  await page.click(".sn-go");
  await page.waitForSelector('.sn-go:text-is("Writing…")');
  assert.equal(await page.textContent(".sn-empty"), "Reading the whole article and your notes…");
  assert.equal(await page.isDisabled('.sn-style:text-is("Judgment")'), true);
  assert.equal(await page.$(".pm-brand-dot.busy"), null, "no busy indicator lights for the notes");
  held.open();
  await page.waitForSelector(".sn-section");

  const call = lastCall(ai, forNotes);
  assert.match(call.system, /For an academic paper use these sections/);
  assert.doesNotMatch(call.system, /court judgment use/);
  assert.ok(
    call.prompt.includes(
      'ANNOTATIONS:\n- [1] (AI, key) "Smith v Jones": Decided in 2019. [checked by Bo: NOT ACCURATE — It was decided in 2024.]\n- [3] (reader, doubt) "landlord": Who bears the risk?',
    ),
    call.prompt,
  );
  assert.ok(call.prompt.endsWith("THE READER ASKED:\n- Was the clause really waived?\n- What about estoppel?"));
  const shown = await page.$$eval(".sn-section", (els) => els.map((s) => [s.querySelector("h3").textContent, [...s.querySelectorAll("li")].map((li) => li.textContent)]));
  assert.deepEqual(shown, [
    ["The facts", ["A lease with a repair clause.", "A fire in 2021."]],
    ["Your questions", ["Was the clause waived?"]],
  ]);
  assert.equal(await page.textContent(".sn-meta"), "Made just now");
  assert.equal(await page.textContent(".sn-go"), "Redo");
  const kept = await dataFile(page, sessionKey("smith"));
  assert.equal(kept.studyNote.style, "judgment", "the style the AI reported");
  assert.deepEqual(kept.studyNote.sections[0].points, ["A lease with a repair clause.", "A fire in 2021."]);
  await page.waitForTimeout(500); // the sections settle into place
  await screenshot(page, "read-study-notes");

  await page.click(".sn-copy");
  await page.waitForSelector('.sn-meta:text-is("Copied")');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), NOTES_MD);

  // saved through the dialog: the file is the Markdown
  await page.click(".sn-save");
  await page.waitForSelector('.sn-meta:text-is("Saved")');
  let state = await fakeBridgeState(page);
  assert.equal(state.files["/home/person/Documents/smith.md"], NOTES_MD);
  assert.equal(state.dialogs.at(-1).options.defaultPath, "Smith-v-Jones.md");
  // the flash goes after 2.2 seconds
  await page.waitForSelector('.sn-meta:text-is("Made just now")', { timeout: 4000 });
  // cancelled: no flash
  await page.click(".sn-save");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 2);
  await page.waitForTimeout(150);
  assert.equal(await page.textContent(".sn-meta"), "Made just now");
  // a failing write
  await page.evaluate(() => window.__PENMOOR__.__fake.fail("fs.writeTextFile", "disk full", { match: "again.md" }));
  await page.click(".sn-save");
  await page.waitForSelector('.sn-meta:has-text("Couldn’t save: ")');
  assert.match(await page.textContent(".sn-meta"), /^Couldn’t save: .*disk full/);

  // a reply without sections: the error, the earlier notes stay
  ai.replyFor(forNotes, '{"style":"paper","sections":[{"points":["no heading"]}]}');
  await page.click(".sn-go");
  await page.waitForSelector(".sn-error");
  assert.equal(await page.textContent(".sn-error"), "Couldn’t make the notes: The AI returned no notes.");
  assert.equal(await page.locator(".sn-section").count(), 2);
  assert.deepEqual((await dataFile(page, sessionKey("smith"))).studyNote.sections, kept.studyNote.sections);

  // Redo
  ai.replyFor(forNotes, JSON.stringify({ sections: [{ heading: "Redone", points: ["Once more."] }] }));
  await page.click(".sn-go");
  await page.waitForSelector('.sn-section h3:text-is("Redone")');
  assert.equal(await page.$(".sn-error"), null);
  assert.equal((await dataFile(page, sessionKey("smith"))).studyNote.style, "paper", "no style given: the chosen one");

  // the menu now says the notes exist; Escape closes the dialog and the focus returns
  await page.keyboard.press("Escape");
  await page.waitForSelector(".sn-modal", { state: "detached" });
  await page.click(".rd-topbar .pm-menu-wrap > button");
  assert.equal(await page.textContent('.pm-menu-item:has-text("Study notes") .pm-menu-item-desc'), "Open the notes you made");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

const MAP = JSON.stringify({
  label: "Who bears the risk",
  detail: "The question the article turns on",
  para: null,
  children: [
    { label: "The lease", detail: "What the parties agreed", para: 2, children: [{ label: "Repair clause", detail: "d", para: 3 }] },
    { label: "The fire", detail: "What happened", para: 20 },
  ],
});
const box = (page, label) => page.locator(`.mm-node[aria-label="${label}"]`);

/** The one reading of the data folder that the importer made (its record, not its log or position). */
async function onlyReading(page) {
  const files = (await fakeBridgeState(page)).appData;
  const name = Object.keys(files).find((n) => /^read-session-v1_[^_]+\.json$/.test(n));
  return JSON.parse(files[name]);
}

test("the article's map: drawn, a box renamed, Go to ¶ reveals, centres and flashes; redrawing an edited map asks first", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openStudy(app, ai);
  await page.fill(".rd-import-box", Array.from({ length: 30 }, (_, i) => filler(i)).join("\n\n"));
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  await page.click(".rd-continue");
  assert.equal(await page.locator(".rd-article .rd-para").count(), 3);

  await tidyItem(page, "Mind map");
  await page.waitForSelector(".mm-modal");
  ai.replyFor(forMap, "```json\n" + MAP + "\n```");
  await page.getByRole("button", { name: "Draw the map" }).click();
  await box(page, "The fire").waitFor();
  const call = lastCall(ai, forMap);
  assert.match(call.system, /^Draw a mind map of how an article is built\./);
  assert.ok(call.prompt.startsWith("TITLE: Paragraph 1 goes on"), call.prompt.slice(0, 60));
  assert.ok(call.prompt.includes("\n\nARTICLE (paragraphs numbered):\n[1] Paragraph 1 goes on"));
  assert.ok(call.prompt.includes("[30] Paragraph 30 goes on"), "every paragraph is sent, also those not yet shown");
  let stored = await onlyReading(page);
  const createdAt = stored.mindMap.createdAt;
  assert.equal(stored.mindMap.root.children[1].para, 20);

  // rename a box: kept with createdAt, editedAt set
  await box(page, "The lease").dblclick();
  await page.keyboard.press("Control+a");
  await page.keyboard.type("The tenancy");
  await page.keyboard.press("Enter");
  await box(page, "The tenancy").waitFor();
  // (a plain predicate: the wait would take the promise of an async one for a yes at once)
  await page.waitForFunction(() => {
    const files = window.__PENMOOR__.__fake.snapshot().appData;
    const name = Object.keys(files).find((n) => /^read-session-v1_[^_]+\.json$/.test(n));
    return JSON.parse(files[name]).mindMap.editedAt > 0;
  });
  stored = await onlyReading(page);
  assert.equal(stored.mindMap.createdAt, createdAt);
  assert.ok(stored.mindMap.editedAt >= createdAt);
  assert.equal(stored.mindMap.root.children[0].label, "The tenancy");
  await screenshot(page, "read-study-map");

  // Go to ¶ 20 from a reading shown up to paragraph 3
  await watchFlashes(page);
  await box(page, "The fire").click();
  await page.click(".mm-jump");
  await page.waitForSelector(".mm-modal", { state: "detached" });
  await waitForFlash(page, 19);
  assert.equal(await page.locator(".rd-article .rd-para").count(), 20, "paragraphs 4 to 20 revealed");
  await page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller").getBoundingClientRect();
    const p = document.querySelector('.rd-para[data-para-index="19"]').getBoundingClientRect();
    return Math.abs(p.top + p.height / 2 - (s.top + s.height / 2)) < 40;
  });

  // redrawing the edited map asks first, then replaces it
  await tidyItem(page, "Mind map");
  await box(page, "The tenancy").waitFor();
  await page.click(".mm-more");
  await page.getByRole("menuitem", { name: /^Redraw with AI/ }).click();
  await page.waitForSelector('.rd-confirm-title:text-is("Redraw the map?")');
  const calls = aiCalls(ai).filter(forMap).length;
  ai.replyFor(forMap, JSON.stringify({ label: "Fresh", children: [{ label: "Only part", para: 1 }] }));
  await page.getByRole("button", { name: "Redraw", exact: true }).click();
  await box(page, "Only part").waitFor();
  assert.equal(aiCalls(ai).filter(forMap).length, calls + 1);
  stored = await onlyReading(page);
  assert.equal(stored.mindMap.editedAt, undefined, "a new drawing replaces the edits");
  assert.equal(stored.mindMap.root.label, "Fresh");

  // an unusable reply: the error, the map stays
  ai.replyFor(forMap, '{"label":"Empty","children":[]}');
  await page.click(".mm-more");
  await page.getByRole("menuitem", { name: /^Redraw with AI/ }).click();
  await page.waitForSelector(".mm-error");
  assert.equal(await page.textContent(".mm-error"), "Couldn’t draw the map: The AI returned no map.");
  assert.equal((await onlyReading(page)).mindMap.root.label, "Fresh");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("notes and a map that come back after another reading opened are dropped; the open reading is unchanged", async () => {
  const ai = fake.ai;
  ai.reset();
  const other = reading("other", ["Another article entirely.", "Its second paragraph."], { customTitle: "Other" });
  const page = await openStudy(app, ai, { readings: [judgment(), other] });
  await openReading(page, "smith");

  const notesHeld = gate();
  const mapHeld = gate();
  ai.replyFor(forNotes, { steps: [{ wait: notesHeld }, NOTES] });
  ai.replyFor(forMap, { steps: [{ wait: mapHeld }, MAP] });
  await tidyItem(page, "Study notes");
  await page.click(".sn-go");
  await page.click(".sn-modal .pm-close-btn");
  await tidyItem(page, "Mind map");
  await page.getByRole("button", { name: "Draw the map" }).click();
  while (aiCalls(ai).filter((r) => forNotes(r) || forMap(r)).length < 2) await ai.nextRequest();
  await page.click(".mm-modal .pm-chat-close");
  await page.waitForSelector(".mm-modal", { state: "detached" });

  await openReading(page, "other");
  notesHeld.open();
  mapHeld.open();
  // both answers have come in once the usage book holds them
  await page.waitForFunction(() => {
    const text = window.__PENMOOR__.__fake.snapshot().appData["usage-v1.json"] || "";
    return text.includes('"notes"') && text.includes('"map"');
  }, null, { timeout: 10000 });
  const [smith, opened] = [await dataFile(page, sessionKey("smith")), await dataFile(page, sessionKey("other"))];
  assert.equal(smith.studyNote, undefined, "dropped: not saved into the reading it began for");
  assert.equal(smith.mindMap, undefined);
  assert.equal(opened.studyNote, undefined, "nothing lands in the reading now open");
  assert.equal(opened.mindMap, undefined);
  await tidyItem(page, "Study notes");
  assert.equal(await page.textContent(".sn-empty"), "Pick a style and press “Make notes”.");
  assert.equal(await page.isDisabled(".sn-go"), false, "the other reading's busy mark does not show here");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("with the guide on, Go to ¶ on a folded skipped paragraph unfolds it; the finish card opens the notes with their error cleared", async () => {
  const ai = fake.ai;
  ai.reset();
  const paras = Array.from({ length: 40 }, (_, i) => filler(i));
  const tiers = paras.map((_, i) => (i >= 24 && i <= 28 ? "skip" : i % 3 ? "skim" : "close"));
  const read = Object.fromEntries(tiers.map((t, i) => [i, true]).filter(([i]) => tiers[i] === "close"));
  const guide = { on: true, createdAt: 5, byName: "Ada", tiers, gists: paras.map(() => ""), overview: null, groups: [], unsorted: [], read };
  const mindMap = { createdAt: 7, root: { label: "Centre", detail: "", para: null, children: [{ label: "Procedure", detail: "Costs", para: 27, children: [] }] } };
  const page = await openStudy(app, ai, { readings: [reading("guided", paras, { customTitle: "Guided", guide, mindMap })] });
  await openReading(page, "guided");
  await page.waitForSelector('.gd-skip-row[data-fold-index="26"]');
  assert.equal(await page.$('.rd-para[data-para-index="26"]'), null, "folded");

  await watchFlashes(page);
  await tidyItem(page, "Mind map");
  await box(page, "Procedure").click();
  await page.click(".mm-jump");
  await page.waitForSelector(".mm-modal", { state: "detached" });
  await waitForFlash(page, 26);
  assert.equal(await page.$('.gd-skip-row[data-fold-index="26"]'), null, "unfolded");
  await page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller").getBoundingClientRect();
    const p = document.querySelector('.rd-para[data-para-index="26"]').getBoundingClientRect();
    return Math.abs(p.top + p.height / 2 - (s.top + s.height / 2)) < 40;
  });
  assert.notEqual(await page.$('.gd-skip-row[data-fold-index="25"]'), null, "its neighbour stays folded");

  // every close paragraph read: the finish card leads to the notes, their last error cleared
  ai.replyFor(forNotes, { status: 401, error: "invalid x-api-key" });
  await tidyItem(page, "Study notes");
  await page.click(".sn-go");
  await page.waitForSelector(".sn-error");
  await page.click(".sn-modal .pm-close-btn");
  await page.click(".gd-to-notes");
  await page.waitForSelector(".sn-modal");
  assert.equal(await page.$(".sn-error"), null);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("without an active collaborator the notes and the map ask nobody and say where to add a key", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openStudy(app, ai, { readings: [judgment()], lang: "zh", collabs: [{ id: "x", providerId: "anthropic", modelId: "claude-sonnet-5", apiKey: "", name: "X", persona: "", enabled: true }] });
  await openReading(page, "smith");
  await tidyItem(page, "整理笔记");
  await page.click(".sn-go");
  await page.waitForSelector(".sn-error");
  assert.equal(await page.textContent(".sn-error"), "先在右上角 ⚙「设置」里填上 API key。");
  await page.click(".sn-modal .pm-close-btn");
  await tidyItem(page, "思维导图");
  await page.getByRole("button", { name: "开始画" }).click();
  await page.waitForSelector(".mm-error");
  assert.equal(await page.textContent(".mm-error"), "先在右上角 ⚙「设置」里填上 API key。");
  assert.equal(aiCalls(ai).length, 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// A map nested `levels` deep below its centre, as JSON text (built as text: a
// tree this deep is past what JSON.stringify in Node can take).
function deepMapText(levels) {
  let open = "";
  for (let i = 0; i < levels; i++) open += `{"label":"Level ${i}","detail":"","para":1,"children":[`;
  return open + `{"label":"Level ${levels}"}` + "]}".repeat(levels);
}

test("a map 10,000 levels deep: a stored one is not drawn but offered for a new drawing, a reply that deep is refused", async () => {
  const ai = fake.ai;
  ai.reset();
  const deep = deepMapText(10000);
  // stored by an older version, which kept such maps: the reading's record with the map spliced in
  const ls = storedReadings([reading("deep", Array.from({ length: 4 }, (_, i) => filler(i)), { customTitle: "Deep article" })]);
  ls[readingKey("deep")] = ls[readingKey("deep")].replace(/\}$/, `,"mindMap":{"root":${deep},"createdAt":1}}`);
  const page = await openStudy(app, ai, { extra: ls });
  await openReading(page, "deep");

  await tidyItem(page, "Mind map");
  await page.waitForSelector(".mm-undrawable");
  assert.equal(
    await page.textContent(".mm-undrawable"),
    "This map can’t be shown: it goes more than 100 levels deep. Draw it again to replace it.",
  );
  assert.equal(await page.locator(".mm-node").count(), 0);

  // a reply as deep is refused with the map's own error; the stored map is left as it was
  ai.replyFor(forMap, deep);
  await page.getByRole("button", { name: "Draw the map" }).click();
  await page.waitForSelector(".mm-error");
  assert.equal(await page.textContent(".mm-error"), "Couldn’t draw the map: The AI returned no map.");
  await page.waitForSelector(".mm-undrawable");
  assert.equal((await onlyReading(page)).mindMap.createdAt, 1);

  // a usable drawing replaces it
  ai.replyFor(forMap, MAP);
  await page.getByRole("button", { name: "Draw the map" }).click();
  await box(page, "The fire").waitFor();
  assert.equal((await onlyReading(page)).mindMap.root.children[1].label, "The fire");
  await page.click(".mm-modal .pm-chat-close");
  await page.click('.mode-switch-btn[data-mode="think"]');
  await page.waitForSelector(".tk-app");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
