// Read mode's readings as the knowledge base reads them: straight from their
// stored records (the reading index and one record per reading), never
// written here. The key names and the title rule are those of Read mode's
// store; they are repeated here so the knowledge base depends only on the
// stored shape.
import { L } from "../foundation/lang.js";

/** The reading index: newest save first, each entry { id, title, updatedAt }. */
export const READ_SESSION_INDEX_KEY = "read-session-index-v1";

/** The store key of one reading. */
export const readSessionKeyFor = (id) => "read-session-v1:" + id;

/** The title shown for a reading. */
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
  return note + " [checked by " + (check.byName || "AI") + ": " + (check.verdict === "wrong" ? "NOT ACCURATE — " : "uncertain — ") + check.text + "]";
}
