// The real Write screen on a page of its own, with its AI hooks reachable from
// the test as `window.__w` (until the chat starts the AIs' work, the test does).
import { e, createRoot, flushSync } from "../../web/foundation/react.js";
import { beforeFirstRender } from "../../web/app/start.js";
import { WriteModeApp } from "../../web/write/app.js";

window.__startWrite = async () => {
  await beforeFirstRender();
  const root = createRoot(document.getElementById("app-root"));
  flushSync(() =>
    root.render(
      e(WriteModeApp, {
        onWorkspace: (w) => {
          window.__w = w.ai;
        },
      }),
    ),
  );
};
