import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import {
  fmtTokens,
  fmtMoney,
  costOf,
  priceNumber,
  parsePrices,
  priceWithChange,
  monthsOf,
  monthButtons,
  monthLabel,
  usageRows,
  usageTotals,
  useLine,
  currencySign,
  deepseekBalance,
} from "./usage-rules.js";

afterEach(() => setLang("en"));

const NOW = "2025-03";

test("token counts read 12.3k / 1.2 万, 1.2M / 123 万, and plain below a thousand", () => {
  const cases = [
    // n, English, Chinese
    [0, "0", "0"],
    [999, "999", "999"],
    [999.4, "999", "999"],
    [999.6, "1k", "1,000"],
    [1000, "1k", "1,000"],
    [1050, "1.1k", "1,050"],
    [9999, "10k", "9,999"],
    [10000, "10k", "1 万"],
    [12345, "12.3k", "1.2 万"],
    [999999, "1000k", "100 万"],
    [1000000, "1M", "100 万"],
    [1234567, "1.2M", "123 万"],
    [25e6, "25M", "2500 万"],
    [NaN, "0", "0"],
  ];
  for (const [n, en, zh] of cases) {
    setLang("en");
    assert.equal(fmtTokens(n), en, `${n} en`);
    setLang("zh");
    assert.equal(fmtTokens(n), zh, `${n} zh`);
  }
});

test("money has four decimals below 0.01, three below 1, else two; ¥ when no sign is given", () => {
  assert.equal(fmtMoney("$", 0.004), "$0.0040");
  assert.equal(fmtMoney("$", 0.5), "$0.500");
  assert.equal(fmtMoney("$", 12), "$12.00");
  assert.equal(fmtMoney(undefined, 1), "¥1.00");
  assert.equal(fmtMoney("EUR ", 3.456), "EUR 3.46");
  assert.equal(fmtMoney("¥", 0), "¥0.0000");
});

test("a cost needs a price other than 0 in and 0 out; prices are typed texts", () => {
  const use = { in: 2_000_000, out: 500_000 };
  assert.equal(costOf(use, { cur: "$", in: "3", out: "15" }), 2 * 3 + 0.5 * 15);
  assert.equal(costOf(use, { in: "1.5", out: "" }), 3);
  for (const price of [null, undefined, {}, { in: "0", out: "0" }, { in: "", out: "abc" }, { in: "-2", out: "0" }]) {
    assert.equal(costOf(use, price), null, JSON.stringify(price));
  }
  assert.deepEqual(["", " 2 ", "x", "-1", "1e3", null].map(priceNumber), [0, 2, 0, 0, 1000, 0]);
});

test("prices: an unreadable map is none, a change keeps the other fields and starts in ¥", () => {
  for (const bad of ["", "{", "[1]", "null", "3"]) assert.deepEqual(parsePrices(bad), {}, bad);
  let prices = parsePrices('{"a":{"cur":"$","in":"3","out":"15"}}');
  prices = priceWithChange(prices, "a", "out", "12");
  prices = priceWithChange(prices, "b", "in", "2");
  assert.deepEqual(prices, { a: { cur: "$", in: "3", out: "12" }, b: { cur: "¥", in: "2", out: "" } });
});

test("months: this month with every month of the book, newest first; buttons only for more than one, at most six", () => {
  assert.deepEqual(monthsOf(null, NOW), [NOW]);
  assert.deepEqual(monthButtons(monthsOf({ months: { [NOW]: {} } }, NOW)), [], "only this month: no buttons");
  const book = { months: { "2024-11": {}, "2025-01": {}, "2024-12": {}, "2024-09": {}, "2024-10": {}, "2024-08": {}, junk: {} } };
  const months = monthsOf(book, NOW);
  assert.deepEqual(months, [NOW, "2025-01", "2024-12", "2024-11", "2024-10", "2024-09", "2024-08"]);
  assert.deepEqual(monthButtons(months), months.slice(0, 6));
  assert.equal(monthLabel(NOW, NOW), "This month");
  assert.equal(monthLabel("2024-11", NOW), "2024-11");
  setLang("zh");
  assert.equal(monthLabel(NOW, NOW), "这个月");
  assert.equal(monthLabel("2024-03", NOW), "3 月");
});

const list = [
  { id: "a", providerId: "anthropic", modelId: "claude-opus-5", apiKey: "k", name: "Ada", enabled: true },
  { id: "b", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "k", name: "", enabled: true },
];
const entry = (calls, tin, tout, feats, extra = {}) => ({ calls, in: tin, out: tout, guessed: 0, feats, ...extra });

test("rows: the list in order, then removed AIs that made calls, with their recorded name and model", () => {
  const book = {
    months: {
      [NOW]: {
        b: entry(2, 1000, 200, { chat: { calls: 2, in: 1000, out: 200 } }, { name: "Old name", model: "old-model" }),
        gone: entry(1, 10, 5, { map: { calls: 1, in: 10, out: 5 } }, { name: "Gemini", model: "gemini-3.8-flash" }),
        idle: entry(0, 0, 0, {}, { name: "Idle" }),
        nameless: entry(1, 1, 1, {}),
      },
    },
  };
  const rows = usageRows(list, book, NOW, { a: { cur: "$", in: "1", out: "1" } });
  assert.deepEqual(
    rows.map((r) => [r.id, r.name, r.model, !!r.collab, r.cur]),
    [
      ["a", "Ada", "claude-opus-5", true, "$"],
      ["b", "DeepSeek", "deepseek-flash", true, "¥"],
      ["gone", "Gemini", "gemini-3.8-flash", false, "¥"],
      ["nameless", "?", "", false, "¥"],
    ],
  );
  assert.deepEqual(rows[0].use, { calls: 0, in: 0, out: 0, guessed: 0, feats: {}, name: "", model: "" }, "an unused AI shows zero");
  assert.equal(rows[0].cost, 0);

  const unreadable = usageRows(list, { months: "broken" }, NOW, {});
  assert.deepEqual(unreadable.map((r) => [r.id, r.use.calls]), [["a", 0], ["b", 0]], "an unreadable book shows every AI unused");
});

test("totals: money shares only when every spent row is priced in one currency; otherwise tokens", () => {
  const book = {
    months: {
      [NOW]: {
        a: entry(3, 1_000_000, 100_000, { chat: { calls: 2, in: 900_000, out: 90_000 }, "write-edit": { calls: 1, in: 100_000, out: 10_000 } }, { guessed: 1 }),
        b: entry(1, 500_000, 0, { chat: { calls: 1, in: 500_000, out: 0 }, "new-kind": { calls: 0, in: 0, out: 0 } }, { guessed: 2 }),
      },
    },
  };
  const priced = { a: { cur: "$", in: "3", out: "15" }, b: { cur: "$", in: "1", out: "2" } };
  const money = usageTotals(usageRows(list, book, NOW, priced));
  assert.equal(money.byMoney, true);
  assert.equal(money.altogether.cur, "$");
  assert.ok(Math.abs(money.altogether.amount - (3 + 1.5 + 0.5)) < 1e-9);
  assert.deepEqual(money.features.map((f) => f.feature), ["chat", "write-edit"], "a feature worth nothing is not listed");
  assert.equal(money.guessed, 3);

  const cases = [
    ["one spent AI unpriced", { a: priced.a }],
    ["a price of 0 in and 0 out", { a: priced.a, b: { cur: "$", in: "0", out: "0" } }],
    ["two currencies", { a: priced.a, b: { cur: "¥", in: "1", out: "2" } }],
  ];
  for (const [why, prices] of cases) {
    const t = usageTotals(usageRows(list, book, NOW, prices));
    assert.equal(t.byMoney, false, why);
    assert.equal(t.altogether, null, why);
    assert.deepEqual(t.features.map((f) => [f.feature, f.value]), [["chat", 1_490_000], ["write-edit", 110_000]], why);
  }

  const single = usageTotals(usageRows(list, { months: { [NOW]: { a: book.months[NOW].a } } }, NOW, priced));
  assert.equal(single.byMoney, true);
  assert.equal(single.altogether, null, "no total for one spent AI");
  assert.deepEqual(usageTotals(usageRows(list, null, NOW, priced)), { byMoney: false, spent: 0, altogether: null, features: [], guessed: 0 });
});

test("feature shares: unknown features count as Other, percentages rounded, bars at least 2 %", () => {
  const feats = { chat: { in: 985, out: 0 }, mystery: { in: 5, out: 0 }, other: { in: 5, out: 0 }, map: { in: 5, out: 0 } };
  const t = usageTotals(usageRows(list, { months: { [NOW]: { a: entry(4, 1000, 0, feats) } } }, NOW, {}));
  assert.deepEqual(
    t.features.map((f) => [f.feature, f.value, f.percent, f.bar]),
    [
      ["chat", 985, 99, 99],
      ["other", 10, 1, 2],
      ["map", 5, 1, 2],
    ],
  );
});

test("a row's line of calls and tokens, or of not being used", () => {
  const use = { calls: 1, in: 12345, out: 999 };
  assert.equal(useLine(use, NOW, NOW), "1 call · 12.3k tokens in · 999 out");
  assert.equal(useLine({ ...use, calls: 3 }, NOW, NOW), "3 calls · 12.3k tokens in · 999 out");
  assert.equal(useLine({ calls: 0 }, NOW, NOW), "Not used this month");
  assert.equal(useLine({ calls: 0 }, "2025-01", NOW), "Not used that month");
  setLang("zh");
  assert.equal(useLine({ ...use, calls: 3 }, NOW, NOW), "3 次 · 输入 1.2 万 token · 输出 999");
  assert.equal(useLine({ calls: 0 }, NOW, NOW), "这个月还没用过");
  assert.equal(useLine({ calls: 0 }, "2025-01", NOW), "那个月没用过");
});

test("the DeepSeek balance: its query, the currency signs, text amounts, no entry and refusals", async () => {
  const asked = [];
  const answer = (status, body) => async (url, init) => {
    asked.push({ url, init });
    return { ok: status >= 200 && status < 300, status, text: async () => (typeof body === "string" ? body : JSON.stringify(body)) };
  };
  const b = await deepseekBalance("sk-secret", answer(200, { is_available: true, balance_infos: [{ currency: "CNY", total_balance: "110.00" }, { currency: "USD", total_balance: "1" }] }));
  assert.deepEqual(b, { sign: "¥", amount: 110 });
  assert.equal(asked[0].url, "https://api.deepseek.com/user/balance");
  assert.equal(asked[0].init.method, "GET");
  assert.equal(asked[0].init.headers.Authorization, "Bearer sk-secret");

  assert.deepEqual(await deepseekBalance("k", answer(200, { balance_infos: [{ currency: "USD", total_balance: 2.5 }] })), { sign: "$", amount: 2.5 });
  assert.deepEqual(await deepseekBalance("k", answer(200, { balance_infos: [{ currency: "EUR", total_balance: "n/a" }] })), { sign: "EUR ", amount: 0 });
  assert.equal(await deepseekBalance("k", answer(200, { balance_infos: [] })), null);
  assert.equal(await deepseekBalance("k", answer(200, {})), null);
  await assert.rejects(deepseekBalance("k", answer(401, { error: "bad key" })), { message: "HTTP 401" });
  await assert.rejects(deepseekBalance("k", answer(200, "<html>")));
  assert.deepEqual(["CNY", "USD", "GBP", "", null].map(currencySign), ["¥", "$", "GBP ", "", ""]);
});
