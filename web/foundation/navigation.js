// Moving between modes without calls between distant parts: window events,
// and the one reading that Read mode is to open once it is showing.

/** Opens the knowledge-base panel; the detail says what to show ("all", "ask" or { tab, open, words }). */
export const OPEN_KB_EVENT = "pm-open-kb";

/** Tells a Read mode already showing to take `pendingReadJump`. */
export const READ_JUMP_EVENT = "pm-read-jump";

/** The reading (`{ sessionId, para }`) Read mode is to open, or null. Set and taken through the functions below. */
export let pendingReadJump = null;

export function setPendingReadJump(jump) {
  pendingReadJump = jump && typeof jump === "object" ? { sessionId: jump.sessionId, para: Number(jump.para) || 0 } : null;
  return pendingReadJump;
}

/** The waiting jump, cleared as it is taken (null when none waits). */
export function takePendingReadJump() {
  const jump = pendingReadJump;
  pendingReadJump = null;
  return jump;
}

function fire(name, detail) {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Opens the knowledge base on `request`: a tab name, or a record of `tab`, `open` and `words`; "all" when none is given. */
export function openKnowledgeBase(request) {
  fire(OPEN_KB_EVENT, request || "all");
}

/** Fired by the root when Read mode is showing and a jump waits. */
export function announceReadJump() {
  fire(READ_JUMP_EVENT, pendingReadJump);
}
