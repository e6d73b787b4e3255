// Write mode alone on a page, for the race tests: the store is whatever the
// page offers (a gated hosting-page store in these tests), and the workspace
// is kept in `window.__w` after every render.
import { e, createRoot } from "../../web/foundation/react.js";
import { chooseStorage } from "../../web/storage/store.js";
import { WriteModeApp } from "../../web/write/app.js";

chooseStorage();
createRoot(document.getElementById("app-root")).render(
  e(WriteModeApp, {
    onWorkspace: (w) => {
      window.__w = w;
    },
  }),
);
