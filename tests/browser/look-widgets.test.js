// The shared widgets as a person uses them, on the look harness page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { readLocalStorage } from "../support/browser.js";
import { fakeBridgeScript, fakeBridgeState } from "../support/fake-bridge.js";
import { useLookHarness } from "./harness/look-server.js";

const { open, openBare } = useLookHarness();

const heights = (page) =>
  page.evaluate(() => [...document.querySelectorAll(".pm-chat-input")].map((el) => Math.round(el.getBoundingClientRect().height)));

async function dragGrip(page, dy) {
  const grip = await page.locator("[data-testid=chat] .pm-chat-grip").boundingBox();
  const x = grip.x + grip.width / 2;
  const y = grip.y + grip.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(x, y + (dy * i) / 5);
  const resizing = await page.evaluate(() => document.body.classList.contains("pm-resizing"));
  await page.mouse.up();
  return resizing;
}

test("growing the chat box: every box follows, the height survives a reload, a double click resets it", async () => {
  const page = await open();
  const natural = await heights(page);
  assert.equal(natural.length, 2);

  // a 520 px chat panel in an 800 px window: max(120, min(480, 400)) = 400
  assert.equal(await dragGrip(page, -600), true, "the page is in resizing mode during the drag");
  assert.deepEqual(await heights(page), [400, 400]);
  assert.equal(await page.evaluate(() => document.body.classList.contains("pm-resizing")), false);
  assert.equal((await readLocalStorage(page))["pm:chat-input-height"], "400");

  await page.reload();
  await page.waitForSelector("[data-testid=chat] .pm-msg");
  assert.deepEqual(await heights(page), [400, 400]);

  await dragGrip(page, 900);
  assert.deepEqual(await heights(page), [44, 44]);
  assert.equal((await readLocalStorage(page))["pm:chat-input-height"], "44");

  await page.locator("[data-testid=chat] .pm-chat-grip").dblclick();
  assert.deepEqual(await heights(page), natural);
  assert.equal((await readLocalStorage(page))["pm:chat-input-height"], undefined);
  await page.reload();
  await page.waitForSelector("[data-testid=chat] .pm-msg");
  assert.deepEqual(await heights(page), natural);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a stored height that is no number above zero is not applied", async () => {
  const page = await open({ localStorage: { "pm:chat-input-height": "-3" } });
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue("--chat-input-h")), "");
  await page.context().close();
});

test("searching a chat: hits marked, the count, no results, Escape and the magnifier close it", async () => {
  const page = await open();
  const chat = page.locator("[data-testid=chat]");
  const total = await chat.locator(".pm-chat-log > *").count();
  await chat.locator(".pm-chat-search-toggle").click();
  const field = chat.locator(".pm-chat-search-field");
  assert.equal(await field.evaluate((el) => el === document.activeElement), true, "the field takes the focus");

  await field.fill("  deepseek ");
  assert.equal(await chat.locator(".pm-chat-search-count").textContent(), `2 of ${total} messages match`);
  assert.deepEqual(await chat.locator(".pm-chat-log > *").evaluateAll((els) => els.map((el) => el.className)), ["pm-notice", "pm-msg theirs"]);

  await field.fill("COURT");
  assert.deepEqual(await chat.locator(".pm-hit").allTextContents(), ["court", "court"]);
  assert.equal(await chat.locator(".pm-msg").count(), 2);

  await field.fill("c++ (");
  assert.equal(await chat.locator(".pm-chat-search-count").textContent(), "No matching messages");
  assert.equal(await chat.locator(".pm-chat-empty").textContent(), "No messages contain “c++ (”.");

  await field.press("Escape");
  assert.equal(await chat.locator(".pm-chat-search").count(), 0);
  assert.equal(await chat.locator(".pm-chat-log > *").count(), total);

  await chat.locator(".pm-chat-search-toggle").click();
  await chat.locator(".pm-chat-search-field").fill("silence");
  assert.equal(await chat.locator(".pm-chat-search-toggle").getAttribute("aria-pressed"), "true");
  await chat.locator(".pm-chat-search-toggle").click();
  assert.equal(await chat.locator(".pm-chat-search").count(), 0);
  assert.equal(await chat.locator(".pm-hit").count(), 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("sending from the box inside the chat keeps the focus in the field", async () => {
  const page = await open();
  const chat = page.locator("[data-testid=chat]");
  const send = chat.locator(".pm-send-in");
  assert.equal(await send.isDisabled(), true);
  await chat.locator(".pm-chat-input").fill("What about silence?");
  await send.click();
  assert.equal(await chat.locator(".pm-msg.mine").last().locator(".pm-msg-body").textContent(), "What about silence?");
  assert.equal(await chat.locator(".pm-chat-input").evaluate((el) => el === document.activeElement), true);
  await page.waitForFunction(() => !document.querySelector(".pm-send-btn.launch"), null, { timeout: 5000 });
  await page.context().close();
});

test("a knowledge-base notice opens the passage it read, with the searched words", async () => {
  const page = await open();
  await page.getByRole("button", { name: "《Contract notes》" }).click();
  const detail = JSON.parse((await page.getByTestId("status").textContent()).slice(3));
  assert.deepEqual(detail, { tab: "all", open: { kind: "file", id: "f2", para: 0, title: "Contract notes.md" }, words: ["offer", "lapse"] });
  await page.context().close();
});

test("the drop-down menu by mouse: disabled items do nothing, a press outside closes it, choosing closes first", async () => {
  const page = await openBare();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.waitForSelector(".pm-topbar");
  const button = page.getByRole("button", { name: "Export this reading" });
  await button.click();
  const menu = page.locator(".pm-menu");
  assert.equal(await button.getAttribute("aria-expanded"), "true");
  assert.deepEqual(await menu.locator(".pm-menu-item-title").allTextContents(), ["Save as Markdown", "Copy notes", "Print"]);
  assert.equal(await menu.locator(".pm-menu-sep").count(), 1);
  assert.equal(await menu.locator(".pm-menu-note").count(), 1);
  assert.equal(await menu.locator(".pm-menu-item-key").textContent(), "Ctrl+S");

  await menu.getByRole("menuitem", { name: "Print" }).click({ force: true });
  assert.equal(await menu.count(), 1, "a disabled item leaves the menu open");
  assert.equal(await page.getByTestId("status").textContent(), "");

  await page.mouse.click(300, 600);
  assert.equal(await menu.count(), 0);
  assert.equal(await button.getAttribute("aria-expanded"), "false");

  await button.click();
  await menu.getByRole("menuitem", { name: "Copy notes" }).click();
  await page.getByTestId("status").filter({ hasText: "copied" }).waitFor();
  assert.equal(await menu.count(), 0);
  assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^# Study notes/);
  await page.context().close();
});

test("the drop-down menu by keyboard, and Escape inside a dialog closes only the menu", async () => {
  const page = await open();
  const button = page.getByRole("button", { name: "Export this reading" });
  await button.focus();
  await page.keyboard.press("Enter");
  const focusedText = () => page.evaluate(() => document.activeElement.textContent);
  assert.match(await focusedText(), /^Save as Markdown/);
  await page.keyboard.press("ArrowDown");
  assert.match(await focusedText(), /^Copy notes/);
  await page.keyboard.press("ArrowDown"); // Print is disabled: back to the first
  assert.match(await focusedText(), /^Save as Markdown/);
  await page.keyboard.press("Escape");
  assert.equal(await page.locator(".pm-menu").count(), 0);
  assert.equal(await button.evaluate((el) => el === document.activeElement), true);

  await page.getByTestId("open-dialog").click();
  const dialog = page.getByTestId("dialog");
  await dialog.getByRole("button", { name: "Branch actions" }).click();
  assert.equal(await dialog.locator(".pm-menu").count(), 1);
  await page.keyboard.press("Escape");
  assert.equal(await dialog.locator(".pm-menu").count(), 0, "the menu closed");
  assert.equal(await dialog.count(), 1, "the dialog stays");
  await page.keyboard.press("Escape");
  assert.equal(await dialog.count(), 0, "the next Escape is the dialog's");
  await page.context().close();
});

// Which items are drawn shaded, by their titles, and which one has the focus.
const shaded = (page) =>
  page.evaluate(async () => {
    const items = [...document.querySelectorAll(".pm-menu-item")];
    await Promise.all(items.flatMap((el) => el.getAnimations()).map((a) => a.finished.catch(() => {})));
    const bare = getComputedStyle(document.querySelector(".pm-menu")).backgroundColor;
    return {
      shaded: items.filter((el) => !["rgba(0, 0, 0, 0)", bare].includes(getComputedStyle(el).backgroundColor)).map((el) => el.querySelector(".pm-menu-item-title").textContent),
      focused: document.activeElement.closest(".pm-menu-item")?.querySelector(".pm-menu-item-title").textContent ?? null,
    };
  });

// The hover text a button shows while the pointer rests on it: its content, or "none".
const tipOf = async (button) => {
  await button.hover();
  return button.evaluate((el) => getComputedStyle(el, "::after").content);
};

test("a menu opened by a click or by Enter takes the arrow keys; the item the keys are on is the one drawn shaded; the button's hover text is off while it is open", async () => {
  const page = await open();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  const button = page.getByRole("button", { name: "Export this reading" });
  assert.equal(await button.getAttribute("data-tip"), "Export this reading");
  for (const how of ["click", "Enter"]) {
    if (how === "click") await button.click();
    else {
      await button.focus();
      await page.keyboard.press("Enter");
    }
    assert.equal(await tipOf(button), "none", how + ": no hover text over the open menu");
    // by a click nothing is chosen yet; by Enter the first item is
    assert.deepEqual(await shaded(page), how === "click" ? { shaded: [], focused: null } : { shaded: ["Save as Markdown"], focused: "Save as Markdown" });
    if (how === "click") await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.deepEqual(await shaded(page), { shaded: ["Copy notes"], focused: "Copy notes" }, how);
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowDown");
    await page.evaluate(() => navigator.clipboard.writeText(""));
    await page.keyboard.press("Enter");
    await page.waitForFunction(async () => /^# Study notes/.test(await navigator.clipboard.readText()));
    assert.equal(await page.locator(".pm-menu").count(), 0);
    assert.equal(await tipOf(button), '"Export this reading"');
  }

  // the pointer over an item takes the keys there: one item shaded, and Down goes on from it
  await button.click();
  await page.locator(".pm-menu-item").first().hover();
  assert.deepEqual(await shaded(page), { shaded: ["Save as Markdown"], focused: "Save as Markdown" });
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await shaded(page), { shaded: ["Copy notes"], focused: "Copy notes" }, "the item under the resting pointer is no longer shaded");
  await page.keyboard.press("Escape");
  assert.equal(await button.evaluate((el) => el === document.activeElement), true);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("saving in a plain browser downloads a markdown file at once", async () => {
  const page = await open();
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("save").click()]);
  assert.equal(download.suggestedFilename(), "Study-notes-contract-law.md");
  assert.match(await readFile(await download.path(), "utf8"), /^# Study notes\n/);
  await page.getByTestId("status").filter({ hasText: "saved" }).waitFor();
  await page.context().close();
});

test("saving inside the desktop shell: the chosen path, a cancelled dialog, a failed write reported", async () => {
  const chosen = "/home/person/Documents/Contract notes.md";
  const page = await open({ initScripts: [fakeBridgeScript({ saveDialog: [chosen, null, chosen] })] });
  let downloads = 0;
  page.on("download", () => downloads++);
  const status = page.getByTestId("status");

  await page.getByTestId("save").click();
  await status.filter({ hasText: /^saved$/ }).waitFor();
  assert.match((await fakeBridgeState(page)).files[chosen], /^# Study notes\n/);

  await page.evaluate((p) => window.__PENMOOR__.__fake.fail("fs.writeTextFile", "disk full"), chosen);
  await page.getByTestId("save").click();
  await status.filter({ hasText: "cancelled" }).waitFor();

  await page.getByTestId("save").click();
  await status.filter({ hasText: "error:" }).waitFor();
  assert.equal(await status.textContent(), "error:The file could not be saved: disk full");
  assert.equal(downloads, 0, "the shell offers no download in place of the file");
  assert.match(await page.locator(".look-status").last().textContent(), /^v0\.4\.1$/);
  await page.context().close();
});
