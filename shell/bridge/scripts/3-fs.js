// File-system module: files and folders at absolute paths, within the folder
// scope the shell checks.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke, invokeQuoted } = bridge.core;
  const p = (path) => String(path);
  // The shell sends a file's bytes as base64.
  const bytesOf = (b64) => {
    const bin = atob(String(b64));
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  };
  // With { quoted: true } a text goes and comes as its JSON string literal
  // (see invokeQuoted), one that goes also as the pieces of its literal, in
  // order: the page makes and reads a long one in slices. The
  // mark is on the function, so a wrapper around it does not claim it.
  const quotedToo = (fn) => Object.assign(fn, { quotedText: true });
  bridge.fs = {
    exists: (path) => invoke("fs.exists", { path: p(path) }),
    mkdir: (path, o = {}) => invoke("fs.mkdir", { path: p(path), recursive: !!o.recursive }).then(() => undefined),
    readDir: (path) => invoke("fs.readDir", { path: p(path) }),
    readFile: (path) => invoke("fs.readFile", { path: p(path) }).then(bytesOf),
    readTextFile: quotedToo((path, o = {}) =>
      o && o.quoted ? invokeQuoted("fs.readTextFile", { path: p(path) }) : invoke("fs.readTextFile", { path: p(path) })),
    writeTextFile: quotedToo((path, text, o = {}) => {
      const args = { path: p(path) };
      if (Number.isInteger(o.mode)) args.mode = o.mode;
      if (o.quoted) return invokeQuoted("fs.writeTextFile", args, { text: Array.isArray(text) ? text.map(String) : String(text) }).then(() => undefined);
      args.text = String(text);
      return invoke("fs.writeTextFile", args).then(() => undefined);
    }),
    remove: (path, o = {}) => invoke("fs.remove", { path: p(path), recursive: !!o.recursive }).then(() => undefined),
    stat: (path) => invoke("fs.stat", { path: p(path) }),
  };
})();
