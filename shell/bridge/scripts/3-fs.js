// File-system module: files and folders at absolute paths, within the folder
// scope the shell checks.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke, invokeQuoted } = bridge.core;
  const p = (path) => String(path);
  // A file's bytes come a piece at a time, each piece a call of its own whose
  // base64 is decoded as it arrives: one answer of megabytes would hold the
  // shell's main thread (and with it the window's frames) while it is handed
  // over, and the page's thread while it is turned into a string. Every piece
  // names the version of the file the first one came from; a file that
  // changes on the way fails the piece ("Changed"), and the read starts again.
  const PIECE = 1 << 19;
  const TRIES = 3;
  // Where the engine decodes base64 itself, a piece's bytes are written
  // straight into the file's array; else through a string of its bytes, a
  // byte at a time (that loop alone held the page for several frames a piece).
  const nativeDecode = typeof Uint8Array.prototype.setFromBase64 === "function";
  const decodedLength = (b64) => {
    const n = b64.length;
    const pad = n && b64[n - 1] === "=" ? (b64[n - 2] === "=" ? 2 : 1) : 0;
    return Math.floor((n * 3) / 4) - pad;
  };
  const decodeInto = (out, at, data) => {
    const b64 = String(data);
    if (nativeDecode) {
      const n = decodedLength(b64);
      if (at + n > out.length) throw new Error("the shell's answer holds more bytes than the file");
      const { written } = out.subarray(at, at + n).setFromBase64(b64);
      if (written !== n) throw new Error("the shell's answer is not the file's bytes");
      return n;
    }
    const bin = atob(b64);
    if (at + bin.length > out.length) throw new Error("the shell's answer holds more bytes than the file");
    for (let j = 0; j < bin.length; j++) out[at + j] = bin.charCodeAt(j);
    return bin.length;
  };
  const readOnce = async (path) => {
    const first = await invoke("fs.readFile", { path, offset: 0, length: PIECE });
    const out = new Uint8Array(Number(first.size));
    let at = decodeInto(out, 0, first.data);
    while (at < out.length) {
      const piece = await invoke("fs.readFile", { path, offset: at, length: PIECE, expect: first.version });
      const got = decodeInto(out, at, piece.data);
      if (got === 0) throw Object.assign(new Error("cannot read " + path + ": the file changed while it was read"), { code: "Changed" });
      at += got;
    }
    return out;
  };
  const readFile = async (path) => {
    for (let tries = 1; ; tries++) {
      try {
        return await readOnce(path);
      } catch (err) {
        if (!err || err.code !== "Changed" || tries >= TRIES) throw err;
      }
    }
  };
  // A long text goes to the shell a piece at a time, each a call of its own of
  // at most WRITE_PIECE characters: one call of megabytes holds the page's
  // thread while it is handed over, and the shell's main thread (with it the
  // window's frames) while it is read. Handing a message over costs the page
  // far more per character past a few tens of thousands of characters (the
  // engine sends it another way), so the calls are short. The shell keeps the pieces in a file
  // beside the target and renames it over the target with the last one, so
  // the file is never half written; a piece that fails gives the write up.
  // The pieces are the literal's own (cut where its maker cut it, and a long
  // one cut again, never inside an escape nor a pair of surrogates), each
  // call's run of them closed by quotes of its own.
  const WRITE_PIECE = 1 << 15;
  // Where a piece longer than a call may be cut: at or just before `t`, never
  // between the halves of a pair of surrogates (each call's text crosses on
  // its own) nor inside an escape sequence.
  const safeCut = (s, t) => {
    const high = s.charCodeAt(t - 1);
    if (high >= 0xd800 && high <= 0xdbff) t--;
    const backslashesBefore = (i) => {
      let k = 0;
      while (i - k - 1 >= 0 && s.charCodeAt(i - k - 1) === 92) k++;
      return k;
    };
    if (backslashesBefore(t) % 2 === 1) return t - 1;
    for (let d = 2; d <= 5 && t - d >= 0; d++) {
      const j = t - d;
      if (s.charCodeAt(j) === 92 && s.charCodeAt(j + 1) === 117 && backslashesBefore(j) % 2 === 0) return j;
    }
    return t;
  };
  // The literal's pieces, none longer than a call takes.
  const cutPieces = function* (pieces) {
    for (const piece of pieces) {
      let at = 0;
      while (piece.length - at > WRITE_PIECE) {
        const end = safeCut(piece, at + WRITE_PIECE);
        yield piece.slice(at, end);
        at = end;
      }
      yield at ? piece.slice(at) : piece;
    }
  };
  const runsOf = (pieces) => {
    const runs = [];
    let run = [];
    let size = 0;
    for (const piece of cutPieces(pieces)) {
      if (run.length && size + piece.length > WRITE_PIECE) {
        runs.push(run);
        run = [];
        size = 0;
      }
      run.push(piece);
      size += piece.length;
    }
    if (run.length) runs.push(run);
    return runs;
  };
  // After the first piece (whose answer names the write), a few pieces go
  // without waiting for the answer to the one before: the shell carries out
  // the calls of one path one after another in the order they came, so they
  // land in order. Waiting for each answer in turn, a long text spent most of
  // its time between the calls. Each piece carries its index, and the shell
  // takes only the next one: a piece refused on its way (a call the shell
  // could not read, for one) leaves a gap that gives the write up there, and
  // the last piece, which lands the file, goes only once every earlier one
  // was taken. Any failure gives the write up.
  // Handing a piece over holds the page's thread for some milliseconds (the
  // engine copies its text into the message), so each piece goes in a task
  // of its own, with a turn for the page (a frame, a key) before the next:
  // several handed over in one task held the page for several frames.
  const AHEAD = 4;
  const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
  const writeInPieces = async (args, runs) => {
    const last = runs.length - 1;
    const first = JSON.parse(await invokeQuoted("fs.writeTextFile", { ...args, part: "first" }, { text: [...runs[0], '"'] }));
    const stage = String(first && first.stage);
    const piece = (part, index, text) => invokeQuoted("fs.writeTextFile", { path: args.path, part, stage, index }, { text });
    const going = [];
    let failed = null;
    try {
      for (let i = 1; i < last && !failed; i++) {
        await turn();
        going.push(piece("more", i, ['"', ...runs[i], '"']).catch((err) => (failed = failed || { err })));
        if (going.length >= AHEAD) await going.shift();
      }
      await Promise.all(going);
      if (failed) throw failed.err;
      await turn();
      await piece("last", last, ['"', ...runs[last]]);
    } catch (err) {
      invoke("fs.writeTextFile", { path: args.path, text: "", part: "cancel", stage }).catch(() => {});
      throw err;
    }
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
    readFile: (path) => readFile(p(path)),
    readTextFile: quotedToo((path, o = {}) =>
      o && o.quoted ? invokeQuoted("fs.readTextFile", { path: p(path) }) : invoke("fs.readTextFile", { path: p(path) })),
    writeTextFile: quotedToo((path, text, o = {}) => {
      const args = { path: p(path) };
      if (Number.isInteger(o.mode)) args.mode = o.mode;
      if (o.quoted) {
        const literal = Array.isArray(text) ? text.map(String).filter((x) => x) : String(text);
        const runs = Array.isArray(literal) ? runsOf(literal) : [];
        if (runs.length > 1) return writeInPieces(args, runs).then(() => undefined);
        return invokeQuoted("fs.writeTextFile", args, { text: literal }).then(() => undefined);
      }
      args.text = String(text);
      return invoke("fs.writeTextFile", args).then(() => undefined);
    }),
    remove: (path, o = {}) => invoke("fs.remove", { path: p(path), recursive: !!o.recursive }).then(() => undefined),
    stat: (path) => invoke("fs.stat", { path: p(path) }),
    // Which file stands at the path and how it stands (its device, inode,
    // size and times, as the shell hands out with each piece it reads): any
    // write to it, or a file put in its place, gives another. Cheap to ask:
    // one byte of the file is read.
    version: (path) => invoke("fs.readFile", { path: p(path), offset: 0, length: 1 }).then((piece) => String(piece.version)),
  };
})();
