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
