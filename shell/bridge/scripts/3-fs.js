// File-system module: files and folders at absolute paths, within the folder
// scope the shell checks.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke } = bridge.core;
  const p = (path) => String(path);
  bridge.fs = {
    exists: (path) => invoke("fs.exists", { path: p(path) }),
    mkdir: (path, o = {}) => invoke("fs.mkdir", { path: p(path), recursive: !!o.recursive }).then(() => undefined),
    readDir: (path) => invoke("fs.readDir", { path: p(path) }),
    readTextFile: (path) => invoke("fs.readTextFile", { path: p(path) }),
    writeTextFile: (path, text, o = {}) => {
      const args = { path: p(path), text: String(text) };
      if (Number.isInteger(o.mode)) args.mode = o.mode;
      return invoke("fs.writeTextFile", args).then(() => undefined);
    },
    remove: (path, o = {}) => invoke("fs.remove", { path: p(path), recursive: !!o.recursive }).then(() => undefined),
    stat: (path) => invoke("fs.stat", { path: p(path) }),
  };
})();
