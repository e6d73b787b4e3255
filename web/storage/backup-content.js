// Whether a file is one of Penmoor's own backups, known by what it holds
// rather than by its name or folder: a backup carries the access keys
// themselves, so wherever a copy of one lies, nothing that reads files for an
// AI (the knowledge base) may take it in. Pure: no DOM, no file access.

/** How much of a file's beginning the test reads: a backup's leading members fit many times over. */
export const BACKUP_HEAD_BYTES = 4096;

const isSpace = (c) => c === " " || c === "\t" || c === "\n" || c === "\r";

/**
 * The leading members of the JSON object that `text` begins with, up to the
 * first whose value is an object or an array (or the end of what is there):
 * { values: name → the text or the literal's source, nested: that member's
 * name }, or null when `text` does not begin with an object.
 */
function leadingMembers(text) {
  const t = String(text ?? "");
  let i = t.charCodeAt(0) === 0xfeff ? 1 : 0;
  const skip = () => {
    while (i < t.length && isSpace(t[i])) i++;
  };
  // a JSON string starting at i; null when it does not end within the text
  const string = () => {
    let j = i + 1;
    while (j < t.length && t[j] !== '"') j += t[j] === "\\" ? 2 : 1;
    if (j >= t.length) return null;
    try {
      const value = JSON.parse(t.slice(i, j + 1));
      i = j + 1;
      return value;
    } catch {
      return null;
    }
  };
  skip();
  if (t[i] !== "{") return null;
  i++;
  const values = {};
  let nested = "";
  for (;;) {
    skip();
    if (t[i] !== '"') break;
    const name = string();
    if (name === null) break;
    skip();
    if (t[i] !== ":") break;
    i++;
    skip();
    if (t[i] === "{" || t[i] === "[") {
      nested = name;
      break;
    }
    if (t[i] === '"') {
      const value = string();
      if (value === null) break;
      values[name] = value;
    } else {
      const start = i;
      while (i < t.length && t[i] !== "," && t[i] !== "}" && !isSpace(t[i])) i++;
      values[name] = t.slice(start, i);
    }
    skip();
    if (t[i] !== ",") break;
    i++;
  }
  return { values, nested };
}

/**
 * Whether `head`, the beginning of a file's text, is the beginning of a
 * Penmoor backup: a JSON object whose leading members say `kind` "backup" and
 * either `app` "Penmoor" (as the program writes them, with any white space)
 * or, naming no app, go on to its `files` (what a restore would take back). A
 * copy renamed, moved or cut short is still one.
 */
export function looksLikeBackup(head) {
  const lead = leadingMembers(head);
  if (!lead || lead.values.kind !== "backup") return false;
  const app = lead.values.app;
  return app === "Penmoor" || (app === undefined && lead.nested === "files");
}
