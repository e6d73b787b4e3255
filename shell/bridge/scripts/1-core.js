// Core bridge: defines window.__PENMOOR__ with the call mechanism and the
// shell's own modules (application information, paths, events). Injected
// before any script of the page, into the application's own top page only.
(() => {
  "use strict";
  if (window.__PENMOOR__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.penmoor;
  if (!handler) return;
  // The shell answers every call with the text of its envelope as the message
  // of a refusal: plain text, for which the shell makes no script value of its
  // own. A refusal that carries no envelope (the engine's own) stays an error.
  const post = (message) =>
    handler.postMessage(message).then(
      () => {
        throw new Error("the shell answered without an envelope");
      },
      (err) => {
        const text = err && typeof err.message === "string" ? err.message : "";
        if (!text.startsWith("{")) throw err;
        return text;
      },
    );
  // The shell hands this script alone a token for the run; a call without it is refused.
  const token = typeof __penmoorToken === "string" ? __penmoorToken : "";

  // Every call is checked by the shell; a refusal or failure comes back as
  // {"err": message, "code"?} and rejects with an Error carrying that message,
  // and the code where the shell gives one ("NotFound": nothing is there).
  async function invoke(op, args) {
    return settled(JSON.parse(await post(JSON.stringify({ op: String(op), args: args == null ? {} : args, token }))));
  }

  function settled(reply) {
    if (Object.prototype.hasOwnProperty.call(reply, "err")) {
      const err = new Error(reply.err);
      if (typeof reply.code === "string" && reply.code) err.code = reply.code;
      throw err;
    }
    return reply.ok;
  }

  // A JSON string literal, whole or as pieces to be joined in order: quotes at
  // both ends, the last one not escaped. Only the ends are checked (a full
  // scan, or joining the pieces, would be the long task this avoids); the
  // shell parses the call and checks every argument as for any other call.
  const isLiteral = (t) => {
    const pieces = Array.isArray(t) ? t : [t];
    if (!pieces.every((x) => typeof x === "string")) return false;
    const firstAt = pieces.findIndex((x) => x.length > 0);
    if (firstAt < 0 || pieces[firstAt][0] !== '"') return false;
    let k = 0;
    for (let i = pieces.length - 1, seenEnd = false; i >= 0; i--) {
      const x = pieces[i];
      for (let j = x.length - 1; j >= 0; j--) {
        if (!seenEnd) {
          if (x[j] !== '"') return false;
          seenEnd = true;
          // the opening quote alone is no literal
          if (i === firstAt && j === 0) return false;
          continue;
        }
        if (x[j] !== "\\") return k % 2 === 0;
        k++;
      }
    }
    return false;
  };
  const REPLY_HEAD = '{"ok":"';

  // For long texts: `quoted` maps argument names to their JSON string literals,
  // already made by the page a slice at a time, and spliced into the call as
  // they are rather than quoted again here in one long task. The answer comes
  // back the same way: the JSON text of its value (for a text, its literal, cut
  // out of the reply unparsed), for the page to read in slices.
  async function invokeQuoted(op, args, quoted) {
    let head = JSON.stringify(args == null ? {} : args).slice(0, -1);
    for (const name of Object.keys(quoted || {})) {
      const literal = quoted[name];
      if (!isLiteral(literal)) throw new TypeError("not a JSON string literal: " + name);
      head += (head.length > 1 ? "," : "") + JSON.stringify(name) + ":";
      for (const piece of Array.isArray(literal) ? literal : [literal]) head += piece;
    }
    const reply = await post('{"op":' + JSON.stringify(String(op)) + ',"args":' + head + '},"token":' + JSON.stringify(token) + "}");
    const text = String(reply);
    if (text.startsWith(REPLY_HEAD) && text.endsWith('"}')) return text.slice(REPLY_HEAD.length - 1, -1);
    const value = settled(JSON.parse(text));
    return value === undefined ? undefined : JSON.stringify(value);
  }

  const app = {
    getVersion: () => invoke("app.getVersion"),
    getName: () => invoke("app.getName"),
    getIdentifier: () => invoke("app.getIdentifier"),
    // `fn` runs when the program is about to end (it may return a promise);
    // gives the function that takes it back.
    beforeQuit(fn) {
      if (typeof fn !== "function") throw new TypeError("beforeQuit takes a function");
      const own = { fn };
      quitHandlers.add(own);
      return () => { quitHandlers.delete(own); };
    },
  };

  // Quitting. The shell hands the page its keys one after another, each once
  // the one before was handled, and asks before the program ends, telling how
  // many key events (presses and releases) it had handed over by then: the
  // answer waits until the page has seen them all (or `waitMs` passed), so
  // the last keys typed are handled before the handlers write what is pending.
  const quitHandlers = new Set();
  let keysSeen = 0;
  let keyWaiters = [];
  const seeKey = () => {
    keysSeen++;
    if (keyWaiters.length) keyWaiters = keyWaiters.filter((w) => !w());
  };
  window.addEventListener("keydown", seeKey, true);
  window.addEventListener("keyup", seeKey, true);
  const keysHandled = (count, waitMs) =>
    new Promise((resolve) => {
      const check = () => {
        if (keysSeen < count) return false;
        // the key's own work (its input, the saves it starts) ends first
        setTimeout(resolve, 0);
        return true;
      };
      if (check()) return;
      keyWaiters.push(check);
      setTimeout(resolve, Math.max(0, Number(waitMs) || 0));
    });
  Object.defineProperty(app, "__beforeQuit", {
    async value(keysSent, waitMs) {
      await keysHandled(Number(keysSent) || 0, waitMs);
      await Promise.allSettled([...quitHandlers].map(async ({ fn }) => fn()));
      return true;
    },
  });

  const folder = (directory) => () => invoke("path.resolveDirectory", { directory });
  const path = {
    appDataDir: folder("AppData"),
    homeDir: folder("Home"),
    documentDir: folder("Document"),
    cacheDir: folder("AppCache"),
    join: (...paths) => invoke("path.join", { paths: paths.map(String) }),
  };

  const listeners = new Map();
  let nextListener = 1;
  const event = {
    async listen(name, handler) {
      await invoke("event.listen", { event: String(name) });
      const id = nextListener++;
      listeners.set(id, { name: String(name), handler });
      return () => { listeners.delete(id); };
    },
    emit: (name, payload) => invoke("event.emit", { event: String(name), payload: payload === undefined ? null : payload }),
  };
  // The shell hands emitted events back through this.
  Object.defineProperty(event, "__deliver", {
    value(name, payload) {
      for (const { name: n, handler } of [...listeners.values()]) {
        if (n !== name) continue;
        try { handler({ event: name, payload }); } catch (e) { setTimeout(() => { throw e; }); }
      }
    },
  });

  Object.defineProperty(window, "__PENMOOR__", {
    value: { core: { invoke, invokeQuoted }, app, path, event },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
