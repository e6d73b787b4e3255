// What the AIs cost, apart from its view: tokens and money as the drawer writes
// them, the cost of a use at the person's prices, the months on offer, one row
// per AI for a month, the totals and where the spending went, and the balance
// left on a DeepSeek account.
import { L, LANG } from "../foundation/lang.js";
import { collabName, serviceHost } from "../ai/providers.js";
import { FEATURE_LABELS, monthKey } from "../ai/usage.js";
import { netFetch } from "../ai/call.js";

/** The local setting (without its "pm:") holding the person's prices, by collaborator id. */
export const PRICES_SETTING = "usage-prices";

const MONTH_RE = /^\d{4}-\d{2}$/;
const MAX_MONTH_BUTTONS = 6;

const dropPointZero = (s) => s.replace(/\.0$/, "");
const finite = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const isPlainObject = (v) => !!v && typeof v === "object" && !Array.isArray(v);

// ---- numbers -----------------------------------------------------------------------------

/** A token count for display: 12.3k and 1.2M in English, 1.2 万 and 123 万 in Chinese. */
export function fmtTokens(n) {
  const v = Math.round(Number(n) || 0);
  if (LANG === "zh") {
    if (v >= 1000000) return `${Math.round(v / 10000)} 万`;
    if (v >= 10000) return `${dropPointZero((v / 10000).toFixed(1))} 万`;
    return v.toLocaleString("en-US");
  }
  if (v >= 1000000) return dropPointZero((v / 1000000).toFixed(1)) + "M";
  if (v >= 1000) return dropPointZero((v / 1000).toFixed(1)) + "k";
  return String(v);
}

/** Money: the sign ("¥" when none is given), then 4 decimals below 0.01, 3 below 1, else 2. */
export function fmtMoney(cur, n) {
  const v = finite(Number(n));
  const places = Math.abs(v) < 0.01 ? 4 : Math.abs(v) < 1 ? 3 : 2;
  return (cur ?? "¥") + v.toFixed(places);
}

/** A price as typed, read as a number: empty, not a number or below zero counts as 0. */
export function priceNumber(text) {
  const s = String(text ?? "").trim();
  if (!s) return 0;
  const v = Number(s);
  return Number.isFinite(v) && v > 0 ? v : 0;
}

/** A use's cost at a price per million tokens, or null without a price (0 in and 0 out is none). */
export function costOf(use, price) {
  if (!price) return null;
  const pin = priceNumber(price.in);
  const pout = priceNumber(price.out);
  if (pin === 0 && pout === 0) return null;
  return (finite(use?.in) / 1e6) * pin + (finite(use?.out) / 1e6) * pout;
}

// ---- prices ------------------------------------------------------------------------------

/** The stored price map; anything unreadable counts as no prices. */
export function parsePrices(text) {
  try {
    const v = JSON.parse(text);
    return isPlainObject(v) ? v : {};
  } catch {
    return {};
  }
}

/** The price map with one field of one AI's price changed ("in", "out" or "cur"); a first price is in "¥". */
export function priceWithChange(prices, id, field, value) {
  const before = isPlainObject(prices[id]) ? prices[id] : {};
  return { ...prices, [id]: { cur: "¥", in: "", out: "", ...before, [field]: String(value ?? "") } };
}

// ---- months ------------------------------------------------------------------------------

/** This month and every month of the book, newest first, each once. */
export function monthsOf(book, now = monthKey()) {
  const keys = new Set([now]);
  for (const k of Object.keys(isPlainObject(book?.months) ? book.months : {})) if (MONTH_RE.test(k)) keys.add(k);
  return [...keys].sort().reverse();
}

/** The months offered as buttons: the newest six, and none when the book knows only one month. */
export function monthButtons(months) {
  return months.length > 1 ? months.slice(0, MAX_MONTH_BUTTONS) : [];
}

/** A month button's label. */
export function monthLabel(key, now = monthKey()) {
  if (key === now) return L("This month", "这个月");
  return L(key, `${Number(key.slice(5))} 月`);
}

// ---- rows and totals -----------------------------------------------------------------------

/** One AI's use in a month, with every count a number. */
export function useOf(entry) {
  const e = isPlainObject(entry) ? entry : {};
  return {
    calls: finite(e.calls),
    in: finite(e.in),
    out: finite(e.out),
    guessed: finite(e.guessed),
    feats: isPlainObject(e.feats) ? e.feats : {},
    name: typeof e.name === "string" ? e.name : "",
    model: typeof e.model === "string" ? e.model : "",
  };
}

/**
 * The rows of a month: every collaborator of the list in list order, then every
 * AI that has been removed from the list but made calls that month.
 * A row: { id, collab (null once removed), use, name, model, price, cost, cur }.
 */
export function usageRows(list, book, month, prices = {}) {
  const used = isPlainObject(book?.months) && isPlainObject(book.months[month]) ? book.months[month] : {};
  const listed = new Set(list.map((c) => c.id));
  const ids = [...list.map((c) => c.id), ...Object.keys(used).filter((id) => !listed.has(id))];
  const rows = [];
  for (const id of ids) {
    const collab = list.find((c) => c.id === id) || null;
    const use = useOf(used[id]);
    if (!collab && use.calls <= 0) continue;
    const price = isPlainObject(prices[id]) ? prices[id] : null;
    rows.push({
      id,
      collab,
      use,
      name: collab ? collabName(collab) : use.name || "?",
      model: (collab && collab.modelId) || use.model,
      price,
      cost: costOf(use, price),
      cur: (price && price.cur) || "¥",
    });
  }
  return rows;
}

const featureKey = (f) => (Object.prototype.hasOwnProperty.call(FEATURE_LABELS, f) ? f : "other");

/**
 * Totals over the rows that made calls: whether shares go by money (every such
 * row priced, all in one currency) or by tokens, the money altogether (with more
 * than one such row), the features with a positive share, largest first
 * ({ feature, value, percent, bar }), and the calls whose tokens were estimated.
 */
export function usageTotals(rows) {
  const spent = rows.filter((r) => r.use.calls > 0);
  const byMoney = spent.length > 0 && spent.every((r) => r.cost !== null) && new Set(spent.map((r) => r.cur)).size === 1;
  const values = new Map();
  for (const r of spent) {
    for (const [f, feat] of Object.entries(r.use.feats)) {
      if (!isPlainObject(feat)) continue;
      const v = byMoney ? costOf(feat, r.price) || 0 : finite(feat.in) + finite(feat.out);
      const key = featureKey(f);
      values.set(key, (values.get(key) || 0) + v);
    }
  }
  const sum = [...values.values()].reduce((a, b) => a + b, 0);
  const features = [...values.entries()]
    .filter(([, v]) => v > 0)
    .sort((a, b) => b[1] - a[1])
    .map(([feature, value]) => {
      const percent = Math.round((value / sum) * 100);
      return { feature, value, percent, bar: Math.max(2, percent) };
    });
  return {
    byMoney,
    spent: spent.length,
    altogether: byMoney && spent.length > 1 ? { cur: spent[0].cur, amount: spent.reduce((a, r) => a + r.cost, 0) } : null,
    features,
    guessed: spent.reduce((a, r) => a + r.use.guessed, 0),
  };
}

/** A row's line of calls and tokens, or of its not being used. */
export function useLine(use, month, now = monthKey()) {
  if (use.calls > 0) {
    return L(
      `${use.calls} call${use.calls === 1 ? "" : "s"} · ${fmtTokens(use.in)} tokens in · ${fmtTokens(use.out)} out`,
      `${use.calls} 次 · 输入 ${fmtTokens(use.in)} token · 输出 ${fmtTokens(use.out)}`,
    );
  }
  return month === now ? L("Not used this month", "这个月还没用过") : L("Not used that month", "那个月没用过");
}

// ---- the DeepSeek balance ------------------------------------------------------------------

/** The sign shown before a balance: ¥ for CNY, $ for USD, else the currency code and a space. */
export function currencySign(code) {
  const c = String(code ?? "").trim();
  if (c === "CNY") return "¥";
  if (c === "USD") return "$";
  return c ? c + " " : "";
}

/**
 * What is left on a DeepSeek account: { sign, amount }, or null when the
 * service lists no balance. A refused request fails with "HTTP " + its status.
 */
export async function deepseekBalance(apiKey, fetchFn = netFetch) {
  const res = await fetchFn(`https://${serviceHost("deepseek")}/user/balance`, {
    method: "GET",
    headers: { Authorization: "Bearer " + apiKey, Accept: "application/json" },
  });
  if (!res.ok) throw new Error("HTTP " + res.status);
  const data = JSON.parse(await res.text());
  const info = data && Array.isArray(data.balance_infos) ? data.balance_infos[0] : null;
  if (!info || typeof info !== "object") return null;
  const amount = Number(info.total_balance);
  return { sign: currencySign(info.currency), amount: Number.isFinite(amount) ? amount : 0 };
}
