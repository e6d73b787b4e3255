// Reference files as data: the limits, the size label a reader would say, the
// files an AI saves, appending to a document under the five-file limit, and the
// panel's messages. Pure.
import { L } from "../../foundation/lang.js";
import { refSizeLabel, oneDecimal } from "../ai/ai-context.js";

export const MAX_REF_FILES = 5;
export const MAX_REF_FILE_SIZE = 26214400;
export const MAX_REF_TEXT = 200000;
export const AI_FILE_NAME_MAX = 80;
export const REF_FILE_KINDS = ".pdf,.docx,.pptx,.txt,.md,.csv,.json,.html,.htm";

const CJK = /[\u4e00-\u9fff]/g;
const WORD = /[A-Za-z0-9][A-Za-z0-9'’-]*/g;

/** A text's size as a reader says it: characters for mostly-CJK text, else words. */
export function textSizeLabel(content) {
  const text = String(content ?? "");
  const cjk = (text.match(CJK) || []).length;
  if (cjk > text.length / 5) return refSizeLabel(text.length);
  const n = (text.match(WORD) || []).length;
  return L(n < 1000 ? n + " words" : oneDecimal(n / 1000) + "k words", n < 1000 ? n + " 个词" : "约 " + oneDecimal(n / 1000) + " 千词");
}

const sizeCache = new Map(); // file id → { len, lang, label }

/** A file's size label, cached by file id and content length. */
export function refFileSize(file) {
  const content = String((file && file.content) ?? "");
  const lang = L("en", "zh");
  const hit = file && file.id ? sizeCache.get(file.id) : null;
  if (hit && hit.len === content.length && hit.lang === lang) return hit.label;
  const label = textSizeLabel(content);
  if (file && file.id) sizeCache.set(file.id, { len: content.length, lang, label });
  return label;
}

/** The stored name of an AI's file: trimmed, cut to 80 characters, "note" when blank. */
export function aiFileName(name) {
  const n = String(name ?? "").trim().slice(0, AI_FILE_NAME_MAX).trim();
  return n || "note";
}

/** The document with a file appended, or null when it already holds five. */
export function withRefFile(doc, file) {
  const list = Array.isArray(doc.refFiles) ? doc.refFiles : [];
  if (list.length >= MAX_REF_FILES) return null;
  return { ...doc, refFiles: [...list, file] };
}

/** A document's reference files (none: []). */
export const refFilesOf = (doc) => (doc && Array.isArray(doc.refFiles) ? doc.refFiles : []);

// ---- messages ------------------------------------------------------------------------------------

export const tooManyFilesText = () =>
  L("Up to " + MAX_REF_FILES + " reference files per document.", "每份文档最多 " + MAX_REF_FILES + " 个参考文件。");
export const tooLargeText = (name) => L("“" + name + "” is too large (max 25MB).", "「" + name + "」太大了（上限 25MB）。");
export const noTextText = (name) => L("“" + name + "” — could not find any readable text in that file.", "「" + name + "」里没找到能读的文字。");
export const tooLongText = (name) =>
  L("“" + name + "” is very long — kept its first " + refSizeLabel(MAX_REF_TEXT) + ".", "「" + name + "」太长了，只存了前 " + refSizeLabel(MAX_REF_TEXT) + "。");
export const backupRefText = (name) =>
  L(
    "“" + name + "” is a Penmoor backup — it holds your API keys, so it stays out of the reference files.",
    "「" + name + "」是 Penmoor 的备份，里面有你的 API key，不放进参考文件。",
  );
export const cannotReadText = (name, msg) => L("Could not read “" + name + "”: " + msg, "读不了「" + name + "」：" + msg);
export const refHintText = () =>
  L(
    "PDF, Word, PowerPoint or plain-text files, up to " + MAX_REF_FILES + " per document. Long files are fine: each time, the AI reads only the passages that bear on what you are writing or asking. AI collaborators can save their own notes or search findings here too, marked with their name.",
    "PDF、Word、PPT、纯文字文件都可以，每篇文档最多 " + MAX_REF_FILES + " 个。材料长也不怕：AI 每次只挑跟你正在写、正在问的有关的几段来看。AI 也会把自己的笔记或查到的资料存在这里，会标上它的名字。",
  );

/** Whether the viewer marks passages: some, but not all, were shown. */
export function someShown(shownList, count) {
  return Array.isArray(shownList) && shownList.length > 0 && shownList.length < count;
}
