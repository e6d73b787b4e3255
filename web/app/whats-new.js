// The release notes: the table of what changed in each version, newest
// first; the dialog that shows one version's notes (after an upgrade) or all
// of them (Settings › About); and the request that asks the root view to
// show all of them.
import { e, useRef } from "../foundation/react.js";
import { L, LANG } from "../foundation/lang.js";
import { useDialogFocus } from "../foundation/dialog.js";

/** Asks the root view to show the notes of every version. */
export const WHATS_NEW_EVENT = "pm-whats-new";

/** Shows the notes of every version (the root view listens). */
export function openWhatsNew() {
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") window.dispatchEvent(new Event(WHATS_NEW_EVENT));
}

/**
 * What changed in each version, newest first; each item an [English, Chinese]
 * pair. A new version's entry goes on top when it is released.
 */
export const WHATS_NEW = [
  {
    version: "0.4.1",
    items: [
      [
        "Everything moves more smoothly: switching modes slides, day and night spread out in a circle from the switch, new notes are drawn on like a highlighter, and dialogs, menus and messages settle into place.",
        "整个界面更流畅了：切换模式会滑过去，白天夜间从开关处像水波一样铺开，新注释像荧光笔一样划出来，弹窗、菜单和消息都会轻轻落位。",
      ],
      [
        "AI answers appear as they are being written, instead of all at once at the end.",
        "AI 的回答边写边显示，不用等它全部写完。",
      ],
      [
        // The program on this computer keeps its backups in Documents; the line says so.
        "Everything is backed up once a day (to the “Penmoor Backups” folder in Documents), and Settings can restore a backup.",
        "每天自动备份一次（放在「文稿」里的「Penmoor Backups」文件夹），设置里可以从备份恢复。",
      ],
      [
        "Settings shows what each AI has cost, by AI and by feature, and each AI's card folds to one line.",
        "设置里能看到每个 AI 花了多少，按 AI 和按功能分开算；每个 AI 的设置卡片平时收成一行。",
      ],
      [
        "The reading guide asks fewer questions, each about a different step, and its feedback no longer follows one template.",
        "导读的问题更少、每道问的都是不同的一步，点评也不再千篇一律。",
      ],
      [
        "Words you have already noted are underlined wherever else they appear in the article; star paging (*350) shows as a small page mark; paragraph numbers match the screen.",
        "注释过的词在文章别处出现时会画上下划线提醒你；星号页码（*350）显示成小页码；段落编号和屏幕上的一致。",
      ],
      [
        "Keeping a term tries the next AI if the first one can't answer, and says why if none can.",
        "记术语时，如果第一个 AI 答不了会换下一个，都答不了会告诉你原因。",
      ],
      [
        "A blank page shows “Start writing…” right where the cursor is; the window fills the screen again after leaving full screen.",
        "空白页会在光标旁边提示「开始写吧…」；退出全屏后窗口会重新铺满。",
      ],
    ],
  },
  {
    version: "0.4.0",
    items: [
      [
        "A reading guide in Read together: the AI reads the whole text first and marks which paragraphs to read closely, which to skim and which are procedural and can be skipped. Two ways to use it — Study gives you a question to read for at each step and marks your answer within seconds, with a progress bar; Skim gives just the sorting and a facts / issue / outcome card.",
        "共读新增「导读」：AI 先通读全文，标出哪些段要认真读、哪些扫一眼、哪些是程序性的可以跳过。有两种读法：「学习」在每一步推理前给你一个要找的问题，答完几秒内点评，进度条一路看得见；「速读」只分段，再给一张案情、争点、结论的卡片。",
      ],
      [
        "Translate one paragraph at a time: hover a paragraph and click “Translate” beside it, or select some text and choose “Translate paragraph”. The switch for the whole article is still there.",
        "翻译可以一段一段来：鼠标停在哪段，点右边的「译」只翻这一段；选中文字也可以点「译这段」。整篇对照翻译的开关还在。",
      ],
      [
        "Opening an article you read before takes you back to where you stopped.",
        "再打开读过的文章，会回到上次读到的地方。",
      ],
      [
        "Every note has a Check button that asks another AI to look for mistakes.",
        "每条注释都能点「核对」，请另一个 AI 专门挑错。",
      ],
      [
        "With several AIs on, the later ones speak only to correct or add something — no more second copies of the same answer — and a paragraph is never annotated twice.",
        "同时开几个 AI 时，后面的人只在要更正或补充时才开口，不会再把同一个回答说一遍；同一段也不会被注两次。",
      ],
      [
        "Writing a blank document works like Word: one page, Enter for a new paragraph, select a line and click “H” for a heading — the contents list on the left shows the headings.",
        "写作里的空白文档像 Word 一样是一整页：回车换段，选中一行点「H」设成标题，左边的目录自动列出标题。",
      ],
      [
        "Keep terms while you read: select a word (or use a note) and choose “Keep term” — the AI drafts the Chinese and what to watch, you edit and keep it. Tidy up → Term list shows them all and copies them as a table.",
        "读的时候可以记术语：选中一个词（或者在注释上）点「记术语」，AI 先填好中文对应和注意什么，你改完记下。「整理 → 术语本」能看到全部，还能复制成表格。",
      ],
      [
        "Chat boxes can be dragged taller, and every box that sends something has its button inside. Screens are simpler: one “Choose a file…” button, no repeated headers.",
        "聊天打字框可以往上拖大，所有发送按钮都挪进了框里。界面也精简了：选文件只剩一个按钮，去掉了重复的标题。",
      ],
    ],
  },
  {
    version: "0.3.0",
    items: [
      [
        "PDF import moves footnotes to the end, marks headings and keeps paragraphs whole; Word keeps headings, numbering and footnotes; .txt in GBK reads correctly.",
        "导入 PDF 时脚注自动挪到文末、标题自动标好，段落不再被切碎；Word 保留标题、自动编号和脚注；txt 自动识别 GBK 编码。",
      ],
      [
        "With several AIs on, a quick lookup gets one answer and open questions get everyone.",
        "同时开几个 AI 时，查词只请一个回答，值得讨论的问题大家一起来。",
      ],
      [
        "Paste all your API keys at once in Settings.",
        "设置里可以一次粘贴所有 key。",
      ],
    ],
  },
];

/** The notes to show: every version's, or the one version's (none when it has no entry). */
export function notesToShow(version, all) {
  return all ? WHATS_NEW : WHATS_NEW.filter((entry) => entry.version === version);
}

function Heading({ version, all }) {
  if (all) return L("What’s new", "更新记录");
  const num = e("span", { className: "wn-num" }, version);
  return LANG === "zh" ? ["Penmoor ", num, " 更新了什么"] : ["What’s new in Penmoor ", num];
}

/** The release notes over a dimming overlay (a click on it closes them). */
export function WhatsNewDialog({ version, all, onShowAll, onClose }) {
  const closeRef = useRef(null);
  const box = useRef(null);
  useDialogFocus(box, { onClose, initial: closeRef });
  const shown = notesToShow(version, all);
  const pick = (pair) => (LANG === "zh" ? pair[1] : pair[0]);
  return e(
    "div",
    { className: "pm-modal-overlay wn-overlay", onMouseDown: (ev) => ev.target === ev.currentTarget && onClose() },
    e(
      "section",
      { className: "pm-modal wn-modal", role: "dialog", "aria-modal": "true", "aria-labelledby": "wn-title", ref: box },
      e(
        "header",
        { className: "wn-head" },
        e("h2", { className: "wn-title", id: "wn-title" }, e(Heading, { version, all })),
        e("button", { type: "button", className: "pm-close-btn wn-close", ref: closeRef, "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
      ),
      e(
        "div",
        { className: "wn-body" },
        shown.map((entry) =>
          e(
            "div",
            { key: entry.version, className: "wn-version", "data-version": entry.version },
            all ? e("h3", { className: "wn-version-title" }, L("Version ", "版本 "), e("span", { className: "wn-num" }, entry.version)) : null,
            e("ul", { className: "wn-items" }, entry.items.map((pair, i) => e("li", { key: i }, pick(pair)))),
          ),
        ),
      ),
      e(
        "footer",
        { className: "wn-foot" },
        all ? null : e("button", { type: "button", className: "wn-earlier", onClick: onShowAll }, L("Earlier versions", "更早的版本")),
        e("button", { type: "button", className: "wn-ok", onClick: onClose }, L("Got it", "知道了")),
      ),
    ),
  );
}
