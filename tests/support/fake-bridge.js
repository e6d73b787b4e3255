// An in-memory stand-in for the desktop shell's bridge (shell/bridge/README.md),
// for unit tests in Node and for browser tests, where it is installed as
// `window.__PENMOOR__` by an init script before the page's first script runs.
//
// It keeps files, folders and credential-store entries in memory (in a browser
// also in session storage, so they survive a reload), enforces the folder scope,
// the HTTP allow-list and the link pattern the way the shell does, and records
// what was called. Tests read it back and can make chosen operations fail:
//
//   Node:     const bridge = createFakeBridge({ files: { … } });
//             bridge.__fake.fail("fs.writeTextFile", "disk full", { match: "usage", times: 1 });
//             bridge.__fake.appDataFiles()  →  { "usage-v1.json": "…" }
//   Browser:  await openPage(b.browser, url, { initScripts: [fakeBridgeScript({ … })] });
//             await fakeBridgeState(page)  →  { files, appData, keyring, opened, dialogs, log }
//             await page.evaluate(() => window.__PENMOOR__.__fake.fail("keyring.set"));
//
// Options (all optional; JSON only, except `fetch` in Node):
//   home, appData, documents, cache      folder paths (defaults under /home/person)
//   version                              what app.getVersion gives ("0.4.1")
//   files    { path: text }              files present at start (their folders are made)
//   dirs     [path]                      further folders present at start
//   keyring  { ref: secret }             credential-store entries present at start
//   fail     [{ op, message, match, times, code }]  failures to inject (op "*" is any)
//   saveDialog  path | null | [answers]  what the Save dialog answers (null: cancelled)
//   openDialog  path | null | [answers]  what the Open dialog answers; without it the
//                                        fake has no Open dialog (as a shell before it had one)
//   ask      true | false | [answers]    what the yes-or-no dialog answers
//   print    "printed" | "cancelled"     what the print dialog answers (default "printed")
//   hosts    { host: "http://127.0.0.1:port" }  where allowed HTTPS hosts are served in tests
//   allowedHosts [host]                  the HTTP allow-list (default: shell/context/service-hosts.json)
//   persist  session-storage key, or false (browser default "__pm_fake_bridge")
//   fetch    (url, init) => Response     Node only: answers the HTTP service
import { readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const HOSTS_FILE = join(dirname(fileURLToPath(import.meta.url)), "../../shell/context/service-hosts.json");

export function allowListedHosts() {
  return JSON.parse(readFileSync(HOSTS_FILE, "utf8")).hosts.map((h) => h.host);
}

/** A fake bridge object for Node tests (not installed anywhere; pass it as the window's `__PENMOOR__`). */
export function createFakeBridge(options = {}) {
  return buildFakeBridge(null, { allowedHosts: allowListedHosts(), persist: false, ...options });
}

/** The init-script text that installs the fake bridge in a page. */
export function fakeBridgeScript(options = {}) {
  const opts = { allowedHosts: allowListedHosts(), ...options };
  delete opts.fetch;
  return `(${buildFakeBridge.toString()})(window, ${JSON.stringify(opts)});`;
}

/** What the fake bridge in `page` holds and recorded (see `__fake.snapshot`). */
export function fakeBridgeState(page) {
  return page.evaluate(() => window.__PENMOOR__.__fake.snapshot());
}

// Everything below runs in the page as written: no references outside this function.
function buildFakeBridge(win, options) {
  const home = options.home || "/home/person";
  const o = {
    home,
    appData: options.appData || home + "/.local/share/com.penmoor.app",
    documents: options.documents || home + "/Documents",
    cache: options.cache || home + "/.cache/com.penmoor.app",
    version: options.version || "0.4.1",
    allowedHosts: options.allowedHosts || [],
    hosts: options.hosts || {},
  };
  const persistKey = options.persist === undefined ? (win ? "__pm_fake_bridge" : false) : options.persist;
  const LINK_RE = /^((mailto:\w+)|(tel:\w+)|(https?:\/\/\w+)).+/;

  // ---- paths -----------------------------------------------------------------
  function normalize(path) {
    const s = String(path);
    if (!s.startsWith("/")) return null;
    const out = [];
    for (const part of s.split("/")) {
      if (!part || part === ".") continue;
      if (part === "..") out.pop();
      else out.push(part);
    }
    return "/" + out.join("/");
  }
  const parentOf = (p) => (p === "/" ? null : p.slice(0, p.lastIndexOf("/")) || "/");
  const baseName = (p) => p.slice(p.lastIndexOf("/") + 1);
  const under = (p, root) => p === root || p.startsWith(root + "/");

  // ---- state -----------------------------------------------------------------
  function freshState() {
    const st = {
      files: {},
      dirs: ["/", o.home, o.documents],
      keyring: { ...(options.keyring || {}) },
      picked: [],
      opened: [],
      dialogs: [],
      log: [],
      failures: (options.fail || []).map((f) => ({ times: null, ...f })),
      saveAnswers: Array.isArray(options.saveDialog) ? options.saveDialog.slice() : null,
      saveAnswer: Array.isArray(options.saveDialog) ? null : options.saveDialog ?? null,
      openAnswers: Array.isArray(options.openDialog) ? options.openDialog.slice() : null,
      openAnswer: Array.isArray(options.openDialog) ? null : options.openDialog ?? null,
      pickedToRead: [],
      askAnswers: Array.isArray(options.ask) ? options.ask.slice() : null,
      askAnswer: Array.isArray(options.ask) ? true : options.ask ?? true,
    };
    for (const d of options.dirs || []) makeDirs(st, normalize(d));
    for (const [path, text] of Object.entries(options.files || {})) {
      const p = normalize(path);
      makeDirs(st, parentOf(p));
      st.files[p] = { text: String(text), mode: 0o644, mtime: Date.now() };
    }
    return st;
  }
  function makeDirs(st, p) {
    for (let d = p; d && !st.dirs.includes(d); d = parentOf(d)) st.dirs.push(d);
  }
  let state = null;
  if (persistKey && win) {
    try {
      state = JSON.parse(win.sessionStorage.getItem(persistKey) || "null");
    } catch {
      state = null;
    }
  }
  if (!state) state = freshState();
  function save() {
    if (!persistKey || !win) return;
    try {
      win.sessionStorage.setItem(persistKey, JSON.stringify(state));
    } catch {
      // a test that fills session storage gets no persistence
    }
  }
  save();

  // ---- checks ----------------------------------------------------------------
  const fail = (message) => Promise.reject(new Error(message));
  function injected(op, args) {
    if (!state.failures.length) return null;
    const seen = JSON.stringify(args || {});
    for (const f of state.failures) {
      if (f.op !== op && f.op !== "*") continue;
      if (f.match && !seen.includes(f.match)) continue;
      if (f.times !== null && f.times !== undefined) {
        if (f.times <= 0) continue;
        f.times -= 1;
      }
      const err = new Error(f.message || `${op} failed`);
      if (f.code) err.code = f.code;
      return err;
    }
    return null;
  }
  function inScope(p) {
    const roots = [
      o.appData,
      o.documents + "/Penmoor Backups",
      o.home + "/Library/Mobile Documents/com~apple~CloudDocs/Penmoor Backups",
    ];
    return roots.some((r) => under(p, r)) || state.picked.includes(p);
  }
  const READS = ["fs.exists", "fs.readDir", "fs.readFile", "fs.readTextFile", "fs.stat"];
  function scoped(op, path) {
    const p = normalize(path);
    const readable = p && READS.includes(op) && (state.pickedToRead || []).some((r) => under(p, r));
    if (!p || !(inScope(p) || readable)) throw new Error(`not allowed: ${op} ${path}`);
    return p;
  }
  // A text written as its literal is kept so and read back so, as the shell
  // does it off the page's thread: a literal that came in pieces goes back as
  // those pieces. It is read out only when something asks for the text itself
  // (a plain read, a test looking at the files).
  function quotedFile(literal, mode) {
    let text;
    return {
      literal,
      get text() {
        if (text === undefined) text = JSON.parse(Array.isArray(literal) ? literal.join("") : literal);
        return text;
      },
      mode,
      mtime: Date.now(),
      stamp: nextStamp(),
    };
  }
  // Each file written gets a stamp of its own: the version the shell hands out with a piece read.
  function nextStamp() {
    state.stamps = (state.stamps || 0) + 1;
    return state.stamps;
  }
  function redact(op, args) {
    if (op === "keyring.set") return { ref: args.ref, secret: "<secret>" };
    if (op === "fs.writeTextFile") return { path: args.path, length: args.literal !== undefined ? undefined : String(args.text).length, mode: args.mode };
    if (op === "http.fetch") return { url: args.url, method: (args.init && args.init.method) || "GET" };
    return args;
  }

  // ---- operations ------------------------------------------------------------
  const isDir = (p) => state.dirs.includes(p);
  const isFile = (p) => Object.prototype.hasOwnProperty.call(state.files, p);
  // As the shell does: a path that is not there carries the code "NotFound".
  const noSuch = (p) => Object.assign(new Error(`No such file or directory (os error 2): ${p}`), { code: "NotFound" });
  const byteLength = (s) => new TextEncoder().encode(s).length;

  const ops = {
    "app.getVersion": () => o.version,
    "app.getName": () => "Penmoor",
    "app.getIdentifier": () => "com.penmoor.app",
    "path.appDataDir": () => o.appData,
    "path.homeDir": () => o.home,
    "path.documentDir": () => o.documents,
    "path.cacheDir": () => o.cache,
    "path.join": ({ parts }) => {
      const joined = parts.map(String).join("/");
      return joined.startsWith("/") ? normalize(joined) : normalize("/" + joined).slice(1);
    },
    "fs.exists": ({ path }) => {
      const p = scoped("fs.exists", path);
      return isDir(p) || isFile(p);
    },
    "fs.mkdir": ({ path, options }) => {
      const p = scoped("fs.mkdir", path);
      const recursive = !!(options && options.recursive);
      if (isFile(p)) throw new Error(`File exists (os error 17): ${p}`);
      if (isDir(p)) {
        if (recursive) return undefined;
        throw new Error(`File exists (os error 17): ${p}`);
      }
      if (!recursive && !isDir(parentOf(p))) throw noSuch(p);
      makeDirs(state, p);
      save();
      return undefined;
    },
    "fs.readDir": ({ path }) => {
      const p = scoped("fs.readDir", path);
      if (!isDir(p)) throw noSuch(p);
      const out = [];
      for (const d of state.dirs) if (d !== p && parentOf(d) === p) out.push({ name: baseName(d), isDirectory: true, isFile: false, isSymlink: false });
      for (const f of Object.keys(state.files)) if (parentOf(f) === p) out.push({ name: baseName(f), isDirectory: false, isFile: true, isSymlink: false });
      return out;
    },
    "fs.readTextFile": ({ path, quoted }) => {
      const p = scoped("fs.readTextFile", path);
      if (!isFile(p)) throw isDir(p) ? new Error(`Is a directory (os error 21): ${p}`) : noSuch(p);
      if (quoted) return state.files[p].literal !== undefined ? state.files[p].literal : JSON.stringify(state.files[p].text);
      return state.files[p].text;
    },
    "fs.readFile": ({ path, offset, length }) => {
      const p = scoped("fs.readFile", path);
      if (!isFile(p)) throw isDir(p) ? new Error(`Is a directory (os error 21): ${p}`) : noSuch(p);
      const bytes = new TextEncoder().encode(state.files[p].text);
      if (offset === undefined) return Array.from(bytes);
      // one piece, as the shell gives it: its bytes as base64, the file's size and version
      const piece = bytes.subarray(offset, offset + length);
      let bin = "";
      for (const b of piece) bin += String.fromCharCode(b);
      return { data: btoa(bin), size: bytes.length, version: p + ":" + (state.files[p].stamp || 0) };
    },
    "fs.writeTextFile": ({ path, text, literal, options }) => {
      const p = scoped("fs.writeTextFile", path);
      if (isDir(p)) throw new Error(`Is a directory (os error 21): ${p}`);
      if (!isDir(parentOf(p))) throw noSuch(p);
      const mode = options && options.mode !== undefined ? options.mode : isFile(p) ? state.files[p].mode : 0o644;
      state.files[p] = literal !== undefined ? quotedFile(literal, mode) : { text: String(text), mode, mtime: Date.now(), stamp: nextStamp() };
      save();
      return undefined;
    },
    "fs.remove": ({ path, options }) => {
      const p = scoped("fs.remove", path);
      if (isFile(p)) {
        delete state.files[p];
      } else if (isDir(p)) {
        const inside = (x) => x !== p && under(x, p);
        const busy = state.dirs.some(inside) || Object.keys(state.files).some(inside);
        if (busy && !(options && options.recursive)) throw new Error(`Directory not empty (os error 39): ${p}`);
        state.dirs = state.dirs.filter((d) => !under(d, p));
        for (const f of Object.keys(state.files)) if (under(f, p)) delete state.files[f];
      } else {
        throw noSuch(p);
      }
      save();
      return undefined;
    },
    "fs.stat": ({ path }) => {
      const p = scoped("fs.stat", path);
      if (isFile(p)) return { size: byteLength(state.files[p].text), isDirectory: false, isFile: true, isSymlink: false, mtime: state.files[p].mtime };
      if (isDir(p)) return { size: 4096, isDirectory: true, isFile: false, isSymlink: false, mtime: 0 };
      throw noSuch(p);
    },
    "dialog.save": ({ options: opts }) => {
      const answer = state.saveAnswers ? (state.saveAnswers.length ? state.saveAnswers.shift() : null) : state.saveAnswer;
      state.dialogs.push({ kind: "save", options: opts || {}, answer });
      const p = answer === null || answer === undefined ? null : normalize(answer);
      if (p && !state.picked.includes(p)) state.picked.push(p);
      save();
      return p;
    },
    "dialog.open": ({ options: opts }) => {
      const answer = state.openAnswers ? (state.openAnswers.length ? state.openAnswers.shift() : null) : state.openAnswer;
      state.dialogs.push({ kind: "open", options: opts || {}, answer });
      const p = answer === null || answer === undefined ? null : normalize(answer);
      state.pickedToRead = state.pickedToRead || [];
      if (p && !state.pickedToRead.includes(p)) state.pickedToRead.push(p);
      save();
      return p;
    },
    "dialog.ask": ({ message, options: opts }) => {
      const answer = state.askAnswers ? (state.askAnswers.length ? state.askAnswers.shift() : true) : state.askAnswer;
      state.dialogs.push({ kind: "ask", message, options: opts || {}, answer: !!answer });
      save();
      return !!answer;
    },
    "dialog.message": ({ message, options: opts }) => {
      state.dialogs.push({ kind: "message", message, options: opts || {} });
      save();
      return undefined;
    },
    "dialog.print": ({ html, options: opts }) => {
      const answer = options.print || "printed";
      state.dialogs.push({ kind: "print", html: String(html), options: opts || {}, answer });
      save();
      return answer;
    },
    "opener.openUrl": ({ url }) => {
      if (!LINK_RE.test(String(url))) throw new Error(`not allowed: opener.openUrl ${url}`);
      state.opened.push(String(url));
      save();
      return undefined;
    },
    "keyring.set": ({ ref, secret }) => {
      state.keyring[ref] = String(secret);
      save();
      return undefined;
    },
    "keyring.get": ({ ref }) => {
      if (!Object.prototype.hasOwnProperty.call(state.keyring, ref)) throw new Error(`no credential-store entry ${ref}`);
      return state.keyring[ref];
    },
    "keyring.delete": ({ ref }) => {
      delete state.keyring[ref];
      save();
      return undefined;
    },
    "event.emit": ({ name, payload }) => {
      for (const h of listeners[name] || []) h({ event: name, payload });
      return undefined;
    },
    "http.fetch": ({ url, init }) => {
      let u;
      try {
        u = new URL(String(url));
      } catch {
        throw new Error(`not allowed: http.fetch ${url}`);
      }
      if (u.protocol !== "https:" || !o.allowedHosts.includes(u.hostname) || u.port) throw new Error(`not allowed: http.fetch ${url}`);
      const opts = { ...(init || {}) };
      if (options.fetch) return options.fetch(String(url), opts);
      const base = o.hosts[u.hostname];
      if (!base) throw new Error(`error sending request for url (${url}): no network in tests`);
      const fetchFn = win ? win.fetch.bind(win) : fetch;
      return fetchFn(base.replace(/\/+$/, "") + u.pathname + u.search, opts);
    },
  };
  const listeners = {};

  async function invoke(op, args = {}) {
    const impl = ops[op];
    state.log.push({ op, args: redact(op, args) });
    if (!impl) throw new Error(`not allowed: ${op}`);
    const err = injected(op, args);
    if (err) {
      save();
      throw err;
    }
    return impl(args);
  }

  const bridge = {
    core: { invoke },
    app: {
      getVersion: () => invoke("app.getVersion"),
      getName: () => invoke("app.getName"),
      getIdentifier: () => invoke("app.getIdentifier"),
    },
    path: {
      appDataDir: () => invoke("path.appDataDir"),
      homeDir: () => invoke("path.homeDir"),
      documentDir: () => invoke("path.documentDir"),
      cacheDir: () => invoke("path.cacheDir"),
      join: (...parts) => invoke("path.join", { parts }),
    },
    event: {
      listen: async (name, handler) => {
        (listeners[name] = listeners[name] || []).push(handler);
        return () => {
          listeners[name] = (listeners[name] || []).filter((h) => h !== handler);
        };
      },
      emit: (name, payload) => invoke("event.emit", { name, payload }),
    },
    dialog: {
      ...(options.openDialog !== undefined ? { open: (opts) => invoke("dialog.open", { options: opts }) } : {}),
      save: (opts) => invoke("dialog.save", { options: opts }),
      ask: (message, opts) => invoke("dialog.ask", { message, options: opts }),
      message: (message, opts) => invoke("dialog.message", { message, options: opts }),
      print: (html, opts) => invoke("dialog.print", { html, options: opts }),
    },
    fs: {
      exists: (path) => invoke("fs.exists", { path }),
      mkdir: (path, opts) => invoke("fs.mkdir", { path, options: opts }),
      readDir: (path) => invoke("fs.readDir", { path }),
      readFile: (path) => invoke("fs.readFile", { path }).then((bytes) => new Uint8Array(bytes)),
      // { quoted: true }: the text goes and comes as its JSON string literal, as in the shell.
      readTextFile: Object.assign(
        (path, opts) => (opts && opts.quoted ? invoke("fs.readTextFile", { path, quoted: true }) : invoke("fs.readTextFile", { path })),
        { quotedText: true },
      ),
      writeTextFile: Object.assign(
        async (path, text, opts) => {
          if (!(opts && opts.quoted)) return invoke("fs.writeTextFile", { path, text, options: opts });
          // one literal, or its pieces in order (only the ends are looked at, as the shell's page side does)
          const literal = Array.isArray(text) ? text.map(String).filter((x) => x) : String(text);
          const first = Array.isArray(literal) ? literal[0] || "" : literal;
          const last = Array.isArray(literal) ? literal[literal.length - 1] || "" : literal;
          const ends = Array.isArray(literal) && literal.length > 1 ? first[0] === '"' && last[last.length - 1] === '"' : first.length >= 2 && first[0] === '"' && first[first.length - 1] === '"';
          if (!ends) throw new TypeError("not a JSON string literal");
          const { quoted, ...rest } = opts;
          return invoke("fs.writeTextFile", { path, literal, options: rest });
        },
        { quotedText: true },
      ),
      remove: (path, opts) => invoke("fs.remove", { path, options: opts }),
      stat: (path) => invoke("fs.stat", { path }),
      version: (path) => invoke("fs.readFile", { path, offset: 0, length: 1 }).then((piece) => String(piece.version)),
    },
    http: {
      fetch: (url, init) => invoke("http.fetch", { url, init }),
    },
    opener: {
      openUrl: (url) => invoke("opener.openUrl", { url }),
    },
    keyring: {
      set: (ref, secret) => invoke("keyring.set", { ref, secret }),
      get: (ref) => invoke("keyring.get", { ref }),
      delete: (ref) => invoke("keyring.delete", { ref }),
    },
  };

  // ---- what tests read and steer -------------------------------------------
  const texts = (pick) => {
    const out = {};
    for (const [p, f] of Object.entries(state.files)) {
      const name = pick(p);
      if (name !== null) out[name] = f.text;
    }
    return out;
  };
  const fake = {
    options: o,
    files: () => texts((p) => p),
    appDataFiles: () => texts((p) => (parentOf(p) === o.appData ? baseName(p) : null)),
    fileModes: () => Object.fromEntries(Object.entries(state.files).map(([p, f]) => [p, f.mode])),
    dirs: () => state.dirs.slice().sort(),
    keyring: () => ({ ...state.keyring }),
    opened: () => state.opened.slice(),
    dialogs: () => state.dialogs.slice(),
    log: () => state.log.slice(),
    clearLog() {
      state.log = [];
      save();
    },
    snapshot: () => ({
      files: fake.files(),
      appData: fake.appDataFiles(),
      dirs: fake.dirs(),
      keyring: fake.keyring(),
      opened: fake.opened(),
      dialogs: fake.dialogs(),
      log: fake.log(),
    }),
    /** Makes `op` ("fs.writeTextFile", "keyring.get", "*") fail with `message` (and `code`, as "NotFound"); `match` narrows it to calls whose arguments contain the text; `times` limits it. */
    fail(op, message, { match, times, code } = {}) {
      state.failures.push({ op, message: message || `${op} failed`, match: match || null, times: times ?? null, code: code || null });
      save();
    },
    clearFailures() {
      state.failures = [];
      save();
    },
    setFile(path, text) {
      const p = normalize(path);
      makeDirs(state, parentOf(p));
      state.files[p] = { text: String(text), mode: 0o644, mtime: Date.now(), stamp: nextStamp() };
      save();
    },
    removeFile(path) {
      delete state.files[normalize(path)];
      save();
    },
    setKey(ref, secret) {
      state.keyring[ref] = String(secret);
      save();
    },
    answerSaveDialog(answer) {
      state.saveAnswers = null;
      state.saveAnswer = answer;
      save();
    },
    answerAsk(answer) {
      state.askAnswers = null;
      state.askAnswer = answer;
      save();
    },
    reset() {
      state = freshState();
      save();
    },
  };
  bridge.__fake = fake;

  if (win) {
    win.__PENMOOR__ = bridge;
    // As the shell's own script does: confirmations become the native yes-or-no question.
    win.confirm = (message) => bridge.dialog.ask(message);
  }
  return bridge;
}
