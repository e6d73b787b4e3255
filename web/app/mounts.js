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
//
// Each screen, panel and dialog is mounted inside its own fault boundary: one
// that throws while it is drawn shows a short message in its place and takes
// nothing else down with it.
import { guarded } from "../foundation/fault.js";
import { WriteModeApp as WriteScreen } from "../write/app.js";
import { ReadModeApp as ReadScreen } from "../read/app.js";
import { ThinkModeApp as ThinkScreen } from "../think/app.js";
import { SettingsPanel as Settings } from "./settings-panel.js";
import { KnowledgePanel as Knowledge } from "../knowledge/panel.js";
import { WelcomeGuide as Welcome } from "./welcome.js";
import { WhatsNewDialog as WhatsNew } from "./whats-new.js";

export const WriteModeApp = guarded(WriteScreen, "screen");
export const ReadModeApp = guarded(ReadScreen, "screen");
export const ThinkModeApp = guarded(ThinkScreen, "screen");
export const SettingsPanel = guarded(Settings, "panel");
export const KnowledgePanel = guarded(Knowledge, "panel");
export const WelcomeGuide = guarded(Welcome, "dialog");
export const WhatsNewDialog = guarded(WhatsNew, "dialog");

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
