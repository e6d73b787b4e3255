// Access keys are secrets: the settings, the collaborator list and its mirror
// hold only a reference to a credential-store entry, and the keys of the
// current run are kept in memory in `accessKeys` (reference → key).
//
// A reference starts with a character that cannot occur in an HTTP header
// value, so it can never be mistaken for a key that a service would accept,
// and it names exactly one entry.

export const KEY_REF_PREFIX = "\u2192keyring:";

/** The keys of this run, by reference. Filled before the first render. */
export const accessKeys = new Map();

export function isKeyRef(value) {
  return typeof value === "string" && value.startsWith(KEY_REF_PREFIX);
}

/** The reference under which a collaborator's key is kept. */
export function collabKeyRef(collabId) {
  return `${KEY_REF_PREFIX}collab:${collabId}`;
}

/** The reference under which the web-search key is kept. */
export const SEARCH_KEY_REF = `${KEY_REF_PREFIX}tavilykey`;

/** The key a stored value stands for: a reference is looked up, anything else is the key itself. */
export function keyFromStored(value) {
  if (isKeyRef(value)) return accessKeys.get(value) ?? "";
  return typeof value === "string" ? value : "";
}

// ---- keeping keys out of the store ---------------------------------------------

/** Settings whose stored value may hold an access key (the list's `apiKey` fields, the web-search key). */
export const KEYED_SETTINGS = ["collaborators", "tavilykey"];

/**
 * A keyed setting's text as it may be written to the store (the collaborator
 * list's mirror, the carry-over's copies): every key in the clear is emptied,
 * and with `dropRefs` the references too (a hosting page's store is shared, so
 * a reference means nothing there). Null when the text is no list at all and so
 * cannot be checked.
 */
export function withoutClearKeys(name, text, { dropRefs = false } = {}) {
  const keep = (v) => (isKeyRef(v) && !dropRefs ? v : "");
  if (name === "tavilykey") return keep(text);
  if (name !== "collaborators") return text;
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(list)) return null;
  let changed = false;
  const out = list.map((c) => {
    if (!c || typeof c !== "object" || !("apiKey" in c) || keep(c.apiKey) === c.apiKey) return c;
    changed = true;
    return { ...c, apiKey: keep(c.apiKey) };
  });
  // Unchanged text stays exactly as stored.
  return changed ? JSON.stringify(out) : text;
}
