// "What the AIs cost": the usage book for a chosen month, one row per AI with
// its calls, tokens and (once the person has given its prices) money, what is
// left on a DeepSeek account, and where the spending went.
import { e, useState, useEffect } from "../foundation/react.js";
import { L, tr, colorForCollaborator } from "../foundation/lang.js";
import { localStore, STORE_PREFIX } from "../storage/store.js";
import { readSetting } from "../storage/settings.js";
import { shortName } from "./settings-rules.js";
import { loadUsage, usageProblem, monthKey, USAGE_EVENT, FEATURE_LABELS } from "../ai/usage.js";
import {
  PRICES_SETTING,
  fmtMoney,
  parsePrices,
  priceWithChange,
  monthsOf,
  monthButtons,
  monthLabel,
  usageRows,
  usageTotals,
  useLine,
  deepseekBalance,
} from "./usage-rules.js";

function writePrices(prices) {
  try {
    localStore()?.setItem(STORE_PREFIX + PRICES_SETTING, JSON.stringify(prices));
  } catch {
    // the prices hold while the drawer is open
  }
}

/** The balances of the DeepSeek collaborators that have a key, asked once per opening. */
function useDeepseekBalances(collaborators) {
  const [balances, setBalances] = useState({});
  useEffect(() => {
    let alive = true;
    for (const c of collaborators) {
      if (!c || c.providerId !== "deepseek" || !c.apiKey) continue;
      const key = c.apiKey;
      deepseekBalance(key).then(
        (b) => {
          if (alive && b) setBalances((all) => ({ ...all, [c.id]: { ...b, key } }));
        },
        () => {},
      );
    }
    return () => {
      alive = false;
    };
    // once per opening, with the list as it was then
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return balances;
}

function PriceEditor({ price, onChange, onDone }) {
  const p = price || {};
  const field = (name, label) =>
    e(
      "label",
      { className: "st-price-field" },
      e("span", null, label),
      e("input", {
        type: "number",
        min: 0,
        step: "any",
        placeholder: "0",
        className: "pm-input st-price-input",
        value: p[name] ?? "",
        onChange: (ev) => onChange(name, ev.target.value),
      }),
    );
  return e(
    "div",
    { className: "st-price-edit" },
    field("in", L("Per million tokens: in", "每百万 token：输入")),
    field("out", L("out", "输出")),
    e(
      "select",
      {
        className: "pm-input st-price-cur",
        "aria-label": L("Currency", "币种"),
        value: p.cur || "¥",
        onChange: (ev) => onChange("cur", ev.target.value),
      },
      e("option", { value: "¥" }, "¥"),
      e("option", { value: "$" }, "$"),
    ),
    e("button", { type: "button", className: "pm-icon-btn st-price-done", onClick: onDone }, L("Done", "好了")),
  );
}

function UsageRow({ row, list, month, now, balance, editing, onEdit, onPrice }) {
  const spent = row.use.calls > 0;
  return e(
    "li",
    { className: "st-usage-row" + (row.collab ? "" : " st-removed"), "data-id": row.id },
    e(
      "div",
      { className: "st-usage-head" },
      e("span", { className: "st-usage-name", style: row.collab ? { color: colorForCollaborator(row.id, list) } : undefined }, shortName(row.name)),
      row.model ? e("span", { className: "st-usage-model" }, row.model) : null,
      spent && row.cost !== null ? e("span", { className: "st-usage-cost" }, L("about ", "约 ") + fmtMoney(row.cur, row.cost)) : null,
    ),
    e("div", { className: "st-usage-line" }, useLine(row.use, month, now)),
    balance
      ? e("div", { className: "st-usage-balance" }, L("Left on the DeepSeek account: ", "DeepSeek 账户余额：") + fmtMoney(balance.sign, balance.amount))
      : null,
    editing
      ? e(PriceEditor, { price: row.price, onChange: (field, value) => onPrice(row.id, field, value), onDone: () => onEdit(null) })
      : e(
          "button",
          { type: "button", className: "st-link st-price-link", onClick: () => onEdit(row.id) },
          row.price && row.cost !== null ? L("Change its price", "改单价") : L("Fill in its price to see the money", "填上单价，换算成钱"),
        ),
  );
}

/** The section "What the AIs cost", given the drawer's collaborator list. */
export function UsageSection({ collaborators }) {
  const list = Array.isArray(collaborators) ? collaborators : [];
  const [book, setBook] = useState(null);
  const [, setDrawn] = useState(0);
  const redraw = () => setDrawn((n) => n + 1);
  const [now] = useState(() => monthKey());
  const [month, setMonth] = useState(now);
  const [editing, setEditing] = useState(null);
  const [prices, setPrices] = useState(() => parsePrices(readSetting(PRICES_SETTING, "")));
  const balances = useDeepseekBalances(list);

  useEffect(() => {
    let alive = true;
    loadUsage().then(
      (b) => alive && setBook(b),
      () => {},
    );
    // The book is one object changed in place: every booking redraws.
    const onUsage = () => redraw();
    window.addEventListener(USAGE_EVENT, onUsage);
    return () => {
      alive = false;
      window.removeEventListener(USAGE_EVENT, onUsage);
    };
  }, []);

  const changePrice = (id, field, value) => {
    setPrices((before) => {
      const next = priceWithChange(before, id, field, value);
      writePrices(next);
      return next;
    });
  };

  const months = monthsOf(book, now);
  const rows = usageRows(list, book, month, prices);
  const totals = usageTotals(rows);
  const buttons = monthButtons(months);

  return e(
    "section",
    { className: "st-section st-usage" },
    e("h3", { className: "st-heading" }, L("What the AIs cost", "花了多少")),
    book && usageProblem()
      ? e(
          "p",
          { className: "st-warn st-usage-unread", role: "alert" },
          L(
            "The usage book could not be read: what is shown counts only this run, and nothing is written over the stored book. ",
            "用量记录读不出来：下面只算这次打开以来的，存着的记录不会被覆盖。",
          ) + usageProblem(),
        )
      : null,
    buttons.length
      ? e(
          "div",
          { className: "st-months", role: "group", "aria-label": L("Month", "月份") },
          buttons.map((m) =>
            e(
              "button",
              { key: m, type: "button", className: "st-month" + (m === month ? " st-on" : ""), "aria-pressed": m === month, onClick: () => setMonth(m) },
              monthLabel(m, now),
            ),
          ),
        )
      : null,
    e(
      "ul",
      { className: "st-usage-rows" },
      rows.map((row) => {
        const b = balances[row.id];
        return e(UsageRow, {
          key: row.id,
          row,
          list,
          month,
          now,
          balance: b && row.collab && row.collab.providerId === "deepseek" && row.collab.apiKey === b.key ? b : null,
          editing: editing === row.id,
          onEdit: setEditing,
          onPrice: changePrice,
        });
      }),
    ),
    totals.altogether ? e("p", { className: "st-usage-total" }, L("Altogether about ", "加起来约 ") + fmtMoney(totals.altogether.cur, totals.altogether.amount)) : null,
    totals.features.length
      ? e(
          "div",
          { className: "st-feats" },
          e("div", { className: "st-feats-title" }, totals.byMoney ? L("Where the money went:", "钱花在哪：") : L("Where it went (by tokens):", "用在哪（按 token 数）：")),
          totals.features.map((f) =>
            e(
              "div",
              { key: f.feature, className: "st-feat", "data-feature": f.feature },
              e("span", { className: "st-feat-label" }, tr(FEATURE_LABELS[f.feature])),
              e("span", { className: "st-feat-track" }, e("span", { className: "st-feat-bar", style: { width: f.bar + "%" } })),
              e("span", { className: "st-feat-pct" }, f.percent + "%"),
            ),
          ),
        )
      : null,
    e(
      "p",
      { className: "st-hint" },
      L(
        "Counted on this computer from what each provider reports. Prices are on each provider’s pricing page — with a relay, use the relay’s price.",
        "每次调用用了多少 token 都记在这台电脑上，数字来自服务商的回报。单价在各家官网的价格页能查到；用中转站的话，填中转站的价。",
      ),
    ),
    totals.guessed > 0
      ? e(
          "p",
          { className: "st-hint st-guessed" },
          L(
            `${totals.guessed} of these calls didn’t report their usage, so it was estimated from the length of the text.`,
            `其中 ${totals.guessed} 次服务商没报用量，是按字数估的。`,
          ),
        )
      : null,
  );
}
