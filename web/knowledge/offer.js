// The knowledge base as the three chats meet it: one wrapper around a chat
// answer, which offers the AI a catalogue of the knowledge base and, when it
// asks, ranks passages here on the person's computer and calls it again with
// them; and the notice a chat appends after such a lookup.
import { nowLabel } from "../foundation/lang.js";
import { collabName } from "../ai/providers.js";
import { extractJson } from "../ai/replies.js";
import { kbLoadIndex, kbReadingIndex, kbAllDocs } from "./store.js";
import { rankLibraryParagraphs, prepareRanking } from "./rank.js";
import { KB_AI_NOTE, catalogText, lookupQuery, passagesFrom, promptWithPassages, kbLookedText } from "./offer-text.js";
import { makeSlicer } from "./slices.js";

export { KB_AI_NOTE, kbLookedText };

/** The catalogue of the knowledge base, or "" when it holds no file and no reading. */
export async function kbCatalogText() {
  return catalogText(await kbLoadIndex(), await kbReadingIndex());
}

/** Looks up an AI's search text: { text, titles, refs }. */
export async function kbLookupForAI(words) {
  const slicer = makeSlicer();
  const docs = await kbAllDocs(slicer.pause);
  await prepareRanking(docs, slicer.pause);
  const { terms, likely } = lookupQuery(words, docs);
  return passagesFrom(rankLibraryParagraphs(docs, terms, likely));
}

/**
 * Wraps one chat answer. `call(sys, prompt)` is the chat's own call of one AI;
 * `onLooked(titles, words, refs)` is awaited after a lookup, before the answer
 * is asked for. Resolves to the text of the AI's answer.
 */
export async function withKnowledgeBase(call, sys, prompt, onLooked) {
  let catalog = "";
  try {
    catalog = await kbCatalogText();
  } catch {
    catalog = "";
  }
  if (!catalog) return call(sys, prompt);
  const first = await call(sys + KB_AI_NOTE(catalog), prompt);
  const asked = extractJson(first);
  const words = asked && typeof asked === "object" && typeof asked.searchKB === "string" ? asked.searchKB : "";
  if (!words.trim()) return first;
  const found = await kbLookupForAI(words);
  if (typeof onLooked === "function") await onLooked(found.titles, words, found.refs);
  return call(sys, promptWithPassages(prompt, words, found.text));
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
