// Think mode's records as plain values: the session, its keys, its title, the
// notes and their order, the index of past sessions, and the counts the delete
// question names. No store, no React, no DOM here.
import { L, uid } from "../foundation/lang.js";

/** Store key of the index of past sessions (newest saved first). */
export const THINK_SESSION_INDEX_KEY = "think-session-index-v1";
const SESSION_PREFIX = "think-session-v1:";

/** Longest note text, in UTF-16 units. */
export const NOTE_MAX = 200;

/**
 * The store key of a session's record; with `part` ":chat" or ":notes" the
 * key of its chat log or of its notes.
 */
export function thinkSessionKeyFor(id, part = "") {
  return SESSION_PREFIX + id + (part || "");
}

/** A stamped id: a fresh `uid`, "-", the time in milliseconds in base 36. */
export function stampedId(now = Date.now()) {
  return uid() + "-" + Math.floor(now).toString(36);
}

/** A new `ThinkSession` for a trimmed topic. */
export function newThinkSession(topic, now = Date.now()) {
  return { id: stampedId(now), topic: String(topic ?? "").trim(), customTitle: null, createdAt: now, updatedAt: now };
}

/**
 * The shown title: the custom title (trimmed, at most 80) when not blank, else
 * the first non-blank line of the topic (trimmed, at most 60), else "Untitled".
 */
export function deriveThinkTitle(session) {
  const custom = session && typeof session.customTitle === "string" ? session.customTitle.trim() : "";
  if (custom) return custom.slice(0, 80);
  const topic = session && typeof session.topic === "string" ? session.topic : "";
  const line = topic.split(/\r\n|\r|\n/).find((l) => l.trim() !== "");
  if (line) return line.trim().slice(0, 60);
  return L("Untitled", "未命名");
}

/** The `SessionIndexEntry` of a session saved now. */
export function indexEntryFor(session, now = Date.now()) {
  return { id: session.id, title: deriveThinkTitle(session), updatedAt: now };
}

/** The index with `entry` at the front and its old entry dropped. */
export function indexWithEntry(index, entry) {
  return [entry, ...listOf(index).filter((x) => !x || x.id !== entry.id)];
}

/** The index without the entry of `id`. */
export function indexWithout(index, id) {
  return listOf(index).filter((x) => !x || x.id !== id);
}

/** A note posted now: its text trimmed and cut to 200, by a person (`collabId` null) or an AI. */
export function makeNote(text, byName, collabId = null, now = Date.now()) {
  return {
    id: uid(),
    text: String(text ?? "").trim().slice(0, NOTE_MAX),
    byName: String(byName ?? ""),
    collabId: collabId ?? null,
    createdAt: now,
  };
}

/** The notes with the one of `id` pinned or unpinned (`pinnedAt` set to now either way). */
export function notesWithPin(notes, id, pinned, now = Date.now()) {
  return listOf(notes).map((n) => (n && n.id === id ? { ...n, pinned: !!pinned, pinnedAt: now } : n));
}

/** The notes without the one of `id`. */
export function notesWithout(notes, id) {
  return listOf(notes).filter((n) => !n || n.id !== id);
}

/**
 * The notes as the column shows them: `pinned` sorted by `pinnedAt` (oldest
 * pin first, a missing time as 0; equal times keep posting order) and `rest`,
 * the unpinned ones in posting order.
 */
export function orderNotes(notes) {
  const list = listOf(notes).filter(Boolean);
  const pinned = list
    .map((n, i) => ({ n, i }))
    .filter((x) => x.n.pinned)
    .sort((a, b) => (Number(a.n.pinnedAt) || 0) - (Number(b.n.pinnedAt) || 0) || a.i - b.i)
    .map((x) => x.n);
  return { pinned, rest: list.filter((n) => !n.pinned) };
}

/** The counts the delete question names ("3 chat messages", "1 notes"), each only when not zero; null counts are left out. */
export function deleteCounts(chatCount, noteCount) {
  const out = [];
  if (chatCount) out.push(chatCount + L(" chat messages", " 条聊天记录"));
  if (noteCount) out.push(noteCount + L(" notes", " 条笔记"));
  return out;
}

/** The delete question's line under its title. */
export function deleteQuestionText(counts) {
  if (!counts || !counts.length) return L("It can't be undone.", "删掉之后没法撤销。");
  return L("This also deletes " + counts.join(", ") + ". It can't be undone.", "会一起删掉：" + counts.join("、") + "。删掉之后没法撤销。");
}

function listOf(v) {
  return Array.isArray(v) ? v : [];
}
