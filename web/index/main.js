// The page's main script: runs once, settles language and theme, chooses the
// store, restores what local storage lost, then draws the root view.
import { settleLanguage } from "../foundation/lang.js";

settleLanguage();
document.getElementById("app-root").textContent = "Penmoor";
