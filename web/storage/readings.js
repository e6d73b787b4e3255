// Read mode's stored readings as the rest of the page sees them: the store keys
// of the reading index, of each reading and of its chat log and position, the
// title a reading is shown under, and a note as the AIs are shown it. Read mode
// and the knowledge base (which searches every reading) both take them from here.
import { L } from "../foundation/lang.js";

export const READ_SESSION_INDEX_KEY = "read-session-index-v1";
const SESSION_PREFIX = "read-session-v1:";

export const readSessionKeyFor = (id) => SESSION_PREFIX + id;
export const readChatKey = (id) => SESSION_PREFIX + id + ":chat";
export const readPosKey = (id) => SESSION_PREFIX + id + ":pos";

/** The title shown for a reading and kept in its index entry. */
export function deriveReadingTitle(session) {
  if (!session) return L("Untitled", "未命名");
  if (typeof session.customTitle === "string" && session.customTitle.trim()) return session.customTitle.trim().slice(0, 80);
  const first = Array.isArray(session.paras) && typeof session.paras[0] === "string" ? session.paras[0].trim().slice(0, 60) : "";
  return first || L("Untitled article", "未命名文章");
}

/** A note as an AI reads it later: a failed check's correction goes with it. */
export function annotationNoteForAI(a) {
  const note = a && typeof a.note === "string" ? a.note : "";
  const check = a && a.check;
  if (!check || check.verdict === "ok" || !check.text) return note;
  return (
    note +
    " [checked by " +
    (check.byName || "AI") +
    ": " +
    (check.verdict === "wrong" ? "NOT ACCURATE — " : "uncertain — ") +
    check.text +
    "]"
  );
}
