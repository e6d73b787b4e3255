// The reading session, its store keys, its title, the reading index and the
// saved reading position: the rules, without the store or the screen.
//
// ReadingSession (stored as JSON under "read-session-v1:" + id):
//   id, paras (fixed once it exists: note offsets depend on them), customTitle,
//   annotations, createdAt, updatedAt, paraStyles?; the reading aids add
//   translation, guide, studyNote and mindMap.
// SessionIndexEntry: { id, title, updatedAt }, most recently saved first, under
//   "read-session-index-v1". ReadingPosition: { para, offset, at } under ":pos".
// The chat log is an array of ChatMessage under ":chat".
import { L, uid } from "../../foundation/lang.js";

export { READ_SESSION_INDEX_KEY, readSessionKeyFor, readChatKey, readPosKey, deriveReadingTitle } from "../../storage/readings.js";

/** A stamped id: `uid()`, "-" and the time in base 36. */
export function stampedId(now = Date.now()) {
  return uid() + "-" + now.toString(36);
}

/** A readable reading record (anything else is treated as unreadable). */
export function isReadingRecord(v) {
  return !!v && typeof v === "object" && typeof v.id === "string" && Array.isArray(v.paras);
}

/** The stored index as a list of entries: missing is empty, anything not a list is unreadable (null). */
export function indexFromStored(value) {
  if (value === null || value === undefined) return [];
  if (!Array.isArray(value)) return null;
  return value.filter((x) => x && typeof x === "object" && typeof x.id === "string");
}

/** The index with `entry` first and no other entry of its id. */
export function indexWithEntry(index, entry) {
  return [entry, ...(index || []).filter((x) => x && x.id !== entry.id)];
}

export function indexWithout(index, id) {
  return (index || []).filter((x) => x && x.id !== id);
}

/** A new reading from the paragraphs and styles of a draft and the import's title. */
export function newReading(draft, importTitle, now = Date.now()) {
  const title = typeof importTitle === "string" && importTitle ? importTitle.slice(0, 120) : "";
  const session = {
    id: stampedId(now),
    paras: draft.paras.slice(),
    customTitle: title || null,
    annotations: [],
    createdAt: now,
    updatedAt: now,
  };
  if (draft.styles.some((s) => s)) session.paraStyles = draft.styles.slice();
  return session;
}

/** The reading renamed: the trimmed text, or no title when it is blank. */
export function renamedReading(session, text, now = Date.now()) {
  const t = String(text ?? "").trim();
  return { ...session, customTitle: t || null, updatedAt: now };
}

/** A stored position worth going back to: below the first paragraph, or well into it. */
export function positionToRestore(pos) {
  if (!pos || typeof pos !== "object") return null;
  const para = Number(pos.para);
  const offset = Number(pos.offset) || 0;
  if (!Number.isInteger(para) || para < 0) return null;
  return para > 0 || offset > 120 ? { para, offset: Math.max(0, offset) } : null;
}

/** What goes with a reading when it is deleted, as the confirmation says it. */
export function deleteDetails(noteCount, messageCount) {
  const parts = [];
  if (noteCount > 0) parts.push(noteCount + L(" annotations", " 条注释"));
  if (messageCount > 0) parts.push(messageCount + L(" chat messages", " 条聊天记录"));
  if (!parts.length) return L("It can't be undone.", "删掉之后没法撤销。");
  return L("This also deletes " + parts.join(", ") + ". It can't be undone.", "会一起删掉：" + parts.join("、") + "。删掉之后没法撤销。");
}
