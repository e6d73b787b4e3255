// "Add a folder" in the desktop program. The web view's own file chooser
// there picks files only, never a folder, so the shell's Open dialog picks the
// folder and the page walks it through the file service: each file becomes a
// file-like record (name, size, relative path under the picked folder's name,
// bytes read when the add reaches it), as the browser's folder picker gives.
// The program's own backup folder inside it is passed over: backups hold the
// access keys.
import { isBackupFolderName } from "./backup-guard.js";

/** The shell's Open dialog and file service, when the page runs inside the program. */
export function shellFolderPicker(win = typeof window !== "undefined" ? window : null) {
  const bridge = win ? win.__PENMOOR__ : null;
  const ok = bridge && bridge.dialog && typeof bridge.dialog.open === "function" && bridge.fs && typeof bridge.fs.readFile === "function";
  return ok ? bridge : null;
}

const baseName = (path) => String(path).replace(/\/+$/, "").split("/").pop();
const failing = (name, rel, err) => ({
  name,
  size: 0,
  type: "",
  webkitRelativePath: rel,
  load: () => Promise.reject(err),
  arrayBuffer: () => Promise.reject(err),
  text: () => Promise.reject(err),
});

function fileAt(bridge, path, name, rel, size) {
  let loaded = null;
  const read = async () => {
    const b = await bridge.fs.readFile(path);
    return b instanceof Uint8Array ? b : new Uint8Array(b);
  };
  // bytes read ahead by `load` are handed over once, then let go
  const bytes = async () => {
    const b = loaded || (await read());
    loaded = null;
    return b;
  };
  return {
    name,
    size,
    type: "",
    webkitRelativePath: rel,
    /** Reads the bytes now: a file that cannot be read says why before any reader sees it. */
    load: async () => {
      loaded = await read();
    },
    /** The first `n` bytes, the whole kept for the reader that comes next. */
    head: async (n) => {
      if (!loaded) loaded = await read();
      return loaded.subarray(0, n);
    },
    arrayBuffer: async () => {
      const b = await bytes();
      return b.byteOffset === 0 && b.byteLength === b.buffer.byteLength ? b.buffer : b.slice().buffer;
    },
    text: async () => new TextDecoder().decode(await bytes()),
  };
}

/**
 * Every file in the folder at `root` and its sub-folders, in name order, as
 * file-like records whose relative path starts with the folder's own name.
 * Hidden folders, the backup folder and links are passed over; a folder or
 * file that cannot be looked at becomes a record whose reading fails with the
 * reason, so the add lists it by its path.
 */
export async function walkShellFolder(bridge, root) {
  const top = baseName(root);
  const out = [];
  const visit = async (dir, rel) => {
    let entries;
    try {
      entries = await bridge.fs.readDir(dir);
    } catch (err) {
      if (rel !== top) out.push(failing(baseName(dir), rel, err));
      else throw err;
      return;
    }
    const sorted = [...entries].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of sorted) {
      const name = String(entry.name);
      const path = dir.replace(/\/+$/, "") + "/" + name;
      if (entry.isSymlink) continue;
      if (entry.isDirectory) {
        if (!name.startsWith(".") && !isBackupFolderName(name)) await visit(path, rel + "/" + name);
      } else if (entry.isFile) {
        let size = 0;
        try {
          size = Number((await bridge.fs.stat(path)).size) || 0;
        } catch (err) {
          out.push(failing(name, rel + "/" + name, err));
          continue;
        }
        out.push(fileAt(bridge, path, name, rel + "/" + name, size));
      }
    }
  };
  await visit(root, top);
  return out;
}

/** Asks for a folder; its files (see walkShellFolder), or null when the person cancelled. */
export async function pickShellFolder(bridge, title) {
  const root = await bridge.dialog.open({ directory: true, title });
  if (!root) return null;
  return walkShellFolder(bridge, String(root));
}
