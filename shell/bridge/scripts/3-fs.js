// File-system module: files and folders at absolute paths, within the folder
// scope the shell checks.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke, invokeQuoted } = bridge.core;
  const p = (path) => String(path);
  // The shell sends a file's bytes as base64, read here a slice at a time with
  // a turn for the page between slices: a file of a few megabytes decoded at
  // once would hold the page for several frames.
  const B64_SLICE = 1 << 18; // a multiple of 4: each slice decodes on its own
  // one channel for every turn, messages answering the oldest waiting turn first
  let channel = null;
  const waiting = [];
  const turn = () =>
    new Promise((resolve) => {
      if (typeof MessageChannel !== "function") return void setTimeout(resolve, 0);
      if (!channel) {
        channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const next = waiting.shift();
          if (!waiting.length && typeof channel.port1.unref === "function") channel.port1.unref();
          if (next) next();
        };
      }
      if (!waiting.length && typeof channel.port1.ref === "function") channel.port1.ref();
      waiting.push(resolve);
      channel.port2.postMessage(null);
    });
  const bytesOf = async (b64) => {
    const s = String(b64);
    if (s.length % 4 !== 0) {
      const bin = atob(s);
      return Uint8Array.from(bin, (c) => c.charCodeAt(0));
    }
    const pad = s.endsWith("==") ? 2 : s.endsWith("=") ? 1 : 0;
    const out = new Uint8Array((s.length / 4) * 3 - pad);
    let at = 0;
    for (let i = 0; i < s.length; i += B64_SLICE) {
      const bin = atob(s.slice(i, i + B64_SLICE));
      for (let j = 0; j < bin.length; j++) out[at + j] = bin.charCodeAt(j);
      at += bin.length;
      if (i + B64_SLICE < s.length) await turn();
    }
    return out;
  };
  // The reply's base64 is cut out of it unparsed (base64 needs no escapes).
  const base64Of = (literal) => {
    if (typeof literal !== "string" || literal[0] !== '"') throw new TypeError("the shell's answer holds no bytes");
    return literal.indexOf("\\") < 0 ? literal.slice(1, -1) : JSON.parse(literal);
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
    readFile: (path) => invokeQuoted("fs.readFile", { path: p(path) }, {}).then((literal) => bytesOf(base64Of(literal))),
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
