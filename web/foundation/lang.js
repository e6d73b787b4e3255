// The interface language and the small helpers that turn ids, times, colours
// and tags into what the person sees. Every visible text goes through `L` or
// `tr`, which read the one page-wide language at call time.

export const LANG_KEY = "pm:ui-lang";

/** The interface language, "en" or "zh". Settled once at start, changed only by the language switch. */
export let LANG = "en";

/** Sets the page-wide language (the root view redraws everything afterwards). */
export function setLang(next) {
  LANG = next === "zh" ? "zh" : "en";
  return LANG;
}

export function L(en, zh) {
  return LANG === "zh" ? zh : en;
}

/** A two-element table pair [en, zh] in the interface language; anything else as it is. */
export function tr(v) {
  return Array.isArray(v) && v.length === 2 ? L(v[0], v[1]) : v;
}

/** The interface language as named to the AIs in prompts. */
export function aiLanguageName() {
  return LANG === "zh" ? "Simplified Chinese (简体中文)" : "English";
}

/**
 * The start rule: a stored choice wins; an installation set up before the
 * switch existed (it has a collaborator list) is Chinese; otherwise the
 * system language decides. The choice is written at once.
 * `env` lets tests supply local storage and the system language.
 */
export function settleLanguage(env = {}) {
  const ls = "localStorage" in env ? env.localStorage : safeLocalStorage();
  const systemLang =
    "systemLanguage" in env ? env.systemLanguage : typeof navigator !== "undefined" ? navigator.language : "";
  const root = "rootElement" in env ? env.rootElement : typeof document !== "undefined" ? document.documentElement : null;

  let choice = null;
  try {
    const stored = ls ? ls.getItem(LANG_KEY) : null;
    if (stored === "zh" || stored === "en") choice = stored;
    else if (ls) {
      const collabs = ls.getItem("pm:collaborators");
      if (collabs) choice = "zh";
    }
  } catch {
    // unreadable local storage: the system language decides
  }
  if (!choice) choice = /^zh/i.test(String(systemLang || "")) ? "zh" : "en";
  try {
    if (ls) ls.setItem(LANG_KEY, choice);
  } catch {
    // the choice is made again at the next start
  }
  setLang(choice);
  applyLangAttribute(root);
  return LANG;
}

export function applyLangAttribute(root = typeof document !== "undefined" ? document.documentElement : null) {
  if (root) root.setAttribute("lang", LANG === "zh" ? "zh-CN" : "en");
}

function safeLocalStorage() {
  try {
    return typeof localStorage !== "undefined" ? localStorage : null;
  } catch {
    return null;
  }
}

// ---- shortcut prefixes -------------------------------------------------------

export function isMacAgent(userAgent) {
  return /Mac|iPhone|iPad/.test(String(userAgent || ""));
}

export const IS_MAC = isMacAgent(typeof navigator !== "undefined" ? navigator.userAgent : "");
export const KEY = IS_MAC ? "⌘" : "Ctrl+";
export const KEY_ENTER = IS_MAC ? "⌘↩" : "Ctrl+Enter";
/** Enter alone and with Shift (the find fields' next and previous), named as this computer's keyboard names them. */
export const KEY_RETURN = IS_MAC ? "↩" : "Enter";
export const KEY_SHIFT_RETURN = IS_MAC ? "⇧↩" : "Shift+Enter";

// ---- ids and times -------------------------------------------------------------

/** Up to seven random base-36 characters. */
export function uid() {
  return Math.random().toString(36).slice(2, 9);
}

/** The local hour and minute, as the system writes times. */
export function nowLabel(date = new Date()) {
  return date.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

/** How long ago `ts` was, each unit rounded from the one before. */
export function relativeTime(ts, now = Date.now()) {
  const m = Math.round((now - ts) / 60000);
  if (!(m >= 1)) return L("just now", "刚刚");
  if (m < 60) return L(`${m}m ago`, `${m} 分钟前`);
  const h = Math.round(m / 60);
  if (h < 24) return L(`${h}h ago`, `${h} 小时前`);
  const days = Math.round(h / 24);
  if (days < 7) return L(`${days}d ago`, `${days} 天前`);
  return new Date(ts).toLocaleDateString(LANG === "zh" ? "zh-CN" : "en-US");
}

// ---- colours -------------------------------------------------------------------

export const COLLAB_COLORS = ["var(--collab-0)", "var(--collab-1)", "var(--collab-2)", "var(--collab-3)"];

const mod = (n, m) => ((n % m) + m) % m;

/** A collaborator's colour: its fixed colour index, else its place in the list. */
export function colorForCollaborator(collabId, collabList = []) {
  const list = Array.isArray(collabList) ? collabList : [];
  const at = list.findIndex((c) => c && c.id === collabId);
  const c = at >= 0 ? list[at] : null;
  if (c && Number.isInteger(c.colorIdx)) return COLLAB_COLORS[mod(c.colorIdx, 4)];
  return COLLAB_COLORS[mod(at >= 0 ? at : 0, 4)];
}

// ---- tags and names ------------------------------------------------------------

/**
 * One message of a chat log, the same record in Write, Read and Think mode. A
 * log is a JSON array of these, oldest first, stored whole. A message is never
 * changed once appended, except that `reverted` is set once on an edit report.
 * Notices never reach an AI's prompt. `text` keeps the language of the moment;
 * `tag` is a language-neutral id of `TAG_LABELS`, labelled when drawn.
 *
 * @typedef {object} ChatMessage
 * @property {string} id              a short id from `uid`
 * @property {"user"|"ai"|"notice"} role
 * @property {string} name            the speaker's shown name when it was written ("Penmoor" for the application's own)
 * @property {string} [collabId]      the collaborator's id, on its messages and notices
 * @property {string} time            `nowLabel()` when it was made
 * @property {string} text            plain text, never rendered as Markdown or HTML
 * @property {string} [tag]           a MessageTag id
 * @property {string} [section]       Write: the section an "agreed" / "held ground" message is about
 * @property {true} [spontaneous]     Write, Read: a message nobody asked for
 * @property {number} [paraIndex]     Read: the paragraph a reaction is about
 * @property {object[]} [undo]        Write: what undoing an "edited" report restores
 * @property {true} [reverted]        Write: set once that report's edits were undone
 * @property {true} [notice]          on every "notice"
 * @property {true} [plain]           a notice drawn without the knowledge-base icon
 * @property {object[]} [kbRefs]      the passages a knowledge-base look-up consulted
 * @property {string} [kbWords]       the words of that look-up, comma-separated
 */

export const TAG_LABELS = {
  "searched web": ["searched web", "搜索了网页"],
  "saved reference": ["saved reference", "存了参考资料"],
  "removed reference": ["removed reference", "删了参考资料"],
  asking: ["asking", "提问"],
  agreed: ["agreed", "同意了"],
  "held ground": ["held ground", "坚持原版"],
  setup: ["setup", "设置提示"],
  debate: ["debate", "辩论"],
  "debate-pro": ["for", "正方"],
  "debate-con": ["against", "反方"],
  "debate-sum": ["summary", "主持人总结"],
  edited: ["edited", "已修改"],
};

export function tagLabel(tag) {
  return Object.prototype.hasOwnProperty.call(TAG_LABELS, tag) ? tr(TAG_LABELS[tag]) : tag;
}

/** The class of a tag chip: "tag-" and the id with runs of white space as "-". */
export function tagClass(tag) {
  return "tag-" + String(tag).replace(/\s+/g, "-");
}

/** The person's shown name; the stored setting stays empty when they gave none. */
export function personName(name) {
  const n = String(name ?? "").trim();
  return n || L("You", "我");
}

/** The application's own name in chats. */
export const APP_NAME = "Penmoor";
