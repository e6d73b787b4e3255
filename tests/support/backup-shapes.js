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

/** Members of a backup's head a reader never reaches: past its first 64 KiB. */
const PAST_THE_HEAD = 70 * 1024;

/**
 * [{ what, name, text, backup, restores, mark }] for `written`, a backup's
 * text as the program wrote it (its keys in it): `backup`, whether every
 * reader of a person's files refuses it as one; `restores`, whether the
 * restore takes it back (never a file the readers take); `mark`, for a file
 * that is no backup, words its reading holds. The shapes a person may make
 * by hand that are no backup by the program's rule hold no keys here.
 */
export function backupShapes(written) {
  const b = JSON.parse(written);
  // an editor moved the settings and the files to the top, and indented with tabs
  const moved = { local: b.local, files: b.files, version: b.version, kind: b.kind, createdAt: b.createdAt, app: b.app, format: b.format };
  // a backup made by hand: no settings (so no keys), and a note to find in its reading
  const byHand = { app: b.app, kind: b.kind, format: b.format, version: b.version, createdAt: b.createdAt, note: "Kept by hand", files: b.files };
  const without = (o, ...names) => Object.fromEntries(Object.entries(o).filter(([k]) => !names.includes(k)));
  const withLocal = { ...without(byHand, "note"), local: b.local };
  return [
    { what: "as written", name: "penmoor-backup-2025-03-10.json", text: written, backup: true, restores: true },
    { what: "renamed", name: "holiday.txt", text: written, backup: true, restores: true },
    { what: "pretty-printed", name: "pretty.json", text: JSON.stringify(b, null, 2), backup: true, restores: true },
    { what: "sorted by jq -S", name: "sorted.json", text: JSON.stringify(sortedDeep(b), null, 2), backup: true, restores: true },
    { what: "sorted by Python's json.dump", name: "sorted-py.txt", text: pythonDumps(b), backup: true, restores: true },
    { what: "members moved by an editor", name: "moved.md", text: JSON.stringify(moved, null, "\t"), backup: true, restores: true },
    { what: "cut short", name: "start.json", text: written.slice(0, 1200), backup: true, restores: false },
    // its format marker written 1.0, naming no app (JSON reads 1.0 as 1)
    { what: "naming no app, its format 1.0", name: "format.json", text: JSON.stringify(without(withLocal, "app")).replace('"format":1,', '"format":1.0,'), backup: true, restores: true },
    { what: "its app given twice, another's first", name: "two-apps.json", text: '{"app":"Other",' + written.slice(1), backup: true, restores: true },
    { what: "its kind given twice, another's first", name: "two-kinds.json", text: '{"kind":"notes",' + written.slice(1), backup: true, restores: true },
    { what: "another tool's manifest", name: "manifest.json", text: '{"kind":"backup","files":["photos/1.jpg","photos/2.jpg"],"note":"Photos from the trip"}', backup: false, restores: false, mark: "Photos from the trip" },
    {
      what: "a package.json",
      name: "package.json",
      text: JSON.stringify({ name: "penmoor-notes", version: "1.0.0", description: "Notes on the Penmoor app", files: ["dist"], scripts: { build: "make" } }, null, 2),
      backup: false,
      restores: false,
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
      restores: false,
      mark: "How the backup file looks",
    },
    // no backup by the program's rule, though made from one
    { what: "naming no app and no format", name: "no-marks.json", text: JSON.stringify(without(byHand, "app", "format")), backup: false, restores: false, mark: "Kept by hand" },
    { what: "another app's spelling", name: "other-app.json", text: JSON.stringify({ ...byHand, app: "Penmoor 0.4" }), backup: false, restores: false, mark: "Kept by hand" },
    { what: "its kind given twice, a backup's first", name: "kind-last.json", text: JSON.stringify(byHand).slice(0, -1) + ',"kind":"notes"}', backup: false, restores: false, mark: "Kept by hand" },
    {
      what: "a 70 KiB member ahead of its app",
      name: "long-note.json",
      text: '{"long":"' + "x".repeat(PAST_THE_HEAD) + '",' + JSON.stringify(byHand).slice(1),
      backup: false,
      restores: false,
      mark: "Kept by hand",
    },
    {
      what: "its files, 70 KiB, ahead of its app",
      name: "files-first.json",
      text: JSON.stringify({ files: { ...b.files, "notes-v1.json": "y".repeat(PAST_THE_HEAD) }, ...without(byHand, "files") }),
      backup: false,
      restores: false,
      mark: "Kept by hand",
    },
  ];
}
