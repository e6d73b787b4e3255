// The Settings drawer's rules, apart from its view: how the collaborator list
// changes (one card, a new card, a move, a removal), how a provider is named
// on a card and on its key link, who takes quick questions, which cards start
// open, and the AI's memory as the drawer lists and forgets it. Everything
// here takes and returns plain values; nothing is saved.
import { L, tr, uid } from "../foundation/lang.js";
import { providerOf, defaultProviderId, collabName, isActive } from "../ai/providers.js";

export { AI_MEMORY_KEY, parseMemory } from "../ai/memory.js";

/** The model picker's value for "Other — type a model ID…". */
export const OTHER_MODEL = "\u0000other";

/**
 * The longest text each free-text field of the drawer takes (UTF-16 code
 * units): long enough for any real name, personality or model id, short
 * enough that a stray paste cannot fill local storage or slow every keystroke.
 */
export const TEXT_LIMITS = { name: 60, persona: 2000, username: 60, modelId: 200 };

/** How much of a name is shown in running text before it is cut with "…". */
export const SHOWN_NAME = 32;

/** `text` cut to `max` code units with "…" when longer (a surrogate pair is never split). */
export function shortName(text, max = SHOWN_NAME) {
  const s = String(text ?? "");
  if (s.length <= max) return s;
  let cut = max - 1;
  const last = s.charCodeAt(cut - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut -= 1;
  return s.slice(0, cut).trimEnd() + "…";
}

/** The collaborator's shown name, cut for running text. */
export function shownName(collab) {
  return shortName(collabName(collab));
}

const firstModelOf = (providerId) => providerOf(providerId)?.models[0]?.id ?? "";

// ---- the collaborator list ---------------------------------------------------------------

/**
 * The list with one collaborator's fields changed. A new provider brings its
 * first listed model (none when it lists none); everything else is merged as
 * given. The input list is left as it was.
 */
export function updateCollab(list, id, patch) {
  return list.map((c) => {
    if (!c || c.id !== id) return c;
    const next = { ...c, ...patch };
    if ("providerId" in patch && patch.providerId !== c.providerId) next.modelId = firstModelOf(patch.providerId);
    return next;
  });
}

/** A new, switched-on collaborator at the end: the interface language's default service and its first model. */
export function addCollab(list) {
  const providerId = defaultProviderId();
  return [
    ...list,
    { id: "collab-" + uid(), providerId, modelId: firstModelOf(providerId), apiKey: "", name: "", persona: "", enabled: true },
  ];
}

/** The list without that collaborator; the last one is never removed. */
export function removeCollab(list, id) {
  if (list.length <= 1) return list;
  const out = list.filter((c) => !c || c.id !== id);
  return out.length ? out : list;
}

/**
 * The collaborator moved one place up (`by` -1) or down (1), or null when the
 * move would leave the list. Before the swap every collaborator without a fixed
 * colour index gets its present place as one, so colours stay with their AIs.
 */
export function moveCollab(list, id, by) {
  const at = list.findIndex((c) => c && c.id === id);
  const to = at + by;
  if (at < 0 || to < 0 || to >= list.length) return null;
  const out = list.map((c, i) => (c && !Number.isInteger(c.colorIdx) ? { ...c, colorIdx: i } : c));
  [out[at], out[to]] = [out[to], out[at]];
  return out;
}

// ---- names on a card ---------------------------------------------------------------------

const cutBefore = (text, marks) => {
  let end = text.length;
  for (const m of marks) {
    const at = text.indexOf(m);
    if (at >= 0 && at < end) end = at;
  }
  return text.slice(0, end);
};

const labelOf = (providerId) => {
  const p = providerOf(providerId);
  return p ? String(tr(p.label)) : String(providerId ?? "");
};

/** A provider's short name on a card's line: its label cut before a bracket, then before " — " or a space. */
export function shortProviderLabel(providerId) {
  return cutBefore(cutBefore(labelOf(providerId), ["（", "("]), [" — ", " "]);
}

/**
 * The text of a card's key-page link. In Chinese the label is cut before its
 * first space and also before a bracket, so that the two services whose labels
 * explain themselves in brackets read "去OpenRouter申请 key ↗".
 */
export function keyLinkText(providerId) {
  const label = labelOf(providerId);
  return L(`Get a key from ${cutBefore(label, [" — "])} ↗`, `去${cutBefore(label, [" ", "（", "("])}申请 key ↗`);
}

/** The name field's hint: the name the card goes by while the field is blank. */
export function namePlaceholder(collab) {
  const fallback = collabName({ ...collab, name: "" });
  return L(`Name — blank uses "${fallback}"`, `名字 —— 留空就叫「${fallback}」`);
}

/** Whether the model id is one of its provider's listed models. */
export function modelIsListed(collab) {
  const p = providerOf(collab);
  return !!p && p.models.some((m) => m.id === collab.modelId);
}

/** The model picker's value: the model when listed, else "Other". */
export function modelChoice(collab) {
  return modelIsListed(collab) ? collab.modelId : OTHER_MODEL;
}

/** A card starts open the first time it is drawn when its collaborator lacks a key or a model. */
export function startsOpen(collab) {
  return !(collab && collab.apiKey) || !(collab && collab.modelId);
}

/** What "Test it" needs: a key and a model. */
export function canTest(collab) {
  return !!(collab && collab.apiKey && String(collab.modelId ?? "").trim());
}

// ---- who answers -------------------------------------------------------------------------

/**
 * Who takes quick questions, as the drawer writes it out:
 *   none   no active collaborator;
 *   one    `only`, the one active collaborator;
 *   many   `active` (in list order), `shown` (the saved answerer when active,
 *          else the first active), `first`, and `off` (the saved answerer when
 *          it is still in the list but not active, else null).
 */
export function whoAnswers(list, savedId) {
  const active = list.filter(isActive);
  if (active.length === 0) return { kind: "none" };
  if (active.length === 1) return { kind: "one", only: active[0] };
  const saved = savedId ? list.find((c) => c && c.id === savedId) : null;
  const shown = saved && isActive(saved) ? saved : active[0];
  return { kind: "many", active, shown, first: active[0], off: saved && !isActive(saved) ? saved : null };
}

// ---- the AI's memory --------------------------------------------------------------------

/** The notes as the drawer lists them: newest first. */
export function newestFirst(notes) {
  return notes.slice().reverse();
}

/** The stored notes without the one forgotten (by id, else by its text and time). */
export function forgetNote(notes, note) {
  if (note && note.id !== undefined) return notes.filter((n) => n.id !== note.id);
  return notes.filter((n) => !(n.text === note?.text && n.addedAt === note?.addedAt));
}
