// The mind-map dialog's menu, drawings and closing, on the harness page that
// stands in for Read or Think mode: saving and copying the outline, redrawing,
// the busy state, the explanation line, and closing with a new box still empty.
import { test } from "node:test";
import assert from "node:assert/strict";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { useMindMapHarness, boxOf, savedTrees, calls, allLabels, flashText, selectedLabel, menuItem } from "./harness/mindmap-server.js";

const { open } = useMindMapHarness();

const OUTLINE = [
  "# Carlill v Carbolic Smoke Ball Co",
  "",
  "- The offer — An offer to the world, not mere puffery.",
  "  - £100 reward promised",
  "  - £1,000 deposited to show sincerity — The deposit showed intent to be bound.",
  "- Acceptance",
  "  - Performing the conditions is acceptance",
  "  - No notice of acceptance needed",
  "- Consideration — Using the smoke ball as directed was a detriment.",
  "  - Inconvenience of use",
  "- Outcome",
  "  - Mrs Carlill recovers £100",
  "",
].join("\n");

const NEW_DRAWING = {
  label: "Unilateral contracts",
  children: [
    { label: "Offer to the world", children: [{ label: "Reward posters" }] },
    { label: "Acceptance by conduct" },
  ],
};

const lastTree = async (page) => (await savedTrees(page)).at(-1);
const isDisabled = async (item) => (await item.getAttribute("aria-disabled")) === "true";

// Gives "The offer" a two-line explanation (Shift+Return) and folds "Acceptance".
async function editTheOffer(page) {
  await boxOf(page, "The offer").click();
  const field = page.locator(".mm-detail-input");
  await field.click();
  await page.keyboard.press("ControlOrMeta+a");
  await page.keyboard.type("An offer to the world,");
  await page.keyboard.press("Shift+Enter");
  await page.keyboard.type("not mere puffery.");
  await page.keyboard.press("Enter");
  await boxOf(page, "Acceptance").locator(".mm-toggle").click();
}

test("saving the outline through the desktop's dialog: the file, a cancelled dialog, a failing write", async () => {
  const path = "/home/person/Documents/carlill-map.md";
  const page = await open({ bridge: { saveDialog: [path, null, path] } });
  await page.clock.install();
  await editTheOffer(page);
  assert.equal((await lastTree(page)).children[0].detail, "An offer to the world,\nnot mere puffery.", "the stored tree keeps the line break");

  await (await menuItem(page, "Save as .md file")).click();
  await page.waitForFunction((p) => p in window.__PENMOOR__.__fake.files(), path);
  const state = await fakeBridgeState(page);
  assert.equal(state.files[path], OUTLINE, "every box, folded or not, one line each");
  assert.equal(state.dialogs[0].options.defaultPath, "Carlill-v-Carbolic-offer-&-acceptance-map.md");
  // the flash follows the write's answer
  await page.waitForFunction(() => document.querySelector(".mm-flash")?.textContent === "Saved");
  await page.clock.runFor(2600);
  assert.equal(await flashText(page), "");

  await (await menuItem(page, "Save as .md file")).click();
  await page.waitForFunction(() => window.__PENMOOR__.__fake.dialogs().length === 2);
  await page.evaluate(() => Promise.resolve());
  assert.equal(await flashText(page), "", "a cancelled dialog shows nothing");

  await page.evaluate(() => window.__PENMOOR__.__fake.fail("fs.writeTextFile", "No space left on device (os error 28)"));
  await (await menuItem(page, "Save as .md file")).click();
  await page.waitForFunction(() => document.querySelector(".mm-flash")?.textContent === "Couldn’t save");
  assert.equal(await page.locator(".mm-modal").count(), 1);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("redrawing an edited map asks first; the new map clears folds, selection and undo and keeps the zoom", async () => {
  const page = await open();
  await page.getByRole("button", { name: "Zoom in" }).click();
  await editTheOffer(page);
  const redraw = await menuItem(page, "Redraw with AI");
  assert.match(await redraw.textContent(), /Replaces your edits/);
  await redraw.click();
  const keep = page.getByRole("button", { name: "Keep mine" });
  assert.equal(await keep.evaluate((el) => el === document.activeElement), true, "Keep mine has the focus first");
  assert.equal(await page.locator(".rd-confirm-modal h3").textContent(), "Redraw the map?");
  assert.equal(await page.locator(".rd-confirm-modal p").textContent(), "You’ve changed this map. A new drawing replaces it, including your changes.");

  // Escape closes the confirmation alone and the focus goes back to the menu button
  await page.keyboard.press("Escape");
  assert.equal(await page.locator(".rd-confirm-modal").count(), 0);
  assert.equal(await page.locator(".mm-modal").count(), 1);
  assert.equal(await page.getByRole("button", { name: "More" }).evaluate((el) => el === document.activeElement), true);
  // a click beside it closes it too; neither drew anything
  await (await menuItem(page, "Redraw with AI")).click();
  await page.mouse.click(1190, 790);
  assert.equal(await page.locator(".rd-confirm-modal").count(), 0);
  assert.equal(await page.locator(".mm-modal").count(), 1);
  assert.equal((await calls(page)).generates, 0);

  await (await menuItem(page, "Redraw with AI")).click();
  await page.getByRole("button", { name: "Redraw", exact: true }).click();
  assert.equal((await calls(page)).generates, 1);
  assert.equal(await page.locator(".lq-stage").textContent(), "Redrawing…");

  await page.evaluate((raw) => window.__mm.finishDraw(raw), NEW_DRAWING);
  assert.equal(await boxOf(page, "Unilateral contracts").count(), 1);
  assert.equal(await page.locator(".mm-node").count(), 4);
  assert.deepEqual(await page.locator(".mm-toggle").allTextContents(), ["−", "−"], "nothing folded");
  assert.equal(await page.locator(".mm-node.sel").count(), 0);
  assert.equal(await page.locator(".mm-zoom-level").textContent(), "115%", "the zoom stays");
  assert.equal(await isDisabled(await menuItem(page, "Undo")), true, "the undo history is empty");
  await page.keyboard.press("Escape");
  const saves = (await savedTrees(page)).length;
  await boxOf(page, "Reward posters").click();
  await page.keyboard.press("Control+z");
  assert.equal((await savedTrees(page)).length, saves, "an undo finds nothing of the old map");

  // the new map is unedited: a redraw starts at once
  const again = await menuItem(page, "Redraw with AI");
  assert.doesNotMatch(await again.textContent(), /Replaces/);
  await again.click();
  assert.equal((await calls(page)).generates, 2);
  assert.equal(await page.locator(".rd-confirm-modal").count(), 0);

  // a failed drawing: the error under the head, the map kept
  await page.evaluate(() => window.__mm.failDraw("The AI’s reply could not be read."));
  assert.equal(await page.locator(".pm-reffile-error").textContent(), "The AI’s reply could not be read.");
  assert.equal(await boxOf(page, "Unilateral contracts").count(), 1);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a first drawing: the empty dialog offers it, shows its progress and takes the map that arrives", async () => {
  const page = await open({ query: "empty=1", localStorage: { "pm:ui-lang": "zh" } });
  assert.equal(
    await page.locator(".sn-empty p").textContent(),
    "AI 会先把结构画成一张图，画好之后你可以自己改字、加分支、挪位置、删掉。",
  );
  assert.equal(await page.getByRole("button", { name: "更多" }).count(), 0, "no menu without a tree");
  await page.getByRole("button", { name: "开始画" }).click();
  assert.equal((await calls(page)).generates, 1);
  assert.equal(await page.locator(".sn-empty .lq-stage").textContent(), "正在通读、理出结构…");
  await page.evaluate((raw) => window.__mm.finishDraw(raw), NEW_DRAWING);
  assert.equal(await page.locator(".mm-node").count(), 4);
  await page.context().close();
});

test("while a drawing is under way nothing can be edited, and the outline can still be copied", async () => {
  const page = await open();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.clock.install();
  await boxOf(page, "The offer").click();
  await page.evaluate(() => window.__mm.busy(true));

  const canvas = page.locator(".mm-canvas");
  assert.deepEqual(await canvas.evaluate((el) => [el.classList.contains("busy"), getComputedStyle(el).opacity, getComputedStyle(el).pointerEvents]), [true, "0.45", "none"]);
  assert.equal(await page.locator(".mm-actions").count(), 0, "no tools bar");
  assert.equal(await page.locator(".mm-detail-input").isDisabled(), true);
  assert.equal(await page.locator(".lq-stage").textContent(), "Redrawing…");

  await page.locator(".mm-node.sel").focus();
  for (const key of ["Delete", "Tab", "Enter", "F2", "Control+z"]) await page.keyboard.press(key);
  await boxOf(page, "Outcome").dispatchEvent("dblclick");
  assert.equal(await page.locator(".mm-edit").count(), 0, "no rename");
  assert.equal((await savedTrees(page)).length, 0, "no change");

  assert.equal(await isDisabled(await menuItem(page, "Undo")), true);
  assert.equal(await isDisabled(await menuItem(page, "Redraw with AI")), true);
  assert.equal(await isDisabled(await menuItem(page, "Save as .md file")), false);
  const copy = await menuItem(page, "Copy outline");
  assert.equal(await isDisabled(copy), false);
  await copy.click();
  // Polled from here: the page's wait would take the promise of an async predicate for a yes at once.
  for (let tries = 0; !(await page.evaluate(() => navigator.clipboard.readText())).startsWith("# Carlill"); tries++) {
    assert.ok(tries < 100, "the outline reaches the clipboard");
    await new Promise((ok) => setTimeout(ok, 50));
  }
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, OUTLINE.replace("An offer to the world, not mere puffery.", "The advertisement was an offer to the world, not mere puffery."));
  await page.evaluate(() => window.__mm.busy(false));
  assert.equal(await flashText(page), "Copied");
  await page.context().close();
});

test("the explanation line: Return saves, Shift+Return breaks the line, Escape puts it back, and the jump to the paragraph", async () => {
  const page = await open();
  await boxOf(page, "The offer").click();
  const field = page.locator(".mm-detail-input");
  assert.equal(await field.inputValue(), "The advertisement was an offer to the world, not mere puffery.");
  const jump = page.locator(".mm-jump");
  assert.equal(await jump.textContent(), "Go to ¶ 3 →");
  await jump.click();
  assert.deepEqual((await calls(page)).jumps, [3]);

  await field.click();
  await page.keyboard.press("ControlOrMeta+a");
  await page.keyboard.type("  Offer to the world  ");
  await page.keyboard.press("Enter");
  assert.equal(await field.evaluate((el) => el === document.activeElement), false, "Return leaves the field");
  assert.equal((await lastTree(page)).children[0].detail, "Offer to the world");
  assert.equal(await field.inputValue(), "Offer to the world");

  const count = (await savedTrees(page)).length;
  await field.click();
  await page.keyboard.type(" — changed");
  await page.keyboard.press("Escape");
  assert.equal(await field.inputValue(), "Offer to the world");
  assert.equal((await savedTrees(page)).length, count, "Escape stores nothing");
  assert.equal(await page.locator(".mm-modal").count(), 1, "nor closes the dialog");

  // leaving the field for another box saves it for the box it was written for
  await field.click();
  await page.keyboard.press("End");
  await page.keyboard.press("Shift+Enter");
  await page.keyboard.type("by advertisement");
  const tall = await field.evaluate((el) => el.offsetHeight);
  await boxOf(page, "Acceptance").click();
  assert.equal((await lastTree(page)).children[0].detail, "Offer to the world\nby advertisement");
  assert.equal(await field.inputValue(), "", "another box: its own explanation");
  assert.equal(await field.getAttribute("placeholder"), "Add a one-line explanation…");
  assert.ok((await field.evaluate((el) => el.offsetHeight)) < tall, "one row again");
  assert.equal(await jump.textContent(), "Go to ¶ 6 →");

  // clearing is a change too
  await boxOf(page, "The offer").click();
  await field.fill("");
  await field.blur();
  assert.equal((await lastTree(page)).children[0].detail, "");
  await page.context().close();

  const think = await open({ query: "jump=0", localStorage: { "pm:ui-lang": "zh" } });
  await boxOf(think, "The offer").click();
  assert.equal(await think.locator(".mm-jump").count(), 0, "no jump without onJump");
  assert.equal(await think.locator(".mm-detail-input").getAttribute("placeholder"), "加一句解释…");
  await think.context().close();

  const zh = await open({ localStorage: { "pm:ui-lang": "zh" } });
  await boxOf(zh, "The offer").click();
  assert.equal(await zh.locator(".mm-jump").textContent(), "跳到原文第 3 段 →");
  await zh.context().close();
});

test("closing with a new box still empty leaves no blank box in any stored tree", async () => {
  const page = await open();
  const noBlank = async (how) => {
    const trees = await savedTrees(page);
    assert.ok(allLabels(trees.at(-2)).includes(""), `${how}: the blank box had gone to onSave`);
    assert.ok(!allLabels(trees.at(-1)).includes(""), `${how}: the last tree has no blank box`);
    const stored = await page.evaluate(() => window.__mm.map().root);
    assert.ok(!allLabels(stored).includes(""), `${how}: the stored map has no blank box`);
  };
  const ways = [
    ["✕", () => page.getByRole("button", { name: "Close" }).click()],
    ["a click on the overlay", () => page.mouse.click(600, 780)],
    ["the caller taking the dialog away", () => page.evaluate(() => window.__mm.close())],
  ];
  for (const [how, close] of ways) {
    await boxOf(page, "Outcome").click();
    await page.getByRole("button", { name: "+ Child" }).click();
    assert.equal(await page.locator(".mm-edit").count(), 1);
    await close();
    assert.equal(await page.locator(".mm-modal").count(), 0, how);
    await noBlank(how);
    await page.getByTestId("open").click();
    assert.equal(await page.locator(".mm-node").count(), 11, `${how}: reopened from the stored map`);
    assert.equal(await page.locator(".mm-empty-label").count(), 0);
  }
  assert.equal((await calls(page)).closes, 2, "the caller's own closing calls no onClose");

  // a label typed before closing is kept
  await boxOf(page, "Outcome").click();
  await page.keyboard.press("Tab");
  await page.keyboard.type("Costs");
  await page.getByRole("button", { name: "Close" }).click();
  const stored = await page.evaluate(() => window.__mm.map().root);
  assert.deepEqual(stored.children[3].children.map((c) => c.label), ["Mrs Carlill recovers £100", "Costs"]);
  assert.equal(await selectedLabel(page), null);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
