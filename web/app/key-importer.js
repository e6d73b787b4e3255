// The paste-all-keys importer in the Settings drawer: one text area for
// whatever file of keys the person has, a row per key found (whose it is, the
// model, a test), and the save of the ticked ones.
//
//   e(KeyImporter, { collaborators, searchKey, onImport })
//
// `onImport(items)` receives the ticked rows as KeyImportItems
// ({ key, providerId, modelId, modelChosen, ok }); the drawer applies them with
// `importKeys` (keys.js), saves, closes the importer and shows the message.
// The pasted text lives only in this component's memory: it is never written
// anywhere, and it is cleared once the keys are handed over.
import { e, useState, useRef, useEffect, useMemo } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { providerOf } from "../ai/providers.js";
import { providerOptions, modelPicker, modelIdField } from "./model-fields.js";
import { SEARCH_PROVIDER, parseKeyDump, importerRows, importItems, importTestId, testKeys } from "./keys.js";


const placeholder = () =>
  [
    L("One per line, with the name in front:", "一行一个，前面写上是哪家："),
    L("Claude: sk-ant-…", "DeepSeek: sk-…"),
    L("Gemini: AIza…", "Claude: sk-ant-…"),
    L("Or paste a whole .env file.", "也可以直接把 .env 文件整段贴进来。"),
  ].join("\n");

/** The provider picker's choices: both regions, the interface language's first, each under its heading. */
function ProviderPicker({ value, onChange }) {
  return e(
    "select",
    { className: "pm-input ki-provider", value, onChange: (ev) => onChange(ev.target.value), "aria-label": L("Which AI is this?", "这是哪家的？") },
    e("option", { value: "" }, L("Which AI is this?", "这是哪家的？")),
    providerOptions(),
    e("option", { value: SEARCH_PROVIDER }, L("Tavily (web search)", "Tavily（联网搜索）")),
  );
}

function ModelChoice({ providerId, modelId, onChange }) {
  const provider = providerOf(providerId);
  if (!provider) return null;
  return e("div", { className: "ki-model-row" }, modelPicker(provider, modelId, "ki-model", onChange), modelIdField(provider, modelId, "ki-model-id", onChange));
}

function KeyRow({ row, onProvider, onModel, onTick }) {
  const status = row.status;
  return e(
    "div",
    { className: "ki-row" + (row.ticked ? "" : " ki-off"), "data-provider": row.providerId },
    e(
      "div",
      { className: "ki-row-line" },
      e("input", {
        type: "checkbox",
        className: "ki-tick",
        checked: row.ticked,
        disabled: !row.tickable,
        "aria-label": L("Save this key", "存这个 key"),
        onChange: (ev) => onTick(ev.target.checked),
      }),
      e(ProviderPicker, { value: row.providerId, onChange: onProvider }),
      e("code", { className: "ki-key" }, row.mask),
    ),
    row.providerId && row.providerId !== SEARCH_PROVIDER ? e(ModelChoice, { providerId: row.providerId, modelId: row.modelId, onChange: onModel }) : null,
    status ? e("div", { className: `ki-status ki-${status.kind}`, role: status.kind === "failed" ? "alert" : undefined }, status.text) : null,
  );
}

/** The importer. */
export function KeyImporter({ collaborators, searchKey = "", onImport }) {
  const [text, setText] = useState("");
  const [choices, setChoices] = useState({});
  const [tests, setTests] = useState({});
  const [testing, setTesting] = useState(false);
  // Each key's test generation: a change to the key's row starts a new one, and
  // a result that comes back for an older generation is dropped.
  const generations = useRef(new Map());
  // Each key's id in the usage book, for all its tests: saving the key moves
  // what they cost to the collaborator it becomes.
  const usageIds = useRef(new Map());
  const usageIdOf = (key) => {
    if (!usageIds.current.has(key)) usageIds.current.set(key, importTestId());
    return usageIds.current.get(key);
  };
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const found = useMemo(() => parseKeyDump(text), [text]);
  const rows = importerRows({ found, choices, tests, collaborators, searchKey });

  const bump = (key) => {
    const next = (generations.current.get(key) || 0) + 1;
    generations.current.set(key, next);
    return next;
  };
  const resetTest = (key) => {
    bump(key);
    setTests((t) => {
      if (!(key in t)) return t;
      const { [key]: _gone, ...rest } = t;
      return rest;
    });
  };
  const choose = (key, change) => setChoices((c) => ({ ...c, [key]: change({ ...(c[key] || {}) }) }));

  const changeText = (next) => {
    // A key that left the text takes its test with it, also one still running.
    const still = new Set(parseKeyDump(next).map((f) => f.key));
    for (const key of Object.keys(tests)) if (!still.has(key)) resetTest(key);
    setText(next);
  };

  const testTicked = async () => {
    const jobs = rows.filter((r) => r.ticked && r.testable).map((r) => ({ key: r.key, providerId: r.providerId, modelId: r.modelId, usageId: usageIdOf(r.key), gen: bump(r.key) }));
    if (jobs.length === 0) return;
    setTests((t) => {
      const next = { ...t };
      for (const job of jobs) next[job.key] = "testing";
      return next;
    });
    setTesting(true);
    const current = (job) => alive.current && generations.current.get(job.key) === job.gen;
    await testKeys(jobs, {
      current,
      onResult: (job, result) => {
        setTests((t) => ({ ...t, [job.key]: result }));
        // a key whose test failed is unticked until the person ticks it again
        if (!result.ok) choose(job.key, ({ ticked: _was, ...rest }) => rest);
      },
    });
    if (alive.current) setTesting(false);
  };

  const save = () => {
    const items = importItems(rows).map((it) => (usageIds.current.has(it.key) ? { ...it, usageId: usageIds.current.get(it.key) } : it));
    if (items.length === 0) return;
    usageIds.current.clear();
    for (const key of generations.current.keys()) bump(key);
    setText("");
    setChoices({});
    setTests({});
    onImport(items);
  };

  const testCount = rows.filter((r) => r.ticked && r.testable).length;
  const tickedCount = rows.filter((r) => r.ticked).length;

  return e(
    "div",
    { className: "ki-importer" },
    e("textarea", {
      className: "pm-input ki-text",
      rows: 5,
      value: text,
      placeholder: placeholder(),
      spellCheck: false,
      autoComplete: "off",
      autoCorrect: "off",
      autoCapitalize: "off",
      autoFocus: true,
      "data-gramm": "false",
      "aria-label": L("Paste your keys here", "把 key 贴在这里"),
      onChange: (ev) => changeText(ev.target.value),
    }),
    e("p", { className: "ki-hint" }, L("Keys stay on this computer, and what you paste here is wiped once they’re saved.", "key 只存在这台电脑上，贴在这里的原文存好之后就会清掉。")),
    rows.length === 0
      ? e("p", { className: "ki-none" }, L("Nothing recognised yet.", "还没认出任何 key。"))
      : e(
          "div",
          { className: "ki-rows" },
          rows.map((row) =>
            e(KeyRow, {
              key: row.key,
              row,
              onTick: (ticked) => choose(row.key, (c) => ({ ...c, ticked })),
              onProvider: (providerId) => {
                choose(row.key, ({ modelId: _model, ...c }) => ({ ...c, providerId }));
                resetTest(row.key);
              },
              onModel: (modelId) => {
                choose(row.key, (c) => ({ ...c, modelId }));
                resetTest(row.key);
              },
            }),
          ),
        ),
    rows.length === 0
      ? null
      : e(
          "div",
          { className: "ki-actions" },
          e(
            "button",
            { type: "button", className: "pm-icon-btn ki-test", disabled: testing || testCount === 0, onClick: testTicked },
            testing ? L("Testing…", "正在试…") : L(`Test the ticked ones (${testCount})`, `把打勾的都试一下（${testCount}）`),
          ),
          e(
            "button",
            { type: "button", className: "pm-icon-btn ki-save", disabled: testing || tickedCount === 0, onClick: save },
            L(`Save ${tickedCount} ticked`, `存好打勾的 ${tickedCount} 个`),
          ),
        ),
    rows.length === 0
      ? null
      : e(
          "p",
          { className: "ki-hint ki-after" },
          L(
            "Saved ones stay switched off, so they don’t all join in — and spend — at once. Switch on the ones you want below.",
            "存好的默认都先关着，免得所有 AI 同时发言、同时花钱。想让谁一起发言，下面把它的「启用」打开。",
          ),
        ),
  );
}
