// The shapes in which a person's files may hold one of the program's backups,
// and files that only look a little like one, made from the text of a backup
// the program wrote: each with the name it is saved under and whether it is a
// backup. Readers of a person's files are tried on every one. And the page
// inside the fake shell such a backup is written in.
import { installPageGlobals } from "./web-storage.js";
import { chooseStorage } from "../../web/storage/store.js";
import { accessKeys, collabKeyRef } from "../../web/storage/keyrefs.js";
import { makeShellCredentials, useCredentialStore } from "../../web/storage/credentials.js";
import { resetBackups } from "../../web/storage/backup.js";
import { kbForgetCaches } from "../../web/knowledge/store.js";

/**
 * Page globals inside the fake shell `bridge`, whose one collaborator's key
 * `key` is in the credential store, the backups and the knowledge base's
 * caches started afresh: the page (restore it after).
 */
export function pageInShellWithKey(bridge, key) {
  const page = installPageGlobals({
    window: { __PENMOOR__: bridge },
    local: { "pm:collaborators": JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "m", name: "Ada", apiKey: collabKeyRef("c1") }]) },
  });
  chooseStorage({ win: page.window, localStorage: page.localStorage });
  useCredentialStore(makeShellCredentials(bridge));
  accessKeys.set(collabKeyRef("c1"), key);
  resetBackups();
  kbForgetCaches();
  return page;
}

/** Sorts an object's members at every depth, as `jq -S` and `sort_keys` do. */
function sortedDeep(value) {
  if (Array.isArray(value)) return value.map(sortedDeep);
  if (!value || typeof value !== "object") return value;
  return Object.fromEntries(
    Object.keys(value)
      .sort()
      .map((k) => [k, sortedDeep(value[k])]),
  );
}

/** Python's `json.dumps(obj, sort_keys=True)`: sorted members, ", " and ": " between them, non-ASCII escaped. */
function pythonDumps(value) {
  const ascii = (s) => JSON.stringify(s).replace(/[\u007f-\uffff]/g, (c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));
  if (Array.isArray(value)) return "[" + value.map(pythonDumps).join(", ") + "]";
  if (value && typeof value === "object")
    return "{" + Object.keys(value).sort().map((k) => ascii(k) + ": " + pythonDumps(value[k])).join(", ") + "}";
  return typeof value === "string" ? ascii(value) : JSON.stringify(value);
}

/**
 * [{ what, name, text, backup, mark }] for `written`, a backup's text as
 * the program wrote it (its keys in it); `mark`, for a file that is no
 * backup, is words its reading holds.
 */
export function backupShapes(written) {
  const b = JSON.parse(written);
  // an editor moved the settings and the files to the top, and indented with tabs
  const moved = { local: b.local, files: b.files, version: b.version, kind: b.kind, createdAt: b.createdAt, app: b.app, format: b.format };
  return [
    { what: "as written", name: "penmoor-backup-2025-03-10.json", text: written, backup: true },
    { what: "renamed", name: "holiday.txt", text: written, backup: true },
    { what: "pretty-printed", name: "pretty.json", text: JSON.stringify(b, null, 2), backup: true },
    { what: "sorted by jq -S", name: "sorted.json", text: JSON.stringify(sortedDeep(b), null, 2), backup: true },
    { what: "sorted by Python's json.dump", name: "sorted-py.txt", text: pythonDumps(b), backup: true },
    { what: "members moved by an editor", name: "moved.md", text: JSON.stringify(moved, null, "\t"), backup: true },
    { what: "cut short", name: "start.json", text: written.slice(0, 1200), backup: true },
    { what: "another tool's manifest", name: "manifest.json", text: '{"kind":"backup","files":["photos/1.jpg","photos/2.jpg"],"note":"Photos from the trip"}', backup: false, mark: "Photos from the trip" },
    {
      what: "a package.json",
      name: "package.json",
      text: JSON.stringify({ name: "penmoor-notes", version: "1.0.0", description: "Notes on the Penmoor app", files: ["dist"], scripts: { build: "make" } }, null, 2),
      backup: false,
      mark: "Notes on the Penmoor app",
    },
    {
      what: "nested values holding app and kind",
      name: "backup-notes.json",
      text: JSON.stringify(
        {
          title: "How the backup file looks",
          example: { app: "Penmoor", kind: "backup", format: 1, files: {} },
          fields: ["app", "kind", "format"],
          quote: 'it starts {"app":"Penmoor","kind":"backup"} and a "\\"}]" inside',
          kind: "notes",
        },
        null,
        2,
      ),
      backup: false,
      mark: "How the backup file looks",
    },
  ];
}
