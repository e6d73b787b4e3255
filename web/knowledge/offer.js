// The knowledge base as the three chats meet it: one wrapper around a chat
// answer and the notice a chat appends after a lookup. Until the knowledge base
// itself is in place the wrapper answers directly, as it does while the
// knowledge base is empty, and never looks anything up.
import { L } from "../foundation/lang.js";
import { nowLabel } from "../foundation/lang.js";
import { collabName } from "../ai/providers.js";

/**
 * Wraps one chat answer. `call(sys, prompt)` is the chat's own call of one AI;
 * `onLooked(titles, words, refs)` is awaited after a lookup, before the answer
 * is asked for. Resolves to the text of the AI's answer.
 */
export async function withKnowledgeBase(call, sys, prompt, onLooked) {
  void onLooked;
  return call(sys, prompt);
}

// A title without a final extension of 2 to 5 letters or digits.
const withoutExtension = (title) => String(title).replace(/\.[A-Za-z0-9]{2,5}$/, "");

/** The text of a lookup's notice: who looked, and the first five titles found. */
export function kbLookedText(name, titles) {
  const list = (titles || []).filter((t) => t != null && String(t) !== "");
  if (!list.length) return name + L(" looked in the knowledge base — nothing relevant there.", " 查了知识库，没有找到相关的内容。");
  const shown = list.slice(0, 5).map((t) => "《" + withoutExtension(t) + "》");
  const more = list.length > 5 ? L(" and more", " 等") : "";
  return name + L(" looked in the knowledge base: ", " 查了知识库：") + shown.join(L(", ", "、")) + more;
}

/** The notice message a chat appends after `collab` looked in the knowledge base. */
export function kbNoticeMessage(collab, titles, words, refs) {
  const name = collabName(collab);
  return {
    role: "notice",
    notice: true,
    name,
    collabId: collab && collab.id,
    time: nowLabel(),
    text: kbLookedText(name, titles),
    kbRefs: refs || [],
    kbWords: words || "",
  };
}
