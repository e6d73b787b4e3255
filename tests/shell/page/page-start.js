// The first script of a bench page in the test build (build.mjs puts it
// before every other script there). Until the page's own script says it runs
// (`pageStarted` in page-kit.js), an error of any script of the page is posted
// at once to the bench's report server as the page's report, so that a bench
// whose script never runs fails with the reason instead of waiting out its
// case. It imports nothing and reaches the shell's services directly: it must
// run whatever the scripts after it need.
(() => {
  const bridge = window.__PENMOOR__;
  let watching = true;

  async function report(text) {
    if (!watching || !bridge || !bridge.fs || !bridge.http) return;
    watching = false; // the first failure is the reason; what follows it is its echo
    try {
      const orders = JSON.parse(await bridge.fs.readTextFile((await bridge.path.appDataDir()) + "/shell-test.json"));
      await bridge.http.fetch(`https://127.0.0.1:${orders.port}/report`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ error: "the page's script failed before it started: " + text }),
      });
    } catch {
      // no report server to tell: the bench's own wait for the page's start ends it
    }
  }

  const where = (ev) => (ev.filename ? ` (${String(ev.filename).split("/").pop()}:${ev.lineno}:${ev.colno})` : "");
  const stackOf = (err) => (err && err.stack ? "\n" + err.stack : "");
  window.addEventListener("error", (ev) => report(String(ev.message || "an error") + where(ev) + stackOf(ev.error)));
  window.addEventListener("unhandledrejection", (ev) => report("unhandled rejection: " + String(ev.reason && ev.reason.message ? ev.reason.message : ev.reason) + stackOf(ev.reason)));
  window.__pageStart = {
    /** The page's script runs: its own reports say what goes wrong from here. */
    started() {
      watching = false;
    },
  };
})();
