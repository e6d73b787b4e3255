// "What the AIs cost" in the drawer: a usage book with this month and an
// earlier one, an AI removed since, prices typed in and their currencies,
// where the spending went, the DeepSeek balance, and a call booked while the
// drawer is open.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, readLocalStorage } from "../support/browser.js";
import { useFakeAi, openApp, openDrawer, card, watchSettings, heard } from "./settings-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const key = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
const today = new Date();
const THIS = key(today);
const EARLIER = key(new Date(today.getFullYear(), today.getMonth() - 2, 1));

const list = [
  { id: "ada", providerId: "anthropic", modelId: "claude-opus-5", apiKey: "sk-ant-a-000000000001", name: "Ada", enabled: true },
  { id: "bo", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "sk-bo-000000000000002", name: "Bo", enabled: true },
];
const book = {
  months: {
    [THIS]: {
      ada: { calls: 3, in: 12345, out: 999, guessed: 1, feats: { chat: { calls: 2, in: 10000, out: 900 }, map: { calls: 1, in: 2345, out: 99 } }, name: "Ada", model: "claude-opus-5", provider: "anthropic" },
      gone: { calls: 2, in: 1_234_567, out: 1000, guessed: 0, feats: { translate: { calls: 2, in: 1_234_567, out: 1000 } }, name: "Gemini", model: "gemini-3.8-flash", provider: "google" },
    },
    [EARLIER]: {
      bo: { calls: 1, in: 50, out: 10, guessed: 0, feats: { test: { calls: 1, in: 50, out: 10 } }, name: "Bo", model: "deepseek-flash", provider: "deepseek" },
    },
  },
};

const rows = (page) =>
  page.$$eval(".st-usage-row", (items) =>
    items.map((r) => ({
      name: r.querySelector(".st-usage-name").innerText,
      model: r.querySelector(".st-usage-model")?.innerText ?? "",
      cost: r.querySelector(".st-usage-cost")?.innerText ?? "",
      line: r.querySelector(".st-usage-line").innerText,
      balance: r.querySelector(".st-usage-balance")?.innerText ?? "",
      price: r.querySelector(".st-price-link")?.innerText ?? "",
    })),
  );
const feats = (page) => page.$$eval(".st-feat", (fs) => fs.map((f) => [f.querySelector(".st-feat-label").innerText, f.querySelector(".st-feat-pct").innerText, f.querySelector(".st-feat-bar").style.width]));
const row = (page, id) => page.locator(`.st-usage-row[data-id="${id}"]`);

test("usage and cost: months, a removed AI, prices and currencies, shares, the DeepSeek balance, a call booked meanwhile", async () => {
  fake.ai.replyFor({ path: "/user/balance" }, { json: { is_available: true, balance_infos: [{ currency: "CNY", total_balance: "110.00", granted_balance: "0" }] } });
  const page = await openApp(app, {
    bridge: { hosts: fake.ai.hosts },
    localStorage: { "pm:collaborators": JSON.stringify(list) },
  });
  // inside the shell the usage book is a file of the data folder
  await page.evaluate((text) => window.__PENMOOR__.__fake.setFile("/home/person/.local/share/com.penmoor.app/usage-v1.json", text), JSON.stringify(book));
  await watchSettings(page);
  await openDrawer(page);
  await page.waitForFunction(() => /Left on the DeepSeek account/.test(document.querySelector(".st-usage")?.innerText || ""));
  const balanceAsk = fake.ai.requests.find((r) => r.path === "/user/balance");
  assert.equal(balanceAsk.method, "GET");
  assert.equal(balanceAsk.headers.authorization, "Bearer sk-bo-000000000000002");

  assert.deepEqual(await page.locator(".st-month").allInnerTexts(), ["This month", EARLIER]);
  assert.deepEqual(await rows(page), [
    { name: "Ada", model: "claude-opus-5", cost: "", line: "3 calls · 12.3k tokens in · 999 out", balance: "", price: "Fill in its price to see the money" },
    { name: "Bo", model: "deepseek-flash", cost: "", line: "Not used this month", balance: "Left on the DeepSeek account: ¥110.00", price: "Fill in its price to see the money" },
    { name: "Gemini", model: "gemini-3.8-flash", cost: "", line: "2 calls · 1.2M tokens in · 1k out", balance: "", price: "Fill in its price to see the money" },
  ]);
  const colours = await page.$$eval(".st-usage-name", (ns) => ns.map((n) => n.style.color));
  assert.deepEqual(colours, ["var(--collab-0)", "var(--collab-1)", ""], "a removed AI has no colour");
  assert.equal(await page.locator(".st-feats-title").innerText(), "Where it went (by tokens):");
  assert.deepEqual(await feats(page), [
    ["Translation", "99%", "99%"],
    ["Chat", "1%", "2%"],
    ["Mind maps", "0%", "2%"],
  ]);
  assert.equal(await page.locator(".st-guessed").innerText(), "1 of these calls didn’t report their usage, so it was estimated from the length of the text.");

  // Ada's prices in dollars: a cost, but the removed AI has none, so the shares still go by tokens.
  await row(page, "ada").locator(".st-price-link").click();
  await row(page, "ada").locator(".st-price-cur").selectOption("$");
  await row(page, "ada").locator(".st-price-input").nth(0).fill("3");
  await row(page, "ada").locator(".st-price-input").nth(1).fill("15");
  await row(page, "ada").locator(".st-price-done").click();
  assert.equal(await row(page, "ada").locator(".st-usage-cost").innerText(), "about $0.052");
  assert.equal(await row(page, "ada").locator(".st-price-link").innerText(), "Change its price");
  assert.equal(await page.locator(".st-usage-total").count(), 0);
  assert.deepEqual(JSON.parse((await readLocalStorage(page))["pm:usage-prices"]), { ada: { cur: "$", in: "3", out: "15" } });

  // The removed AI priced in yuan: two currencies, still no total.
  await row(page, "gone").locator(".st-price-link").click();
  await row(page, "gone").locator(".st-price-input").nth(0).fill("0.5");
  await row(page, "gone").locator(".st-price-done").click();
  assert.equal(await row(page, "gone").locator(".st-usage-cost").innerText(), "about ¥0.617");
  assert.equal(await page.locator(".st-usage-total").count(), 0);
  assert.equal(await page.locator(".st-feats-title").innerText(), "Where it went (by tokens):");

  // Both in dollars: money shares and a total.
  await row(page, "gone").locator(".st-price-link").click();
  await row(page, "gone").locator(".st-price-cur").selectOption("$");
  await row(page, "gone").locator(".st-price-done").click();
  assert.equal(await page.locator(".st-usage-total").innerText(), "Altogether about $0.669");
  assert.equal(await page.locator(".st-feats-title").innerText(), "Where the money went:");
  assert.deepEqual((await feats(page)).map((f) => f[0]), ["Translation", "Chat", "Mind maps"]);
  assert.equal((await heard(page)).count, 0, "prices are written without the settings event");

  // An earlier month.
  await page.click(`.st-month:has-text("${EARLIER}")`);
  assert.deepEqual((await rows(page)).map((r) => [r.name, r.line]), [
    ["Ada", "Not used that month"],
    ["Bo", "1 call · 50 tokens in · 10 out"],
  ]);
  assert.equal(await page.locator(".st-month.st-on").innerText(), EARLIER);
  assert.deepEqual(await feats(page), [["Connection tests", "100%", "100%"]]);
  await page.click('.st-month:has-text("This month")');

  // A call booked while the drawer is open shows at once.
  await card(page, "bo").locator(".st-card-line").click();
  await card(page, "bo").locator(".st-test").click();
  await card(page, "bo").locator(".st-test-result").waitFor();
  await page.waitForFunction(() => /1 call/.test(document.querySelector('.st-usage-row[data-id="bo"] .st-usage-line')?.innerText || ""));
  assert.equal(await row(page, "bo").locator(".st-usage-line").innerText(), "1 call · 12 tokens in · 5 out");

  // In Chinese.
  await page.click(".st-lang-btn:has-text('中文')");
  assert.deepEqual((await rows(page)).map((r) => r.line), ["3 次 · 输入 1.2 万 token · 输出 999", "1 次 · 输入 12 token · 输出 5", "2 次 · 输入 123 万 token · 输出 1,000"]);
  assert.equal(await row(page, "ada").locator(".st-usage-cost").innerText(), "约 $0.052");
  assert.deepEqual(await page.locator(".st-month").allInnerTexts(), ["这个月", `${Number(EARLIER.slice(5))} 月`]);
  assert.equal(await row(page, "bo").locator(".st-usage-balance").innerText(), "DeepSeek 账户余额：¥110.00");
  assert.equal(fake.ai.requests.filter((r) => r.path === "/user/balance").length, 1, "the balance is asked once per opening");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
