// The AI's memory about the person as a stored value: its store key and how its
// text is read. Write mode adds to it, the Settings drawer shows and forgets it;
// both take these from here.

/** The store key of the AI's memory about the person (a JSON list of notes, oldest first). */
export const AI_MEMORY_KEY = "shared-ai-memory-v5";

/** The notes of a stored memory text, oldest first; anything unreadable gives none. */
export function parseMemory(text) {
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(list) ? list.filter((n) => n && typeof n === "object" && typeof n.text === "string") : [];
}
