// The Backups section of the Settings drawer (inside the desktop shell only):
// where backups go, when the last was made, "Back up now", and the list of
// backups to restore from, each behind a confirmation.
import { e, useState, useEffect, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { readSetting } from "./settings.js";
import { shellBridge } from "./store.js";
import {
  BACKUP_DONE_EVENT,
  BACKUP_KEEP,
  BEFORE_RESTORE_TAG,
  backupFolder,
  backupPlace,
  backupWhere,
  listBackups,
  localDay,
  restoreBackup,
  writeBackup,
} from "./backup.js";
import { revealRef } from "../foundation/dialog.js";

const two = (n) => String(n).padStart(2, "0");

/** "Last backup: …" — "today" or the local date, then the local time as HH:MM. */
export function lastBackupText(iso, today = new Date()) {
  const d = typeof iso === "string" && iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) {
    return L("No backup yet — the first is made a minute after the app opens.", "还没有备份 —— App 打开一分钟内会做第一份。");
  }
  const day = localDay(d) === localDay(today) ? L("today", "今天") : localDay(d);
  return L("Last backup: ", "上次备份：") + day + " " + two(d.getHours()) + ":" + two(d.getMinutes());
}

const messageOf = (err) => (err && err.message ? err.message : String(err || ""));

function BackupLine({ entry, asking, busy, onAsk, onCancel, onRestore }) {
  const label = entry.day + (entry.tag === BEFORE_RESTORE_TAG ? L(" (saved before a restore)", "（恢复前自动存的）") : "");
  if (asking) {
    return e(
      "li",
      { className: "pm-backup-item asking" },
      e("span", { className: "pm-backup-question" }, L("Replace what’s in the app now with this copy?", "用这一份替换现在 App 里的内容？")),
      e(
        "span",
        { className: "pm-backup-actions" },
        e(
          "button",
          { type: "button", className: "pm-backup-btn danger", disabled: !!busy, onClick: onRestore },
          busy === "restore" ? L("Restoring…", "正在恢复…") : L("Yes, restore", "确定恢复"),
        ),
        e("button", { type: "button", className: "pm-backup-btn", disabled: !!busy, onClick: onCancel }, L("Cancel", "取消")),
      ),
    );
  }
  return e(
    "li",
    { className: "pm-backup-item" },
    e("span", { className: "pm-backup-day" }, label),
    e("button", { type: "button", className: "pm-backup-btn small", disabled: !!busy, onClick: onAsk }, L("Restore this one", "恢复到这一份")),
  );
}

/** The Backups section (`st-section`); shows nothing outside the desktop shell. */
export function BackupSection() {
  const inShell = !!shellBridge();
  const [where, setWhere] = useState(() => backupPlace());
  const [folderFailed, setFolderFailed] = useState(false);
  const [last, setLast] = useState(() => readSetting("last-backup", ""));
  const [busy, setBusy] = useState(null); // "backup" | "restore" | null
  const [message, setMessage] = useState(null); // { text, warn }
  const [list, setList] = useState(null); // null: closed
  const [asking, setAsking] = useState(null); // the name waiting for confirmation
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    if (!inShell) return undefined;
    backupFolder().then(
      (p) => {
        if (!alive.current) return;
        setWhere(p);
        setFolderFailed(false);
      },
      () => {
        if (alive.current) setFolderFailed(true);
      },
    );
    const onDone = () => setLast(readSetting("last-backup", ""));
    window.addEventListener(BACKUP_DONE_EVENT, onDone);
    return () => {
      alive.current = false;
      window.removeEventListener(BACKUP_DONE_EVENT, onDone);
    };
  }, [inShell]);

  if (!inShell) return null;

  const backUpNow = async () => {
    setBusy("backup");
    setMessage(null);
    try {
      await writeBackup("");
      if (!alive.current) return;
      setWhere(backupPlace());
      setFolderFailed(false);
      setLast(readSetting("last-backup", ""));
      setMessage({ text: L("Backed up just now.", "刚刚备份好了。"), warn: false });
      if (list) {
        const fresh = await listBackups();
        if (alive.current) setList(fresh);
      }
    } catch (err) {
      if (alive.current) setMessage({ text: L("Backup failed: ", "备份失败：") + messageOf(err), warn: true });
    } finally {
      if (alive.current) setBusy(null);
    }
  };

  const toggleList = async () => {
    setAsking(null);
    if (list) {
      setList(null);
      return;
    }
    const entries = await listBackups();
    if (alive.current) setList(entries);
  };

  const restore = async (name) => {
    setBusy("restore");
    setMessage(null);
    try {
      await restoreBackup(name);
      // the page reloads on the restored data
    } catch (err) {
      if (!alive.current) return;
      setMessage({ text: L("Restore failed: ", "恢复失败：") + messageOf(err), warn: true });
      setAsking(null);
      setBusy(null);
    }
  };

  return e(
    "section",
    { className: "st-section pm-backup", "aria-label": L("Backups", "备份") },
    e("h3", { className: "pm-backup-head" }, L("Backups", "备份")),
    e(
      "p",
      { className: "pm-backup-hint" },
      L(
        `Once a day everything — documents, readings, chats, the knowledge base, your AIs and their keys, settings — is copied into one file in ${backupWhere(where)}. The last ${BACKUP_KEEP} days are kept.`,
        `每天自动把所有东西——文档、共读、聊天记录、知识库、各个 AI 和它们的 key、设置——存成一个文件，放在${backupWhere(where)}，保留最近 ${BACKUP_KEEP} 天。`,
      ),
    ),
    folderFailed ? e("p", { className: "pm-backup-warn", role: "alert" }, L("The backup folder can’t be opened.", "备份文件夹打不开。")) : null,
    e("p", { className: "pm-backup-last" }, lastBackupText(last)),
    e(
      "div",
      { className: "pm-backup-buttons" },
      e(
        "button",
        { type: "button", className: "pm-backup-btn primary", disabled: !!busy, onClick: backUpNow },
        busy === "backup" ? L("Backing up…", "正在备份…") : L("Back up now", "现在备份一次"),
      ),
      e(
        "button",
        { type: "button", className: "pm-backup-btn", disabled: !!busy, "aria-expanded": !!list, onClick: toggleList },
        list ? L("Close", "收起") : L("Restore from a backup…", "从备份恢复…"),
      ),
    ),
    message ? e("p", { className: "pm-backup-msg" + (message.warn ? " warn" : ""), role: "status", ref: revealRef }, message.text) : null,
    list
      ? list.length === 0
        ? e("p", { className: "pm-backup-empty" }, L("No backups yet.", "还没有备份。"))
        : e(
            "div",
            { className: "pm-backup-listwrap" },
            e(
              "ul",
              { className: "pm-backup-list" },
              list.map((entry) =>
                e(BackupLine, {
                  key: entry.name,
                  entry,
                  asking: asking === entry.name,
                  busy,
                  onAsk: () => setAsking(entry.name),
                  onCancel: () => setAsking(null),
                  onRestore: () => restore(entry.name),
                }),
              ),
            ),
            e(
              "p",
              { className: "pm-backup-note" },
              L(
                "Before restoring, what’s in the app now is saved as a backup of its own, so a restore can be undone.",
                "恢复之前会先把现在的内容另存一份，恢复错了也能换回来。",
              ),
            ),
          )
      : null,
    e("p", { className: "pm-backup-keys" }, L("Backups include your API keys — don’t send a backup file to anyone.", "备份里有你的 API key，别把备份文件发给别人。")),
  );
}
