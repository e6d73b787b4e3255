// A small page for the AI layer's browser tests: the live replies drawn in a
// chat log, and the provider call, reachable from the test as `window.__ai`.
import { e, createRoot, flushSync } from "../../web/foundation/react.js";
import { setLang } from "../../web/foundation/lang.js";
import { LiveReplies, liveReplies, liveReplyFor } from "../../web/ai/live.js";
import { callProvider } from "../../web/ai/call.js";

let root = null;
let props = null;

function draw() {
  flushSync(() => root.render(e(LiveReplies, props)));
}

window.__ai = {
  setLang,
  liveReplies,
  liveReplyFor,
  callProvider,
  /** Draws the live replies under the log's messages. */
  mount(p) {
    props = p;
    if (!root) root = createRoot(document.getElementById("live-mount"));
    draw();
  },
  /** Starts a call whose text streams into the live reply of `scope`; resolves to the answer. */
  liveCall(scope, collab, system, prompt) {
    const live = liveReplyFor(scope, collab);
    window.__ai.lastCall = callProvider(collab, system, prompt, live.opts).then(
      (text) => ({ text, cut: !!live.opts.cut }),
      (err) => ({ error: err.message }),
    );
    window.__ai.lastCall.finally(() => live.stop());
    return true;
  },
};
