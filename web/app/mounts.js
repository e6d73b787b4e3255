// What the root view mounts and calls from other parts of the page, in one
// place.
//
//   the mode screens        WriteModeApp, ReadModeApp, ThinkModeApp (no props besides `lang`)
//   the Settings drawer     SettingsPanel { lang, switchLang, onClose }
//   the knowledge base      KnowledgePanel { tab, open, openWords, onClose, onOpenReading }
//   the first-run guide     WelcomeGuide { onClose }
//   the release notes       WhatsNewDialog { version, all, onShowAll, onClose }, WHATS_NEW, isNewerVersion, WHATS_NEW_EVENT
//   the update check        checkForUpdate() → UpdateInfo
//   the daily backup        startDailyBackups()
export { WriteModeApp } from "../write/app.js";
export { ReadModeApp } from "../read/ReadModeApp.js";
export { ThinkModeApp } from "../think/app.js";
export { SettingsPanel } from "./settings-panel.js";
export { KnowledgePanel } from "../knowledge/panel.js";
export { WelcomeGuide } from "./welcome.js";
export { WhatsNewDialog } from "./whats-new.js";

/** The release notes, newest first: { version, items }. */
export { WHATS_NEW } from "./whats-new.js";
/** Asks the root to show the notes of every version. */
export { WHATS_NEW_EVENT } from "./whats-new.js";
/** Whether `latest` is a higher version than `current`. */
export { isNewerVersion } from "./updates.js";

/** Resolves to the `UpdateInfo` of the product site's version file. */
export { checkForUpdate } from "./updates.js";

/** Starts the daily backup (inside the desktop shell). */
export { startDailyBackups } from "../storage/backup.js";
