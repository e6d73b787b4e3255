// Core bridge: defines window.__PENMOOR__ with the call mechanism and the
// shell's own modules (application information, paths, events). Injected
// before any script of the page, into the application's own top page only.
(() => {
  "use strict";
  if (window.__PENMOOR__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.penmoor;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  // The shell hands this script alone a token for the run; a call without it is refused.
  const token = typeof __penmoorToken === "string" ? __penmoorToken : "";

  // Every call is checked by the shell; a refusal or failure comes back as
  // {"err": message, "code"?} and rejects with an Error carrying that message,
  // and the code where the shell gives one ("NotFound": nothing is there).
  async function invoke(op, args) {
    const reply = JSON.parse(await post(JSON.stringify({ op: String(op), args: args == null ? {} : args, token })));
    if (Object.prototype.hasOwnProperty.call(reply, "err")) {
      const err = new Error(reply.err);
      if (typeof reply.code === "string" && reply.code) err.code = reply.code;
      throw err;
    }
    return reply.ok;
  }

  const app = {
    getVersion: () => invoke("app.getVersion"),
    getName: () => invoke("app.getName"),
    getIdentifier: () => invoke("app.getIdentifier"),
  };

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
    value: { core: { invoke }, app, path, event },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
