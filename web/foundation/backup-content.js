// Whether a file is one of Penmoor's own backups, known by what it holds
// rather than by its name or folder: a backup carries the access keys
// themselves, so wherever a copy of one lies, nothing that reads files for an
// AI may take it in. The one rule for what a backup is: every reader of a
// person's files refuses what it says is one, and the restore takes back
// nothing else, so no file is both put back as a backup and read for an AI.
// Pure: no DOM, no file access.

/**
 * How much of a file's beginning the test reads. A backup as written, or
 * re-saved by a tool that sorts or indents its members, names its `app`
 * within its first hundred bytes; the rest leaves room for members an editor
 * moved ahead of it.
 */
export const BACKUP_HEAD_BYTES = 64 * 1024;

/** The name only this program writes into a backup's `app`. */
const BACKUP_APP = "Penmoor";

const isSpace = (c) => c === " " || c === "\t" || c === "\n" || c === "\r";

/**
 * The top-level members of the JSON object that `text` begins with, as far
 * as the text goes: { members: name → a string's or a literal's value (1,
 * true, null), or null for a nested object or array; closed: the object
 * ended within the text }, or null when `text` does not begin with an
 * object. A name given twice has its later value, as JSON.parse reads it.
 * Nested values are skipped by balancing their brackets, strings (with their
 * escapes) passed over whole, so nothing inside them counts as a member. The
 * walk stops where the text ends or stops being JSON; what it read up to
 * there stands.
 */
export function topLevelMembers(text) {
  const t = String(text ?? "");
  const n = t.length;
  let i = t.charCodeAt(0) === 0xfeff ? 1 : 0;
  const skip = () => {
    while (i < n && isSpace(t[i])) i++;
  };
  // the end of the string opening at i (the index after its closing quote), or -1 when the text ends first
  const stringEnd = (from) => {
    let j = from + 1;
    while (j < n) {
      const c = t[j];
      if (c === '"') return j + 1;
      j += c === "\\" ? 2 : 1;
    }
    return -1;
  };
  // the end of the object or array opening at i, or -1 when the text ends first
  const nestedEnd = (from) => {
    let depth = 0;
    let j = from;
    while (j < n) {
      const c = t[j];
      if (c === '"') {
        j = stringEnd(j);
        if (j < 0) return -1;
        continue;
      }
      if (c === "{" || c === "[") depth++;
      else if (c === "}" || c === "]") {
        depth--;
        if (depth === 0) return j + 1;
      }
      j++;
    }
    return -1;
  };
  const readString = () => {
    const end = stringEnd(i);
    if (end < 0) return undefined;
    try {
      const value = JSON.parse(t.slice(i, end));
      i = end;
      return value;
    } catch {
      return undefined;
    }
  };

  skip();
  if (t[i] !== "{") return null;
  i++;
  const members = new Map();
  for (;;) {
    skip();
    if (t[i] === "}") return { members, closed: true };
    if (t[i] !== '"') break;
    const name = readString();
    if (name === undefined) break;
    skip();
    if (t[i] !== ":") break;
    i++;
    skip();
    let value;
    if (t[i] === "{" || t[i] === "[") {
      const end = nestedEnd(i);
      if (end < 0) break;
      i = end;
      value = null;
    } else if (t[i] === '"') {
      value = readString();
      if (value === undefined) break;
    } else {
      const start = i;
      while (i < n && t[i] !== "," && t[i] !== "}" && t[i] !== "]" && !isSpace(t[i])) i++;
      if (i >= n || i === start) break; // a literal the text cuts may not be whole
      try {
        value = JSON.parse(t.slice(start, i));
      } catch {
        break;
      }
    }
    members.set(name, value);
    skip();
    if (t[i] !== ",") {
      if (t[i] === "}") return { members, closed: true };
      break;
    }
    i++;
  }
  return { members, closed: false };
}

/**
 * Whether `head`, the beginning of a file's text (its first
 * BACKUP_HEAD_BYTES bytes, `backupHeadText`), is the beginning of a Penmoor
 * backup, by what only this program writes among the top-level members, in
 * whatever order and indentation they stand, each read as JSON.parse reads
 * it: its `app` name (unless the file names a `kind` other than a backup's),
 * or, naming no app, its format marker with its kind. A `kind` and `files`
 * alone are any tool's words. A copy renamed, moved, re-saved or cut short
 * is still one.
 */
export function looksLikeBackup(head) {
  const top = topLevelMembers(head);
  if (!top) return false;
  const { members } = top;
  const kind = members.get("kind");
  if (kind !== undefined && kind !== "backup") return false;
  if (members.has("app")) return members.get("app") === BACKUP_APP;
  return kind === "backup" && members.get("format") === 1;
}

/**
 * The text of a file's first bytes (at most BACKUP_HEAD_BYTES), for the test
 * of its structure only: UTF-16 by its byte-order mark, else UTF-8 leniently
 * (a head cut inside a character, or a file in another encoding, keeps every
 * ASCII byte where it stood, and a backup's structure is ASCII).
 */
export function backupHeadText(bytes) {
  const head = bytes.subarray(0, BACKUP_HEAD_BYTES);
  if (head.length >= 2 && head[0] === 0xff && head[1] === 0xfe) return new TextDecoder("utf-16le").decode(head.subarray(2));
  if (head.length >= 2 && head[0] === 0xfe && head[1] === 0xff) return new TextDecoder("utf-16be").decode(head.subarray(2));
  return new TextDecoder("utf-8").decode(head);
}

/** Whether a file's whole text (as UTF-8) is a backup's: the same test on the same first bytes as a reader of the file makes. */
export function isBackupText(text) {
  const start = String(text ?? "").slice(0, BACKUP_HEAD_BYTES);
  return looksLikeBackup(backupHeadText(new TextEncoder().encode(start)));
}
