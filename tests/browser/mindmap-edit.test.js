// Editing a mind map as a person does, on the harness page that stands in for
// Read or Think mode: adding, cancelling, renaming, deleting, folding, zooming,
// and the dialog's own keyboard rules.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useMindMapHarness, boxOf, savedTrees, calls, shape, allLabels, flashText, selectedLabel, menuItem } from "./harness/mindmap-server.js";

const { open } = useMindMapHarness();

const ORIGINAL = [
  "Carlill v Carbolic Smoke Ball Co",
  "  The offer",
  "    £100 reward promised",
  "    £1,000 deposited to show sincerity",
  "  Acceptance",
  "    Performing the conditions is acceptance",
  "    No notice of acceptance needed",
  "  Consideration",
  "    Inconvenience of use",
  "  Outcome",
  "    Mrs Carlill recovers £100",
];

const lastTree = async (page) => (await savedTrees(page)).at(-1);
const isDisabled = async (item) => (await item.getAttribute("aria-disabled")) === "true";
const activeInside = (page, selector) => page.evaluate((s) => !!document.activeElement && !!document.activeElement.closest(s), selector);

test("Tab on a box, typing and Return add a box that onSave holds; one undo takes it away with its label", async () => {
  const page = await open();
  await boxOf(page, "The offer").click();
  await page.keyboard.press("Tab");
  const field = page.locator(".mm-edit");
  assert.equal(await field.getAttribute("placeholder"), "Type here…");
  assert.equal(await activeInside(page, ".mm-edit"), true, "the new box's field has the focus");
  await page.keyboard.type("Invitation to treat");
  await page.keyboard.press("Enter");

  let trees = await savedTrees(page);
  assert.equal(trees.length, 2, "the blank box, then its label");
  assert.deepEqual(shape(trees[0]).slice(1, 5), ["  The offer", "    £100 reward promised", "    £1,000 deposited to show sincerity", "    "]);
  assert.deepEqual(shape(trees[1]).slice(1, 5), ["  The offer", "    £100 reward promised", "    £1,000 deposited to show sincerity", "    Invitation to treat"]);
  const ids = JSON.stringify(trees[1]).match(/"id":/g).length;
  assert.equal(ids, ORIGINAL.length + 1, "the stored tree carries ids from the first change on");
  assert.equal(await selectedLabel(page), "Invitation to treat");
  assert.equal(await field.count(), 0);

  // Tab in the field saves and opens a child of the box, keeping the focus in a field
  await page.keyboard.press("F2");
  await page.keyboard.type("Invitation to treat, not an offer");
  await page.keyboard.press("Tab");
  assert.equal(await activeInside(page, ".mm-edit"), true);
  await page.keyboard.type("Shop displays");
  await page.keyboard.press("Enter");
  trees = await savedTrees(page);
  assert.deepEqual(shape(trees.at(-1)).slice(4, 6), ["    Invitation to treat, not an offer", "      Shop displays"]);

  // each undo takes one step back: the child with its label, the rename, the first box with its label
  const steps = [
    ["    Invitation to treat, not an offer", "  Acceptance"],
    ["    Invitation to treat", "  Acceptance"],
    ["  Acceptance", "    Performing the conditions is acceptance"],
  ];
  for (const want of steps) {
    await page.keyboard.press("Control+z");
    assert.deepEqual(shape(await lastTree(page)).slice(4, 6), want);
    assert.equal(await flashText(page), "Undone");
  }
  assert.deepEqual(shape(await lastTree(page)), ORIGINAL);
  assert.equal(await isDisabled(await menuItem(page, "Undo")), true, "nothing is left to undo");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a box added and then cancelled leaves the tree and the undo history as they were", async () => {
  const page = await open();
  await boxOf(page, "Outcome").dblclick();
  await page.keyboard.type("Result");
  await page.keyboard.press("Enter");
  const renamed = await lastTree(page);

  const cancels = [
    // [how the box is added, how it ends]
    [() => page.keyboard.press("Enter"), () => page.keyboard.press("Escape")],
    [() => page.getByRole("button", { name: "+ Child" }).click(), () => page.keyboard.press("Enter")],
    [() => page.getByRole("button", { name: "+ Sibling" }).click(), () => page.locator(".mm-canvas").click({ position: { x: 900, y: 480 } })],
    [() => page.keyboard.press("Tab"), () => page.keyboard.type("   ").then(() => page.keyboard.press("Tab"))],
  ];
  for (const [add, end] of cancels) {
    await boxOf(page, "Acceptance").click();
    const before = (await savedTrees(page)).length;
    await add();
    assert.equal(await page.locator(".mm-edit").count(), 1, add.toString());
    await end();
    assert.equal(await page.locator(".mm-edit").count(), 0, end.toString());
    const trees = await savedTrees(page);
    assert.equal(trees.length, before + 2, "the blank box went to onSave, and its removal too");
    assert.deepEqual(trees.at(-1), renamed, "the very tree from before, ids included");
    assert.equal(await selectedLabel(page), "Acceptance", "the box it was added from is selected again");
  }

  // the history holds the rename alone
  await page.keyboard.press("Control+z");
  assert.deepEqual(shape(await lastTree(page)), ORIGINAL);
  const count = (await savedTrees(page)).length;
  await page.keyboard.press("Control+z");
  assert.equal((await savedTrees(page)).length, count, "a second undo finds nothing");
  assert.equal(await isDisabled(await menuItem(page, "Undo")), true);
  await page.context().close();
});

test("renaming: white space only keeps the label, 150 characters keep 120, pasted line breaks become blanks, composing keys do nothing", async () => {
  const page = await open();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await boxOf(page, "Outcome").dblclick();
  const field = page.locator(".mm-edit");
  assert.equal(await field.evaluate((el) => [el.selectionStart, el.selectionEnd, el.value.length].join()), "0,7,7", "all of the label selected");
  await field.fill(" \t   ");
  await page.keyboard.press("Enter");
  assert.equal((await savedTrees(page)).length, 0, "no change, no undo step");
  assert.equal(await boxOf(page, "Outcome").count(), 1);
  assert.equal(await isDisabled(await menuItem(page, "Undo")), true);
  await page.keyboard.press("Escape");

  await boxOf(page, "Outcome").click();
  await page.keyboard.press("F2");
  await field.fill("x".repeat(150));
  await page.keyboard.press("Enter");
  assert.equal((await lastTree(page)).children[3].label, "x".repeat(120));

  await page.keyboard.press("F2");
  await page.evaluate(() => navigator.clipboard.writeText("Outcome:\n   Mrs Carlill\r\nrecovers £100\n"));
  await page.keyboard.press("Control+v");
  assert.equal(await field.inputValue(), "Outcome: Mrs Carlill recovers £100 ");
  await page.keyboard.press("Enter");
  assert.equal((await lastTree(page)).children[3].label, "Outcome: Mrs Carlill recovers £100");

  // Return and Escape while an input method is composing belong to it
  await page.keyboard.press("F2");
  for (const init of [{ key: "Enter", isComposing: true }, { key: "Escape", isComposing: true }, { key: "Enter", keyCode: 229 }]) {
    await field.evaluate((el, init) => el.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })), init);
    assert.equal(await field.count(), 1, JSON.stringify(init));
  }
  await field.fill("Kept after composing");
  await page.keyboard.press("Enter");
  assert.equal((await lastTree(page)).children[3].label, "Kept after composing");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("deleting a box and an only child, with the flash in English and in Chinese", async () => {
  const page = await open();
  await page.clock.install();
  await boxOf(page, "£1,000 deposited to show sincerity").click();
  await page.keyboard.press("Delete");
  assert.equal(await flashText(page), "Deleted “£1,000 deposited to show sincerity” — Ctrl+Z brings it back");
  assert.equal(await selectedLabel(page), "£100 reward promised", "the last child gone: the new last child");

  await boxOf(page, "Inconvenience of use").click();
  await page.keyboard.press("Backspace");
  assert.equal(await selectedLabel(page), "Consideration", "an only child gone: its parent");
  assert.equal(await boxOf(page, "Consideration").locator(".mm-toggle").count(), 0, "no fold button without children");
  assert.deepEqual(allLabels(await lastTree(page)).filter((l) => /Inconvenience|£1,000/.test(l)), []);

  const count = (await savedTrees(page)).length;
  await boxOf(page, "Carlill v Carbolic Smoke Ball Co").click();
  await page.keyboard.press("Delete");
  assert.equal((await savedTrees(page)).length, count, "the centre is never deleted");
  assert.equal(await page.locator(".mm-actions button").count(), 2, "the centre's tools bar: Rename and + Child");

  // a newer message keeps its full time: the older one's timer does not clear it
  await page.clock.runFor(2000);
  await page.keyboard.press("Control+z");
  assert.equal(await flashText(page), "Undone");
  await page.clock.runFor(1000);
  assert.equal(await flashText(page), "Undone");
  await page.clock.runFor(1700);
  assert.equal(await flashText(page), "");
  await page.context().close();

  const zh = await open({ localStorage: { "pm:ui-lang": "zh" } });
  await boxOf(zh, "£1,000 deposited to show sincerity").click();
  await zh.getByRole("button", { name: "删除" }).click();
  assert.equal(await flashText(zh), "已删除「£1,000 deposited to show sincerity」，按 Ctrl+Z 可以撤销");
  await zh.context().close();
});

test("folding the branch that holds the selection hides its tools and explanation until it opens again", async () => {
  const page = await open();
  await boxOf(page, "No notice of acceptance needed").click();
  assert.equal(await page.locator(".mm-actions").count(), 1);
  assert.equal(await page.locator(".mm-detail-label").textContent(), "No notice of acceptance needed");

  const fold = boxOf(page, "Acceptance").locator(".mm-toggle");
  assert.equal(await fold.getAttribute("aria-label"), "Collapse");
  await fold.click();
  assert.equal(await fold.textContent(), "+2");
  assert.equal(await fold.getAttribute("aria-label"), "Expand");
  assert.equal(await boxOf(page, "No notice of acceptance needed").count(), 0);
  assert.equal(await page.locator(".mm-actions").count(), 0);
  assert.equal(await page.locator(".mm-detail").count(), 0);
  assert.equal(await page.locator(".mm-node.sel").count(), 0, "the fold button selects nothing");
  await page.keyboard.press("Delete");
  assert.equal((await savedTrees(page)).length, 0, "no shortcut acts on a hidden box");

  const expandAll = await menuItem(page, "Expand all");
  await expandAll.click();
  assert.equal(await selectedLabel(page), "No notice of acceptance needed", "the selection stayed");
  assert.equal(await page.locator(".mm-actions").count(), 1);
  assert.equal(await page.locator(".mm-detail-label").textContent(), "No notice of acceptance needed");
  assert.equal(await isDisabled(await menuItem(page, "Expand all")), true, "nothing folded");
  await page.keyboard.press("Escape"); // closes the menu

  // the arrows walk the tree; → on a folded box opens it first
  await fold.click();
  await boxOf(page, "Acceptance").click();
  const walk = [
    ["ArrowRight", "Performing the conditions is acceptance"],
    ["ArrowDown", "No notice of acceptance needed"],
    ["ArrowDown", "No notice of acceptance needed"],
    ["ArrowLeft", "Acceptance"],
    ["ArrowUp", "The offer"],
    ["ArrowUp", "The offer"],
    ["ArrowLeft", "Carlill v Carbolic Smoke Ball Co"],
    ["ArrowLeft", "Carlill v Carbolic Smoke Ball Co"],
    ["Escape", null],
  ];
  for (const [key, want] of walk) {
    await page.keyboard.press(key);
    assert.equal(await selectedLabel(page), want, key);
  }
  assert.equal(await page.locator(".mm-modal").count(), 1, "Escape with a selection only clears it");

  // keys in the open menu belong to it, not to the selected box
  await boxOf(page, "Acceptance").click();
  await page.getByRole("button", { name: "More" }).press("Enter");
  assert.equal(await page.locator("[role=menu]").count(), 1);
  for (const key of ["ArrowDown", "ArrowDown", "ArrowUp", "Tab"]) await page.keyboard.press(key);
  assert.equal(await page.locator("[role=menu]").count(), 0, "Tab closed the menu");
  assert.equal(await selectedLabel(page), "Acceptance");
  assert.equal(await page.locator(".mm-edit").count(), 0, "and added no box");
  assert.equal((await savedTrees(page)).length, 0, "walking and folding change nothing stored");
  await page.context().close();
});

test("zooming to both limits scales the drawing from its corner, and the canvas alone scrolls to the selection", async () => {
  const page = await open();
  const level = page.locator(".mm-zoom-level");
  const stage = () => page.locator(".mm-stage").evaluate((el) => [parseFloat(el.style.width), parseFloat(el.style.height)]);
  const [w, h] = await stage();
  const outs = ["85%", "70%", "55%", "50%", "50%"];
  for (const want of outs) {
    await page.getByRole("button", { name: "Zoom out" }).click();
    assert.equal(await level.textContent(), want);
  }
  assert.deepEqual(await stage(), [w * 0.5, h * 0.5]);
  await level.click();
  assert.equal(await level.textContent(), "100%");
  for (const want of ["115%", "130%", "145%", "160%", "160%"]) {
    await page.getByRole("button", { name: "Zoom in" }).click();
    assert.equal(await level.textContent(), want);
  }
  const [w2, h2] = await stage();
  assert.ok(Math.abs(w2 - w * 1.6) < 0.01 && Math.abs(h2 - h * 1.6) < 0.01);
  assert.equal(await page.locator(".mm-drawing").evaluate((el) => getComputedStyle(el).transformOrigin), "0px 0px");

  // walk by keyboard to the bottom-right box at 160 %
  await page.locator(".mm-canvas").evaluate((el) => el.scrollTo(0, 0));
  await boxOf(page, "Carlill v Carbolic Smoke Ball Co").click();
  for (const key of ["ArrowRight", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowRight"]) await page.keyboard.press(key);
  assert.equal(await selectedLabel(page), "Mrs Carlill recovers £100");
  const m = await page.evaluate(() => {
    const c = document.querySelector(".mm-canvas");
    const cr = c.getBoundingClientRect();
    const br = document.querySelector(".mm-node.sel").getBoundingClientRect();
    return {
      inside: [br.left - cr.left, br.top - cr.top, cr.left + c.clientWidth - br.right, cr.top + c.clientHeight - br.bottom],
      scrolled: c.scrollTop,
      dialog: document.querySelector(".mm-modal").scrollTop + document.querySelector(".mm-overlay").scrollTop + window.scrollY,
    };
  });
  assert.ok(m.scrolled > 0, "the canvas scrolled");
  for (const gap of m.inside) assert.ok(gap >= 39.5, `40 px inside: ${m.inside}`);
  assert.ok(m.inside[3] < 41, "and no further than needed");
  assert.equal(m.dialog, 0, "the dialog itself never scrolls");
  await page.context().close();
});

test("the dialog's own rules: focus in, Tab kept inside, Escape closes the topmost, focus back to what opened it", async () => {
  const page = await open();
  await page.getByRole("button", { name: "Close" }).click();
  assert.equal((await calls(page)).closes, 1);
  const opener = page.getByTestId("open");
  await opener.click();
  assert.equal(await activeInside(page, ".mm-modal"), true, "the dialog takes the focus");

  const seen = new Set();
  for (let i = 0; i < 16; i++) {
    await page.keyboard.press("Shift+Tab");
    const where = await page.evaluate(() => {
      const a = document.activeElement;
      return a && a.closest(".mm-modal") ? a.getAttribute("aria-label") || a.textContent.trim() : null;
    });
    assert.notEqual(where, null, "Tab stays in the dialog");
    seen.add(where);
  }
  for (const stop of ["More", "Close", "Zoom in", "Zoom out"]) assert.ok(seen.has(stop), `${stop} in ${[...seen]}`);

  // Escape first leaves a field or clears a selection the walk made, then closes the dialog
  for (let i = 0; i < 4 && (await page.locator(".mm-modal").count()); i++) await page.keyboard.press("Escape");
  assert.equal(await page.locator(".mm-modal").count(), 0);
  assert.equal((await calls(page)).closes, 2);
  assert.equal(await opener.evaluate((el) => el === document.activeElement), true, "the focus is back on the opener");
  await page.context().close();
});
