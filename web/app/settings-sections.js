// The Settings drawer's plain parts and its quieter sections: what the AI
// remembers about the person (each note can be forgotten) and About (version,
// release notes, the update check).
import { e, Fragment, useState, useEffect, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { appVersion, openExternal } from "../foundation/services.js";
import { revealRef } from "../foundation/dialog.js";
import { hasShellBridge } from "../storage/store.js";
import { SETTINGS_EVENT } from "../storage/settings.js";
import { readMemory, changeMemory, forgetAllMemory, memoryNotChanged } from "../ai/memory-records.js";
import { checkForUpdate } from "./updates.js";
import { openWhatsNew } from "./whats-new.js";
import { newestFirst, forgetNote } from "./settings-rules.js";

export const fire = (name) => window.dispatchEvent(new Event(name));

export function Section({ title, className, children }) {
  return e("section", { className: "st-section" + (className ? " " + className : "") }, e("h3", { className: "st-heading" }, title), children);
}

export function Check({ checked, onChange, label, className, stop }) {
  return e(
    "label",
    { className: "pm-toggle st-check" + (className ? " " + className : ""), onClick: stop ? (ev) => ev.stopPropagation() : undefined },
    e("input", { type: "checkbox", checked, onChange: (ev) => onChange(ev.target.checked) }),
    e("span", null, label),
  );
}

// ---- the AI's memory ------------------------------------------------------------------------------

export function MemorySection() {
  const [notes, setNotes] = useState([]);
  // Why the memory could not be read (then it is neither listed nor changed), or why a change wrote nothing.
  const [unread, setUnread] = useState(null);
  const [notChanged, setNotChanged] = useState(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    readMemory().then(
      (list) => alive.current && setNotes(list),
      (err) => alive.current && setUnread(err && err.message ? err.message : String(err)),
    );
    return () => {
      alive.current = false;
    };
  }, []);

  // Write mode may have noted something since the list was read: each change
  // works on what is stored now, in the memory's own queue.
  const rewrite = async (change) => {
    let next;
    try {
      next = await change();
    } catch (err) {
      if (alive.current) setNotChanged(memoryNotChanged(err));
      return;
    }
    if (alive.current) {
      setNotes(next);
      setNotChanged(null);
    }
    fire(SETTINGS_EVENT);
  };

  if (unread) {
    return e(
      Section,
      { title: L("What the AI remembers about you", "AI 记住的关于你的事"), className: "st-memory" },
      e(
        "p",
        { className: "st-warn st-memory-unread", role: "alert" },
        L("The AI's memory could not be read, so it is not shown and nothing is written over it. ", "AI 的记忆读不出来，所以这里不列出，也不会被覆盖。") + unread,
      ),
    );
  }

  const shown = newestFirst(notes);
  return e(
    Section,
    { title: L("What the AI remembers about you", "AI 记住的关于你的事") + (notes.length ? ` (${notes.length})` : ""), className: "st-memory" },
    notChanged ? e("p", { className: "st-warn st-memory-unchanged", role: "alert" }, notChanged) : null,
    shown.length === 0
      ? e("p", { className: "st-hint" }, L("Nothing yet. Lasting habits it notices while you write show up here.", "还没有。它在你写作时发现的长期习惯会出现在这里。"))
      : e(
          Fragment,
          null,
          e(
            "ul",
            { className: "st-memory-list" },
            shown.map((n, i) =>
              e(
                "li",
                { key: n.id ?? `n${i}`, className: "st-memory-note" },
                e("span", { className: "st-memory-text" }, n.text),
                e(
                  "button",
                  {
                    type: "button",
                    className: "st-mini st-forget",
                    title: L("Forget this", "忘掉这条"),
                    "aria-label": L("Forget this", "忘掉这条"),
                    onClick: () => rewrite(() => changeMemory((stored) => forgetNote(stored, n), { wait: false })),
                  },
                  "✕",
                ),
              ),
            ),
          ),
          e("button", { type: "button", className: "pm-icon-btn st-forget-all", onClick: () => rewrite(forgetAllMemory) }, L("Forget everything", "全部忘掉")),
        ),
  );
}

// ---- About --------------------------------------------------------------------------------------------

export function AboutSection() {
  const [version, setVersion] = useState("");
  const [update, setUpdate] = useState(null); // null, "checking", "failed" or an UpdateInfo
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    appVersion().then((v) => alive.current && setVersion(v));
    return () => {
      alive.current = false;
    };
  }, []);

  const check = () => {
    setUpdate("checking");
    Promise.resolve()
      .then(() => checkForUpdate())
      .then(
        (info) => alive.current && setUpdate(info && typeof info === "object" ? info : "failed"),
        () => alive.current && setUpdate("failed"),
      );
  };

  let result = null;
  if (update === "failed") result = e("p", { className: "st-warn st-update", role: "status", ref: revealRef }, L("Couldn’t check — no connection?", "检查失败 —— 可能没联网。"));
  else if (update && update !== "checking" && update.newer)
    result = e(
      "p",
      { className: "st-update", role: "status", ref: revealRef },
      L(`Version ${update.latest} is out. `, `有新版本 ${update.latest}。`),
      e("button", { type: "button", className: "st-link st-download", onClick: () => openExternal(update.url) }, L("Download ↗", "去下载 ↗")),
    );
  else if (update && update !== "checking") result = e("p", { className: "st-update", role: "status", ref: revealRef }, L("You have the latest version.", "已经是最新版。"));

  return e(
    Section,
    { title: L("About", "关于"), className: "st-about" },
    e("p", { className: "st-version" }, "Penmoor " + version),
    e(
      "div",
      { className: "st-row" },
      e("button", { type: "button", className: "pm-icon-btn st-whats-new", onClick: openWhatsNew }, L("What’s new", "更新记录")),
      hasShellBridge
        ? e(
            "button",
            { type: "button", className: "pm-icon-btn st-check-update", disabled: update === "checking", onClick: check },
            update === "checking" ? L("Checking…", "正在检查…") : L("Check for updates", "检查更新"),
          )
        : null,
    ),
    result,
  );
}
