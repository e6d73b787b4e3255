// The page's main script: runs once, settles language and theme, chooses the
// store, restores what local storage lost, then draws the root view.
import { settleLanguage } from "../foundation/lang.js";
import { startTheme, settleReducedMotion, applyPlatformClass, installSendLaunch } from "../foundation/theme.js";
import { applyChatInputHeight } from "../foundation/chat.js";
import { chooseStorage } from "../storage/store.js";
import { startApp } from "../app/start.js";

settleLanguage();
startTheme();
settleReducedMotion();
applyPlatformClass();
installSendLaunch();
chooseStorage();
applyChatInputHeight();
startApp();
