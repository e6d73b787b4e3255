// The drawer's look in day and night, English and Chinese, at the window's
// usual size and at its smallest: nothing runs out sideways, the panel stays
// within the window, and screenshots of its top and bottom are kept under
// test-output/screenshots for a person to look at.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openApp, openDrawer } from "./settings-harness.js";

const app = appUnderTest();

const month = (() => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
})();

const state = {
  "pm:collaborators": JSON.stringify([
    { id: "c1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: "sk-ant-look-0000000001", name: "Ada", enabled: true },
    { id: "c2", providerId: "doubao", modelId: "", apiKey: "look-0000000000000002", name: "A rather long collaborator name", enabled: true },
    { id: "c3", providerId: "siliconflow", modelId: "deepseek-ai/DeepSeek-V4-Pro-Instruct-Preview", apiKey: "sk-look-0000000003", name: "", enabled: false },
  ]),
  "pm:quick-answerer": "c3",
  "pm:username": "Dana",
  "pm:usage-prices": JSON.stringify({ c1: { cur: "$", in: "3", out: "15" } }),
  "pm:usage-v1": JSON.stringify({
    months: {
      [month]: {
        c1: { calls: 41, in: 1_234_567, out: 45_678, guessed: 3, feats: { chat: { calls: 30, in: 900_000, out: 30_000 }, "write-edit": { calls: 11, in: 334_567, out: 15_678 } }, name: "Ada", model: "claude-opus-5" },
        c3: { calls: 2, in: 3000, out: 400, guessed: 0, feats: { translate: { calls: 2, in: 3000, out: 400 } }, name: "AI", model: "x" },
      },
      "2024-12": { c1: { calls: 1, in: 10, out: 10, guessed: 0, feats: {} } },
    },
  }),
  "pm:shared-ai-memory-v5": JSON.stringify([
    { id: "m1", text: "Prefers short sentences and concrete examples over abstractions.", addedAt: 1 },
    { id: "m2", text: "写合同法方面的文章，喜欢引用判例。", addedAt: 2 },
  ]),
};

for (const [theme, lang] of [
  ["light", "en"],
  ["dark", "zh"],
  ["dark", "en"],
  ["light", "zh"],
]) {
  test(`the drawer in ${theme === "light" ? "day" : "night"}, ${lang === "en" ? "English" : "Chinese"}, at 1200 × 800 and 720 × 480`, async () => {
    for (const [width, height] of [
      [1200, 800],
      [720, 480],
    ]) {
      // inside the desktop shell, so that the Backups section and the update check are drawn too
      const page = await openApp(app, { lang, colorScheme: theme, viewport: { width, height }, localStorage: state, bridge: true });
      await openDrawer(page);
      await page.waitForSelector(".st-usage-row");
      const name = `settings-${theme}-${lang}-${width}`;
      await screenshot(page, `${name}-top`);
      // the who-answers rules unfolded, so they are seen too
      await page.click(".st-who-rules summary");

      const fit = await page.$eval(".st-panel", (panel) => {
        const body = panel.querySelector(".st-body");
        const r = panel.getBoundingClientRect();
        const outside = [...panel.querySelectorAll("*")]
          .filter((el) => el.getClientRects().length)
          .filter((el) => {
            const b = el.getBoundingClientRect();
            return b.right > r.right + 0.5 || b.left < r.left - 0.5;
          })
          .map((el) => el.className || el.tagName);
        return { sideways: body.scrollWidth - body.clientWidth, within: r.right <= window.innerWidth && r.bottom <= window.innerHeight + 0.5, outside };
      });
      assert.equal(fit.sideways, 0, `${name}: nothing runs out sideways`);
      assert.equal(fit.within, true, `${name}: the panel stays in the window`);
      assert.deepEqual(fit.outside, [], `${name}: every element inside the panel`);

      for (const at of ["middle", "bottom"]) {
        await page.$eval(".st-body", (b, where) => (b.scrollTop = where === "bottom" ? b.scrollHeight : b.scrollHeight / 2 - b.clientHeight / 2), at);
        await screenshot(page, `${name}-${at}`);
      }
      assert.deepEqual(page.pageErrors, []);
      await page.context().close();
    }
  });
}
