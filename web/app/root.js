// The root view: the mode bar, exactly one mode screen under it, and what
// opens over the mode (Settings, the knowledge base, the first-run guide, the
// release notes). It owns which mode shows and how the view moves between
// modes, the language and day/night switches, and the update notice.
import { e, useState, useEffect, useLayoutEffect, useRef, useCallback } from "../foundation/react.js";
import { L, LANG, LANG_KEY, setLang, applyLangAttribute } from "../foundation/lang.js";
import { LangContext } from "../foundation/lang-view.js";
import { currentTheme, setThemeOverride, themeListeners, withViewTransition, viewTransitionsAvailable } from "../foundation/theme.js";
import { PenIcon, BookIcon, BulbIcon, ArchiveIcon, SettingsIcon } from "../foundation/icons.js";
import { OPEN_KB_EVENT, setPendingReadJump, announceReadJump } from "../foundation/navigation.js";
import { appVersion, openExternal, tellShellLook } from "../foundation/services.js";
import { cycleTabInPage } from "../foundation/dialog.js";
import { localStore, sessionStore, hasShellBridge } from "../storage/store.js";
import { readSetting, saveSetting, OPEN_SETTINGS_EVENT } from "../storage/settings.js";
import { KEY_NOT_SAVED_EVENT, keyStoreProblem } from "../storage/credentials.js";
import { SAVE_TROUBLE_EVENT, saveTroubleTold } from "../storage/save-trouble.js";
import { loadCollaborators } from "../ai/providers.js";
import { StoreReadNotice, KeptRecordsNotice } from "./store-notice.js";
import {
  MODES,
  MODE_KEY,
  WELCOME_SEEN_KEY,
  SEEN_VERSION_KEY,
  startMode,
  modeDirection,
  kbRequest,
  revealRadius,
  releaseNotesPlan,
  findStage,
} from "./root-rules.js";
import {
  WriteModeApp,
  ReadModeApp,
  ThinkModeApp,
  SettingsPanel,
  KnowledgePanel,
  WelcomeGuide,
  WhatsNewDialog,
  WHATS_NEW,
  WHATS_NEW_EVENT,
  isNewerVersion,
  checkForUpdate,
} from "./mounts.js";

const SCREENS = { write: WriteModeApp, read: ReadModeApp, think: ThinkModeApp };

const MODE_BUTTONS = [
  { mode: "write", icon: PenIcon, label: () => L("Write", "写作") },
  { mode: "read", icon: BookIcon, label: () => L("Read together", "共读") },
  { mode: "think", icon: BulbIcon, label: () => L("Think it through", "想一想") },
];

const ENTERING_MS = 450;
const PILL_SETTLE_MS = 60;

// The mounted root's actions, for the exported functions below.
let mounted = null;
let enteringTimer = 0;
let lastKbN = 0;

/** Shows another mode (nothing happens when it is the mode showing). */
export function switchMode(next) {
  if (mounted) mounted.switchMode(next);
}

/** Switches the interface language and redraws the whole page in it. */
export function switchLang(next) {
  if (mounted) mounted.switchLang(next);
  else applyLanguage(next);
}

/** Opens a reading from the knowledge base in Read mode, at a paragraph (0 when none is given). */
export function openReadingFromKb(sessionId, para) {
  if (mounted) mounted.openReadingFromKb(sessionId, para);
}

function applyLanguage(next) {
  const lang = setLang(next);
  applyLangAttribute();
  try {
    localStore()?.setItem(LANG_KEY, lang);
  } catch {
    // the language holds for this run; the start rule decides again next time
  }
  return lang;
}

function rememberMode(mode) {
  try {
    localStore()?.setItem(MODE_KEY, mode);
  } catch {
    // Write mode at the next start
  }
}

const anyKey = () => loadCollaborators().some((c) => c && typeof c.apiKey === "string" && c.apiKey !== "");

function welcomeDue() {
  let seen = null;
  try {
    seen = sessionStore()?.getItem(WELCOME_SEEN_KEY);
  } catch {
    seen = null;
  }
  return !seen && !anyKey();
}

function docRoot() {
  return typeof document !== "undefined" ? document.documentElement : null;
}

function ModeBar({ mode, theme, kbOpen, pill, barRef, onMode, onKb, onTheme, onSettings }) {
  const night = theme === "dark";
  const themeText = night
    ? L(
        "Night — switch to day. (By default this follows your computer; a switch lasts until you quit.)",
        "夜间 —— 拨一下换成白天。（默认跟着电脑走；手动拨的只管这一次，下次打开又跟着电脑）",
      )
    : L(
        "Day — switch to night. (By default this follows your computer; a switch lasts until you quit.)",
        "白天 —— 拨一下换成夜间。（默认跟着电脑走；手动拨的只管这一次，下次打开又跟着电脑）",
      );
  const style = pill ? { "--pill-x": `${pill.x}px`, "--pill-w": `${pill.w}px` } : undefined;
  return e(
    "nav",
    { className: "mode-switch" + (pill ? " has-pill" : ""), ref: barRef, style, "aria-label": L("Modes", "模式") },
    e("span", { className: "mode-pill", "aria-hidden": "true" }),
    MODE_BUTTONS.map((b) =>
      e(
        "button",
        {
          key: b.mode,
          type: "button",
          className: "mode-switch-btn" + (mode === b.mode ? " active" : ""),
          "data-mode": b.mode,
          "aria-pressed": mode === b.mode,
          onClick: () => onMode(b.mode),
        },
        e(b.icon, { size: 15 }),
        // The bold copy in data-text keeps the label as wide as when it is active.
        e("span", { className: "mode-switch-label", "data-text": b.label() }, b.label()),
      ),
    ),
    e(
      "button",
      {
        type: "button",
        className: "kb-btn" + (kbOpen ? " on" : ""),
        title: L("Everything you keep for reference — the AI in every mode can look things up in it", "你所有的材料 —— 三个模式里的 AI 都能查"),
        "aria-pressed": kbOpen,
        onClick: onKb,
      },
      e(ArchiveIcon, { size: 15 }),
      e("span", { className: "mode-switch-label" }, L("Knowledge base", "知识库")),
    ),
    e(
      "button",
      {
        type: "button",
        className: "theme-toggle pm-tip" + (night ? " dark" : ""),
        role: "switch",
        "aria-checked": night,
        "aria-label": themeText,
        "data-tip": themeText,
        onClick: onTheme,
      },
      e("span", { className: "theme-toggle-knob", "aria-hidden": "true" }, night ? "☾" : "☀"),
    ),
    e(
      "button",
      { type: "button", className: "settings-btn pm-tip", "data-tip": L("Settings", "设置"), "aria-label": L("Settings", "设置"), onClick: onSettings },
      e(SettingsIcon, { size: 15 }),
    ),
  );
}

function NoticeStrip({ update, keyProblem, saveTrouble, onDownload, onDismissUpdate, onDismissKey, onDismissSave }) {
  if (update) {
    return e(
      "div",
      { className: "update-bar", role: "status" },
      e(
        "span",
        { className: "update-bar-text" },
        L(`A new version of Penmoor (${update.latest}) is out.`, `Penmoor 有新版本了（${update.latest}）。`),
      ),
      e("button", { type: "button", className: "update-bar-download", onClick: onDownload }, L("Download", "下载")),
      e(
        "button",
        { type: "button", className: "update-bar-close", "aria-label": L("Not now", "先不用"), title: L("Not now", "先不用"), onClick: onDismissUpdate },
        "✕",
      ),
    );
  }
  if (keyProblem) {
    const why = keyProblem.message || "";
    const en = why && !/[.。!！?？]$/.test(why) ? why + "." : why;
    const zh = why && !/[.。!！?？]$/.test(why) ? why + "。" : why;
    return e(
      "div",
      { className: "update-bar update-bar-warn", role: "alert" },
      e(
        "span",
        { className: "update-bar-text" },
        keyProblem.kept
          ? L(
              `Access keys could not be stored safely: ${en} They stay as they were for now; Penmoor tries again at the next start.`,
              `API key 没能安全保存：${zh}暂时保持原样，下次打开 Penmoor 时再试。`,
            )
          : L(
              `An access key could not be stored safely: ${en} It works until you close Penmoor; after that, enter it again in Settings.`,
              `API key 没能安全保存：${zh}关掉 Penmoor 之前它都能用，之后请在设置里重新填写。`,
            ),
      ),
      e(
        "button",
        { type: "button", className: "update-bar-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onDismissKey },
        "✕",
      ),
    );
  }
  if (saveTrouble) {
    const why = saveTrouble.reason || "";
    const sep = why && !/[.。!！?？]$/.test(why);
    return e(
      "div",
      { className: "update-bar update-bar-warn", role: "alert" },
      e(
        "span",
        { className: "update-bar-text" },
        L(
          `A setting could not be saved: ${why}${sep ? "." : ""} Penmoor keeps it and tries again by itself.`,
          `有一项设置没能保存：${why}${sep ? "。" : ""}Penmoor 会留着它，自己再试。`,
        ),
      ),
      e(
        "button",
        { type: "button", className: "update-bar-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onDismissSave },
        "✕",
      ),
    );
  }
  return null;
}

/** The root view, drawn once into "app-root" and kept for the page's life. */
export function RootApp() {
  const [mode, setMode] = useState(() => startMode(localStore()));
  const [lang, setLangCopy] = useState(LANG);
  const [theme, setTheme] = useState(currentTheme);
  // The desktop program's menu and native dialogs follow the page's look and language.
  useEffect(() => tellShellLook(theme, lang), [theme, lang]);
  useEffect(() => cycleTabInPage(), []);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [kb, setKb] = useState(null);
  const [welcome, setWelcome] = useState(welcomeDue);
  const [notes, setNotes] = useState(null);
  const [update, setUpdate] = useState(null);
  const [keyProblem, setKeyProblem] = useState(keyStoreProblem);
  const [saveTrouble, setSaveTrouble] = useState(saveTroubleTold);
  const [pill, setPill] = useState(null);

  const rootRef = useRef(null);
  const barRef = useRef(null);
  const modeRef = useRef(mode);
  modeRef.current = mode;
  const themeRef = useRef(theme);
  themeRef.current = theme;

  const changeMode = useCallback((next) => {
    if (!MODES.includes(next) || next === modeRef.current) return;
    const html = docRoot();
    if (html) html.style.setProperty("--vt-dir", modeDirection(modeRef.current, next));
    const show = () => {
      modeRef.current = next;
      setMode(next);
    };
    const oldStage = findStage(rootRef.current);
    if (viewTransitionsAvailable() && oldStage) {
      let newStage = null;
      oldStage.style.viewTransitionName = "stage";
      withViewTransition(
        "vt-mode",
        show,
        () => {
          oldStage.style.viewTransitionName = "";
          newStage = findStage(rootRef.current);
          if (newStage) newStage.style.viewTransitionName = "stage";
        },
        () => {
          oldStage.style.viewTransitionName = "";
          if (newStage) newStage.style.viewTransitionName = "";
        },
      );
    } else {
      if (html) {
        html.classList.remove("mode-entering");
        void html.offsetWidth; // a fresh start for the fade when a switch follows a switch
        html.classList.add("mode-entering");
        clearTimeout(enteringTimer);
        enteringTimer = setTimeout(() => html.classList.remove("mode-entering"), ENTERING_MS);
      }
      show();
    }
    rememberMode(next);
  }, []);

  const changeLang = useCallback((next) => {
    setLangCopy(applyLanguage(next));
  }, []);

  const openReading = useCallback(
    (sessionId, para) => {
      setKb(null);
      setPendingReadJump({ sessionId, para: para ?? 0 });
      if (modeRef.current !== "read") changeMode("read");
      else announceReadJump();
    },
    [changeMode],
  );

  const flipTheme = useCallback((ev) => {
    const next = themeRef.current === "dark" ? "light" : "dark";
    const html = docRoot();
    if (!viewTransitionsAvailable() || !html) {
      setThemeOverride(next);
      return;
    }
    const box = ev.currentTarget.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    html.style.setProperty("--vt-x", `${x}px`);
    html.style.setProperty("--vt-y", `${y}px`);
    html.style.setProperty("--vt-r", `${revealRadius(x, y, window.innerWidth, window.innerHeight)}px`);
    withViewTransition("vt-theme", () => setThemeOverride(next, true));
  }, []);

  // The highlight behind the active mode button: measured after every change of
  // mode or language, again a moment later (fonts and icons settle), and on resize.
  const placePill = useCallback(() => {
    const btn = barRef.current && barRef.current.querySelector(".mode-switch-btn.active");
    if (!btn) return;
    const next = { x: btn.offsetLeft, w: btn.offsetWidth };
    setPill((p) => (p && p.x === next.x && p.w === next.w ? p : next));
  }, []);
  useLayoutEffect(() => {
    placePill();
    const t = setTimeout(placePill, PILL_SETTLE_MS);
    return () => clearTimeout(t);
  }, [mode, lang, placePill]);

  useEffect(() => {
    const win = window;
    win.addEventListener("resize", placePill);

    const onOpenSettings = () => setSettingsOpen(true);
    win.addEventListener(OPEN_SETTINGS_EVENT, onOpenSettings);

    const onOpenKb = (ev) => {
      const req = kbRequest(ev.detail, lastKbN);
      lastKbN = req.n;
      setKb(req);
    };
    win.addEventListener(OPEN_KB_EVENT, onOpenKb);

    let alive = true;
    (async () => {
      const version = await appVersion();
      let seen = null;
      try {
        seen = localStore()?.getItem(SEEN_VERSION_KEY) ?? null;
      } catch {
        seen = null;
      }
      const plan = releaseNotesPlan({ version, seen, anyKey: anyKey(), isNewerVersion, notes: WHATS_NEW });
      if (plan.record) {
        try {
          localStore()?.setItem(SEEN_VERSION_KEY, version);
        } catch {
          // asked again at the next start
        }
      }
      if (plan.show && alive) setNotes({ version, all: false });
    })().catch(() => {});
    const onWhatsNew = () => setNotes((n) => ({ version: n ? n.version : null, all: true }));
    win.addEventListener(WHATS_NEW_EVENT, onWhatsNew);

    if (hasShellBridge) {
      Promise.resolve()
        .then(() => checkForUpdate())
        .then((info) => {
          if (alive && info && info.newer && info.latest && readSetting("update-dismissed", "") !== info.latest) setUpdate(info);
        })
        .catch(() => {});
    }

    themeListeners.add(setTheme);
    setTheme(currentTheme());

    const onKeyNotSaved = (ev) => setKeyProblem(ev.detail || { message: "", kept: false });
    win.addEventListener(KEY_NOT_SAVED_EVENT, onKeyNotSaved);
    const onSaveTrouble = (ev) => setSaveTrouble(ev.detail || { reason: "" });
    win.addEventListener(SAVE_TROUBLE_EVENT, onSaveTrouble);

    mounted = { switchMode: changeMode, switchLang: changeLang, openReadingFromKb: openReading };
    return () => {
      alive = false;
      mounted = null;
      win.removeEventListener("resize", placePill);
      win.removeEventListener(OPEN_SETTINGS_EVENT, onOpenSettings);
      win.removeEventListener(OPEN_KB_EVENT, onOpenKb);
      win.removeEventListener(WHATS_NEW_EVENT, onWhatsNew);
      win.removeEventListener(KEY_NOT_SAVED_EVENT, onKeyNotSaved);
      win.removeEventListener(SAVE_TROUBLE_EVENT, onSaveTrouble);
      themeListeners.delete(setTheme);
    };
  }, [changeMode, changeLang, openReading, placePill]);

  const closeWelcome = () => {
    try {
      sessionStore()?.setItem(WELCOME_SEEN_KEY, "1");
    } catch {
      // shown again at the next start while no AI has a key
    }
    setWelcome(false);
  };

  const toggleKb = () => {
    if (kb) {
      setKb(null);
      return;
    }
    const req = kbRequest("all", lastKbN);
    lastKbN = req.n;
    setKb(req);
  };

  // Every view below reads the language from here too, so a switch redraws
  // the memoised ones (chat messages, paragraphs, sections, rows) as well.
  return e(
    LangContext.Provider,
    { value: lang },
    e(
      "div",
      { className: "root-app" + (mode !== "write" ? " viewport-locked" : ""), ref: rootRef, "data-lang": lang },
      e(ModeBar, {
        mode,
        theme,
        kbOpen: !!kb,
        pill,
        barRef,
        onMode: changeMode,
        onKb: toggleKb,
        onTheme: flipTheme,
        onSettings: () => setSettingsOpen(true),
      }),
      e(NoticeStrip, {
        update,
        keyProblem,
        saveTrouble,
        onDownload: () => openExternal(update.url),
        onDismissUpdate: () => {
          saveSetting("update-dismissed", update.latest);
          setUpdate(null);
        },
        onDismissKey: () => setKeyProblem(null),
        onDismissSave: () => setSaveTrouble(null),
      }),
      e(StoreReadNotice),
      e(KeptRecordsNotice),
      e(SCREENS[mode], { key: mode, lang }),
      settingsOpen ? e(SettingsPanel, { lang, switchLang: changeLang, onClose: () => setSettingsOpen(false) }) : null,
      kb
        ? e(KnowledgePanel, {
            key: kb.n,
            lang,
            tab: kb.tab,
            open: kb.open,
            openWords: kb.words,
            onClose: () => setKb(null),
            onOpenReading: openReading,
          })
        : null,
      welcome ? e(WelcomeGuide, { lang, onClose: closeWelcome }) : null,
      notes
        ? e(WhatsNewDialog, {
            lang,
            version: notes.version,
            all: notes.all,
            onShowAll: () => setNotes((n) => ({ version: n ? n.version : null, all: true })),
            onClose: () => setNotes(null),
          })
        : null,
    ),
  );
}
