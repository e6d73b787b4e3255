// Credential-store module: one entry per reference, under the application
// identifier.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke } = bridge.core;
  bridge.keyring = {
    set: (ref, secret) => invoke("keyring.set", { ref: String(ref), secret: String(secret) }).then(() => undefined),
    get: (ref) => invoke("keyring.get", { ref: String(ref) }),
    delete: (ref) => invoke("keyring.delete", { ref: String(ref) }).then(() => undefined),
  };
})();
