// A menu from the keyboard, in the real desktop program under Xvfb: the test
// build's menu-keys page (tests/shell/page/menu-keys.page.js) draws Write mode
// and asks for a person's keys and clicks on "Document ▾", which the test
// gives with xdotool. A menu opened with the mouse took no arrow keys (the
// button took Down only while closed, and the menu's own handler sat where
// the focus was not); the button's hover text, GTK's own, hung over the menu
// it opened; and GTK wraps a short Chinese hover text a character a line.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const run = promisify(execFile);

// The program's windows that show now, other than its main window: a hover
// text's window among them. [{ width, height }]
async function shownPopups(display) {
  const env = { ...process.env, DISPLAY: display };
  const { stdout } = await run("xwininfo", ["-root", "-children"], { env });
  const out = [];
  for (const m of stdout.matchAll(/^\s+(0x[0-9a-f]+) "Penmoor".*?\s(\d+)x(\d+)[+-]/gm)) {
    const [width, height] = [Number(m[2]), Number(m[3])];
    if (width < 4 || height < 4 || width >= 1000) continue;
    const info = (await run("xwininfo", ["-id", m[1]], { env })).stdout;
    if (/Map State: IsViewable/.test(info)) out.push({ width, height });
  }
  return out;
}

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("a menu from the keyboard, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const seen = { saveDialog: false, nativeTip: null };
  // The page's orders: keys, a click on a place of the page, the Save dialog
  // its keys open (looked at, then cancelled), or a picture of the window.
  const onShot = async (name, msg) => {
    const { x } = s;
    if (name === "click" || name === "hover") {
      const win = await s.keysAsked({});
      const below = (await x.geometry(win)).HEIGHT - msg.at.innerHeight;
      const [left, top] = [msg.at.left + Math.round(msg.at.width / 2), below + msg.at.top + Math.round(msg.at.height / 2)];
      if (name === "click") return x.click(win, left, top);
      await x.xdo("mousemove", "--window", win, String(left - 3), String(top));
      await x.xdo("mousemove", "--window", win, String(left), String(top));
      await sleep(1500); // long enough for a hover text to come up
      await x.screenshot(join(SHOTS, `menu-keys-${msg.look}.png`));
      if (msg.native) seen.nativeTip = await shownPopups(s.xvfb.display);
      return;
    }
    await s.keysAsked(msg);
    if (name === "save-dialog") {
      const dialog = await waitFor("the Save dialog", async () => (await x.windows("^Save as$"))[0], { timeout: 30000 });
      seen.saveDialog = true;
      await sleep(1000); // drawn before it is photographed
      await x.screenshot(join(SHOTS, "menu-keys-save-dialog.png"));
      await x.focus(dialog);
      await x.key("Escape");
      await waitFor("the dialog to close", async () => !(await x.windows("^Save as$")).includes(dialog), { timeout: 10000 });
    }
    if (msg.look) {
      if (msg.hover) await sleep(msg.hover); // long enough for a hover text to come up
      await x.screenshot(join(SHOTS, `menu-keys-${msg.look}.png`));
    }
  };
  const s = pageTestSuite({ onShot });

  test("opened by Enter and by a click, Down, Down: the item the keys are on is drawn shaded and Enter runs it; the button shows its ring after the picker; its hover text on one line", async () => {
    const got = await s.runPage("menu-keys.html", {}, 240_000);
    // all in one, so that a run shows every way it differs
    assert.deepEqual(
      { ...got, saveDialog: seen.saveDialog, nativeTipOnOneLine: !!seen.nativeTip && seen.nativeTip.length === 1 && seen.nativeTip[0].width > seen.nativeTip[0].height },
      {
        tabbedTo: true,
        byEnter: { open: true, focused: "Export as Markdown (.md)", shaded: ["Export as Markdown (.md)"] },
        saveDialog: true, // Enter on the item ran it: the Markdown export's Save dialog opened
        backOnButton: true,
        second: { open: true, focused: "New document", shaded: ["New document"] },
        picker: true, // Enter on the item ran it: the template picker opened
        afterPicker: { focused: true, outline: "solid 2px" },
        closeHasFocus: true,
        afterClose: { focused: true, outline: "solid 2px" },
        byClickTitle: null, // no hover text of the program's own over the menu the button opened
        byClick: { open: true, focused: "New document", shaded: ["New document"] },
        pickerByClick: true,
        tipZh: { text: '"文档"', lines: 1 }, // a short hover text on one line
        nativeTipOnOneLine: true, // and one the program draws itself: wider than tall
      },
    );
  });
});
