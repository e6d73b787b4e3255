// Dialog module: Open (a file or a folder to read), Save, the yes-or-no
// question, a message and printing a page the application made. It also takes
// over confirm(), which then asks natively and answers asynchronously.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke } = bridge.core;
  const options = (o) => (typeof o === "string" ? { title: o } : o || {});
  const dialog = {
    open: (o) => invoke("dialog.open", options(o)),
    save: (o) => invoke("dialog.save", options(o)),
    ask: (message, o) => invoke("dialog.ask", { ...options(o), message: String(message ?? "") }),
    message: (message, o) => invoke("dialog.message", { ...options(o), message: String(message ?? "") }).then(() => undefined),
    print: (html, o) => invoke("dialog.print", { ...options(o), html: String(html ?? "") }),
  };
  bridge.dialog = dialog;
  window.confirm = (message) => dialog.ask(message);
})();
