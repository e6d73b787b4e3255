// Link-opening module: addresses open in the default browser. Clicks on
// target="_blank" links to http(s), mailto or tel addresses go there too,
// instead of into the window.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke } = bridge.core;
  bridge.opener = {
    openUrl: (url) => invoke("opener.openUrl", { url: String(url) }).then(() => undefined),
  };
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const link = e.target && e.target.closest ? e.target.closest("a") : null;
    if (!link) return;
    const href = link.href;
    if (!href || link.target !== "_blank" || !/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    e.preventDefault();
    bridge.opener.openUrl(href).catch(() => {});
  });
})();
