// The Settings drawer: the one place where the person sets Penmoor up, the same
// over every mode. It slides in at the right edge and saves every change as it
// is made (there is no Save button); each change announces itself with
// "pm-settings-changed" so the open mode re-reads what it needs. Its state is
// made afresh at every opening and dropped when it closes.
import { e, Fragment, useState, useEffect, useRef, useCallback } from "../foundation/react.js";
import { L, colorForCollaborator } from "../foundation/lang.js";
import { openExternal } from "../foundation/services.js";
import { useDialogFocus, revealRef } from "../foundation/dialog.js";
import { hasShellBridge } from "../storage/store.js";
import { readSetting, saveSetting, saveCollaboratorList, SETTING_NOT_SAVED_EVENT } from "../storage/settings.js";
import { KEY_NOT_SAVED_EVENT } from "../storage/credentials.js";
import { providerOf, loadCollaborators, collabName } from "../ai/providers.js";
import { moveUsage } from "../ai/usage.js";
import { BackupSection } from "../storage/backup-view.js";
import { UsageSection } from "./usage-view.js";
import { KeyImporter } from "./key-importer.js";
import { providerOptions, modelPicker, modelIdField } from "./model-fields.js";
import { importKeys, testCollaborator, PROVIDER_KEY_URLS, SEARCH_KEY_URL } from "./keys.js";
import { Section, Check, MemorySection, AboutSection } from "./settings-sections.js";
import {
  updateCollab,
  addCollab,
  removeCollab,
  moveCollab,
  shortProviderLabel,
  keyLinkText,
  namePlaceholder,
  startsOpen,
  canTest,
  whoAnswers,
  TEXT_LIMITS,
  shownName,
} from "./settings-rules.js";


// Keys are typed into fields that neither remember, suggest nor check them.
const SECRET_FIELD = { type: "password", autoComplete: "off", spellCheck: false, autoCapitalize: "off", autoCorrect: "off" };

// ---- a collaborator card ---------------------------------------------------------------------

function CardLine({ c, list, open, test, onToggle, onChange }) {
  const model = String(c.modelId ?? "").trim();
  let status = null;
  if (!c.apiKey) status = e("span", { className: "st-warn st-card-status" }, L("no key yet", "还没填 key"));
  else if (test && test !== "testing") status = e("span", { className: "st-card-status " + (test.ok ? "st-ok" : "st-bad") }, test.ok ? "✓" : "✗");
  return e(
    "div",
    { className: "st-card-line pm-tip", "data-tip": open ? L("Fold", "收起") : L("Open to change", "展开修改"), onClick: onToggle },
    e(
      "button",
      { type: "button", className: "st-card-toggle", "aria-expanded": open },
      e("span", { className: "st-chevron", "aria-hidden": "true" }, open ? "▾" : "▸"),
      e("span", { className: "st-card-name", style: { color: colorForCollaborator(c.id, list) } }, shownName(c)),
      e(
        "span",
        { className: "st-card-sub" },
        shortProviderLabel(c.providerId) + " · " + (model || L("no model yet", "还没选模型")),
      ),
    ),
    status,
    open ? null : e(Check, { checked: !!c.enabled, onChange: (on) => onChange({ enabled: on }), label: L("Active", "启用"), className: "st-card-active", stop: true }),
  );
}

function CollabCard({ c, index, list, open, test, onToggle, onChange, onMove, onRemove, onTest }) {
  const provider = providerOf(c);
  const several = list.length > 1;
  const keyUrl = PROVIDER_KEY_URLS[c.providerId];
  const testing = test === "testing";
  const smallBtn = (label, text, onClick, disabled, extra = "") =>
    e("button", { type: "button", className: "st-mini " + extra, title: label, "aria-label": label, disabled, onClick }, text);

  return e(
    "li",
    { className: "st-card" + (open ? " st-open" : ""), "data-id": c.id, style: { "--st-collab": colorForCollaborator(c.id, list) } },
    e(CardLine, { c, list, open, test, onToggle, onChange }),
    open
      ? e(
          "div",
          { className: "st-card-body" },
          e(
            "div",
            { className: "st-row" },
            e("input", {
              className: "pm-input st-name",
              value: c.name ?? "",
              maxLength: TEXT_LIMITS.name,
              placeholder: namePlaceholder(c),
              "aria-label": L("Name", "名字"),
              onChange: (ev) => onChange({ name: ev.target.value }),
            }),
            e(
              "span",
              { className: "st-card-tools" },
              e(Check, { checked: !!c.enabled, onChange: (on) => onChange({ enabled: on }), label: L("Active", "启用") }),
              several
                ? e(
                    Fragment,
                    null,
                    smallBtn(L("Move up", "上移"), "↑", () => onMove(-1), index === 0),
                    smallBtn(L("Move down", "下移"), "↓", () => onMove(1), index === list.length - 1),
                    smallBtn(L("Remove", "移除"), "✕", onRemove, false, "st-remove"),
                  )
                : null,
            ),
          ),
          e(
            "div",
            { className: "st-row" },
            e(
              "select",
              {
                className: "pm-input st-provider",
                value: provider ? c.providerId : "",
                "aria-label": L("Service", "服务商"),
                onChange: (ev) => onChange({ providerId: ev.target.value }),
              },
              provider ? null : e("option", { value: "" }, String(c.providerId ?? "")),
              providerOptions(),
            ),
            modelPicker(provider, c.modelId, "st-model", (modelId) => onChange({ modelId })),
          ),
          modelIdField(provider, c.modelId, "st-model-id", (typed) => onChange({ modelId: typed.trim() })),
          e("input", {
            ...SECRET_FIELD,
            className: "pm-input st-key",
            value: c.apiKey ?? "",
            placeholder: (provider && provider.keyPlaceholder) || "API key",
            "aria-label": L("API key", "API key"),
            onChange: (ev) => onChange({ apiKey: ev.target.value.trim() }),
          }),
          e(
            "div",
            { className: "st-row st-key-row" },
            keyUrl ? e("button", { type: "button", className: "st-link st-key-link", onClick: () => openExternal(keyUrl) }, keyLinkText(c.providerId)) : null,
            e(
              "button",
              { type: "button", className: "pm-icon-btn st-test", disabled: !canTest(c) || testing, onClick: onTest },
              testing ? L("Testing…", "正在试…") : L("Test it", "试一下"),
            ),
          ),
          test && test !== "testing"
            ? e(
                "div",
                { className: "st-test-result " + (test.ok ? "st-ok" : "st-bad"), role: "status", ref: revealRef },
                test.ok ? L("✓ Works", "✓ 能用") : "✗ " + (test.error || ""),
              )
            : null,
          e("textarea", {
            className: "pm-input st-persona",
            rows: 2,
            maxLength: TEXT_LIMITS.persona,
            value: c.persona ?? "",
            placeholder: L(
              "Personality (optional) — e.g. blunt and a little sarcastic, or warm and encouraging…",
              "性格（选填）—— 比如：直来直去、带点毒舌，或者温和、爱鼓励人…",
            ),
            "aria-label": L("Personality", "性格"),
            onChange: (ev) => onChange({ persona: ev.target.value }),
          }),
        )
      : null,
  );
}

// ---- who answers --------------------------------------------------------------------------------

function WhoAnswers({ list, quick, onQuick }) {
  const who = whoAnswers(list, quick);
  if (who.kind === "none") return null;
  if (who.kind === "one") {
    const name = shownName(who.only);
    return e("p", { className: "st-hint st-who-one" }, L(`Only ${name} is active, so it answers everything.`, `现在只启用了 ${name}，所有问题都由它回答。`));
  }
  const q = shownName(who.shown);
  const f = shownName(who.first);
  const points = [
    L(`Quick questions: only ${q} answers.`, `简单问题：只由 ${q} 回答。`),
    L(
      `Other questions: ${f} answers first; the others add theirs only if they see it differently. Change the order with ↑ ↓ on the cards.`,
      `其他问题：${f} 先答，其他人有不同看法才补充。顺序用卡片上的 ↑ ↓ 调。`,
    ),
    L("“@name”, or starting with a name: only that AI answers.", "用「@名字」或以名字开头：只有被点名的回答。"),
    L(
      "“Everyone”, or asking for their views (“what do you think”, “do you agree”): all of them answer.",
      "说「大家 / 你们」，或者问看法（「你们怎么看」「怎么评价」）：所有人都答。",
    ),
    L(
      "Things you didn’t ask for (notes on paragraphs, chiming in while you write): they take turns, one at a time.",
      "你没问的事（共读里给段落写注释、写作时插话）：轮流来，一次只一个。",
    ),
  ];
  return e(
    "div",
    { className: "st-who" },
    e("div", { className: "st-who-title" }, L("Who answers", "谁来回答")),
    e(
      "label",
      { className: "st-who-quick" },
      e("span", null, L("Quick questions (what a word means, a translation) go to", "简单问题（查词、翻译这类）交给")),
      e(
        "select",
        { className: "pm-input st-quick", value: who.shown.id, onChange: (ev) => onQuick(ev.target.value) },
        who.active.map((c) => e("option", { key: c.id, value: c.id }, shownName(c))),
      ),
    ),
    who.off
      ? e(
          "p",
          { className: "st-warn st-who-off" },
          L(`${shownName(who.off)} is switched off, so ${q} takes quick questions for now.`, `${shownName(who.off)} 已关闭，简单问题暂时由 ${q} 回答。`),
        )
      : null,
    e(
      "details",
      { className: "st-who-rules" },
      e("summary", null, L("How they share the work", "怎么分工")),
      e(
        "ol",
        null,
        points.map((p, i) => e("li", { key: i }, p)),
      ),
    ),
  );
}

// ---- the drawer ---------------------------------------------------------------------------------------

/** The Settings drawer, mounted by the root over whatever mode is showing. */
export function SettingsPanel({ lang, switchLang, onClose }) {
  const [list, setList] = useState(loadCollaborators);
  const listRef = useRef(list);
  const [username, setUsername] = useState(() => readSetting("username", ""));
  const [searchKey, setSearchKey] = useState(() => readSetting("tavilykey", ""));
  const [chimeIn, setChimeIn] = useState(() => readSetting("autonomy", "on") !== "off");
  const [quick, setQuick] = useState(() => readSetting("quick-answerer", ""));
  const [tests, setTests] = useState({});
  const testSeq = useRef({});
  const [importerOpen, setImporterOpen] = useState(false);
  const [importMessage, setImportMessage] = useState("");
  const [folds, setFolds] = useState({});
  const firstOpen = useRef(new Map());
  const [keyProblem, setKeyProblem] = useState(null);
  const [notSaved, setNotSaved] = useState(false);
  const panelRef = useRef(null);
  const alive = useRef(true);
  // The drawer holds the focus like a dialog; Escape closes it unless a
  // dialog opened over it (the release notes, a confirmation) is on top.
  useDialogFocus(panelRef, { onClose, initial: panelRef });

  useEffect(() => {
    alive.current = true;
    const onKeyNotSaved = (ev) => setKeyProblem((ev && ev.detail && ev.detail.message) || "");
    const onNotSaved = (ev) => setNotSaved(!(ev && ev.detail && ev.detail.saved));
    window.addEventListener(KEY_NOT_SAVED_EVENT, onKeyNotSaved);
    window.addEventListener(SETTING_NOT_SAVED_EVENT, onNotSaved);
    return () => {
      alive.current = false;
      window.removeEventListener(KEY_NOT_SAVED_EVENT, onKeyNotSaved);
      window.removeEventListener(SETTING_NOT_SAVED_EVENT, onNotSaved);
    };
  }, [onClose]);

  // Every change of the list is saved at once and announced.
  const changeCollabs = useCallback((change) => {
    const next = change(listRef.current);
    if (!next || next === listRef.current) return;
    listRef.current = next;
    setList(next);
    saveCollaboratorList(next);
  }, []);

  const forgetTest = (id) => {
    testSeq.current[id] = (testSeq.current[id] || 0) + 1;
    setTests((t) => {
      if (!(id in t)) return t;
      const { [id]: _gone, ...rest } = t;
      return rest;
    });
  };

  const changeOne = (id, patch) => {
    forgetTest(id);
    changeCollabs((l) => updateCollab(l, id, patch));
  };

  const runTest = (id) => {
    const c = listRef.current.find((x) => x.id === id);
    if (!c) return;
    const seq = (testSeq.current[id] || 0) + 1;
    testSeq.current[id] = seq;
    setTests((t) => ({ ...t, [id]: "testing" }));
    Promise.resolve()
      .then(() => testCollaborator(c))
      .catch((err) => ({ ok: false, error: err && err.message ? err.message : String(err) }))
      .then((res) => {
        // A result for a card changed since the test began is about something no longer there.
        if (!alive.current || testSeq.current[id] !== seq) return;
        setTests((t) => ({ ...t, [id]: res && typeof res === "object" ? res : { ok: false, error: "" } }));
      });
  };

  const isOpen = (c) => {
    if (Object.prototype.hasOwnProperty.call(folds, c.id)) return folds[c.id];
    if (!firstOpen.current.has(c.id)) firstOpen.current.set(c.id, startsOpen(c));
    return firstOpen.current.get(c.id);
  };
  const toggle = (c) => setFolds((f) => ({ ...f, [c.id]: !isOpen(c) }));

  const applyImport = (items) => {
    const done = importKeys(listRef.current, items, searchKey);
    if (done.saved > 0) changeCollabs(() => done.collaborators);
    // what the keys' tests cost is booked under the AIs they became
    for (const m of done.usageMoves) moveUsage(m.from, m.to, m.collab);
    if (done.searchKey !== null) {
      const key = done.searchKey.trim();
      setSearchKey(key);
      saveSetting("tavilykey", key);
    }
    setImportMessage(done.message);
    setImporterOpen(false);
  };

  return e(
    Fragment,
    null,
    e("div", { className: "pm-settings-overlay st-overlay", onClick: onClose, "aria-hidden": "true" }),
    e(
      "aside",
      { className: "pm-settings-panel st-panel", role: "dialog", "aria-modal": "true", "aria-label": L("Settings", "设置"), tabIndex: -1, ref: panelRef, "data-lang": lang },
      e(
        "header",
        { className: "st-header" },
        e("h2", { className: "st-title" }, L("Settings", "设置")),
        e("button", { type: "button", className: "pm-close-btn st-close", title: L("Close", "关闭"), "aria-label": L("Close", "关闭"), onClick: onClose }, "✕"),
      ),
      // A change that local storage refused (full) is said at once, above
      // everything; what was typed stays in the fields, so nothing is lost.
      notSaved
        ? e(
            "p",
            { className: "st-warn st-not-saved", role: "alert" },
            L(
              "Your last change couldn’t be saved: Penmoor’s storage on this computer is full. What you typed is still here — shorten it, or delete something you no longer need, and it will be saved.",
              "刚才的修改没能保存：Penmoor 在这台电脑上的存储空间满了。你填的内容还在这里 —— 改短一些，或者删掉用不着的东西，就能存上。",
            ),
          )
        : null,
      e(
        "div",
        { className: "st-body" },
        e(
          Section,
          { title: L("Language · 界面语言", "界面语言 · Language"), className: "st-lang" },
          e(
            "div",
            { className: "st-row" },
            e("button", { type: "button", className: "pm-icon-btn st-lang-btn" + (lang === "zh" ? " active" : ""), "aria-pressed": lang === "zh", onClick: () => switchLang("zh") }, "中文"),
            e("button", { type: "button", className: "pm-icon-btn st-lang-btn" + (lang === "en" ? " active" : ""), "aria-pressed": lang === "en", onClick: () => switchLang("en") }, "English"),
          ),
        ),
        e(
          Section,
          { title: "AI", className: "st-ai" },
          e(
            "p",
            { className: "st-hint" },
            L(
              "Each AI needs an API key from its provider. Keys stay on this computer; requests go straight to the provider.",
              "每个 AI 都要一个从服务商那里申请的 key。key 只存在这台电脑上，App 直接把请求发给服务商。",
            ),
          ),
          keyProblem !== null
            ? e(
                "p",
                { className: "st-warn st-key-problem", role: "alert" },
                L(
                  `A key could not be stored safely${keyProblem ? ` (${keyProblem})` : ""}. It works until you close Penmoor; after that, enter it again here.`,
                  `有个 key 没能安全保存${keyProblem ? `（${keyProblem}）` : ""}。关掉 Penmoor 之前它都能用，之后请在这里重新填写。`,
                ),
              )
            : null,
          e(
            "button",
            {
              type: "button",
              className: "pm-icon-btn st-import-toggle" + (importerOpen ? " open" : ""),
              "aria-expanded": importerOpen,
              onClick: () => {
                setImportMessage("");
                setImporterOpen((o) => !o);
              },
            },
            importerOpen ? L("Close", "收起") : L("Paste all my keys at once", "一次粘贴所有 key"),
          ),
          importMessage ? e("p", { className: "st-import-message", role: "status", ref: revealRef }, importMessage) : null,
          importerOpen ? e(KeyImporter, { collaborators: list, searchKey, onImport: applyImport }) : null,
          e(
            "ul",
            { className: "st-cards" },
            list.map((c, i) =>
              e(CollabCard, {
                key: c.id,
                c,
                index: i,
                list,
                open: isOpen(c),
                test: tests[c.id],
                onToggle: () => toggle(c),
                onChange: (patch) => changeOne(c.id, patch),
                onMove: (by) => changeCollabs((l) => moveCollab(l, c.id, by) || l),
                onRemove: () => {
                  forgetTest(c.id);
                  changeCollabs((l) => removeCollab(l, c.id));
                },
                onTest: () => runTest(c.id),
              }),
            ),
          ),
          e("button", { type: "button", className: "pm-icon-btn st-add", onClick: () => changeCollabs(addCollab) }, L("+ Add another AI", "+ 再加一个 AI")),
          e(WhoAnswers, {
            list,
            quick,
            onQuick: (id) => {
              setQuick(id);
              saveSetting("quick-answerer", id);
            },
          }),
        ),
        e(UsageSection, { collaborators: list }),
        e(
          Section,
          { title: L("You", "你"), className: "st-you" },
          e(
            "label",
            { className: "st-field" },
            e("span", { className: "st-label" }, L("Your name", "你的名字")),
            e("input", {
              className: "pm-input st-username",
              value: username,
              maxLength: TEXT_LIMITS.username,
              placeholder: L("You", "我"),
              onChange: (ev) => {
                setUsername(ev.target.value);
                saveSetting("username", ev.target.value);
              },
            }),
          ),
        ),
        e(
          Section,
          { title: L("While you write", "写作时"), className: "st-write" },
          e(Check, {
            checked: chimeIn,
            onChange: (on) => {
              setChimeIn(on);
              saveSetting("autonomy", on ? "on" : "off");
            },
            label: L("The AI may chime in when you pause", "你停笔时，AI 可以主动提意见或改一处"),
            className: "st-autonomy",
          }),
          e("p", { className: "st-hint" }, L("Turn off if you’d rather it only answered when asked.", "只想让它在你开口时才回应，就关掉。")),
        ),
        e(
          Section,
          { title: L("Web search (optional)", "联网搜索（选填）"), className: "st-search" },
          e("input", {
            ...SECRET_FIELD,
            className: "pm-input st-search-key",
            value: searchKey,
            placeholder: L("Tavily API key (tvly-…)", "Tavily 的 API key（tvly-…）"),
            "aria-label": L("Tavily API key", "Tavily 的 API key"),
            onChange: (ev) => {
              const key = ev.target.value.trim();
              setSearchKey(key);
              saveSetting("tavilykey", key);
            },
          }),
          e(
            "p",
            { className: "st-hint" },
            L("Lets the AI look things up when a fact needs checking.", "让 AI 在需要核实事实的时候自己上网查。"),
            " ",
            e("button", { type: "button", className: "st-link st-search-link", onClick: () => openExternal(SEARCH_KEY_URL) }, L("Get a key ↗", "申请 key ↗")),
          ),
        ),
        e(MemorySection),
        hasShellBridge ? e(BackupSection) : null,
        e(AboutSection),
      ),
    ),
  );
}
