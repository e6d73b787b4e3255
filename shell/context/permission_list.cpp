/*
 * Lists what the page may call and which folders it may reach, as constant data with no logic.
 * Each operation row ties a name to a service and a kind of scope. PermissionAuthority::build
 * takes rows of this type, keys them by name and refuses a name listed twice, so the order of the
 * rows has no effect on the outcome of a check. The folder rows use the syntax parse_scope_pattern
 * reads: a variable, then a glob below it.
 */
#include "shell/context/permission_list.hpp"

namespace penmoor {

// The service is pasted behind Service::, so a misspelt one does not compile. The name is a plain
// string: a misspelt one compiles, and PermissionAuthority::check then refuses the call that was
// meant to be granted.
#define G(op, svc) GrantEntry{op, Service::svc, ScopeKind::None}
// Service and scope are fixed together, so an HTTP row cannot end up without its scope. The same
// holds for F below.
#define H(op) GrantEntry{op, Service::Http, ScopeKind::HttpCommand}
#define F(op) GrantEntry{op, Service::Fs, ScopeKind::FsGlobal}

// The size is stated here and in the header, and both change with each row added or removed. Too
// many rows do not compile, but too few do: the rest of the array is then filled with entries
// whose name is empty, and two of those make PermissionAuthority::build fail with "operation
// listed twice".
const std::array<GrantEntry, 116> kGrantedOperations = {{
    // application information (8)
    G("app.getBundleType", App), G("app.getIdentifier", App), G("app.getName", App), G("app.getVersion", App),
    G("app.getShellVersion", App), G("app.supportsMultipleWindows", App), G("app.registerListener", App),
    G("app.removeListener", App),
    // events (4)
    G("event.emit", Event), G("event.emitTo", Event), G("event.listen", Event), G("event.unlisten", Event),
    // images (5)
    G("image.fromBytes", Image), G("image.fromPath", Image), G("image.new", Image), G("image.rgba", Image),
    G("image.size", Image),
    // menus (22)
    G("menu.new", Menu), G("menu.createDefault", Menu), G("menu.get", Menu), G("menu.items", Menu),
    G("menu.append", Menu), G("menu.prepend", Menu), G("menu.insert", Menu), G("menu.remove", Menu),
    G("menu.removeAt", Menu), G("menu.isChecked", Menu), G("menu.isEnabled", Menu), G("menu.setChecked", Menu),
    G("menu.setEnabled", Menu), G("menu.text", Menu), G("menu.setText", Menu), G("menu.setAccelerator", Menu),
    G("menu.setIcon", Menu), G("menu.popup", Menu), G("menu.setAsAppMenu", Menu), G("menu.setAsWindowMenu", Menu),
    G("menu.setAsHelpMenu", Menu), G("menu.setAsWindowsMenu", Menu),
    // paths (8)
    G("path.basename", Path), G("path.dirname", Path), G("path.extname", Path), G("path.isAbsolute", Path),
    G("path.join", Path), G("path.normalize", Path), G("path.resolve", Path), G("path.resolveDirectory", Path),
    // resources (1)
    G("resources.close", Resources),
    // tray (12)
    G("tray.getById", Tray), G("tray.new", Tray), G("tray.removeById", Tray), G("tray.setIcon", Tray),
    G("tray.setIconAsTemplate", Tray), G("tray.setIconWithAsTemplate", Tray), G("tray.setMenu", Tray),
    G("tray.setShowMenuOnLeftClick", Tray), G("tray.setTempDirPath", Tray), G("tray.setTitle", Tray),
    G("tray.setTooltip", Tray), G("tray.setVisible", Tray),
    // web views (4)
    G("webview.getAllWebviews", Webview), G("webview.toggleDevtools", Webview), G("webview.position", Webview),
    G("webview.size", Webview),
    // windows (28): 27 queries and toggling the maximised state
    G("window.activityName", Window), G("window.availableMonitors", Window), G("window.currentMonitor", Window),
    G("window.cursorPosition", Window), G("window.getAllWindows", Window), G("window.innerPosition", Window),
    G("window.innerSize", Window), G("window.isAlwaysOnTop", Window), G("window.isClosable", Window),
    G("window.isDecorated", Window), G("window.isEnabled", Window), G("window.isFocused", Window),
    G("window.isFullscreen", Window), G("window.isMaximizable", Window), G("window.isMaximized", Window),
    G("window.isMinimizable", Window), G("window.isMinimized", Window), G("window.isResizable", Window),
    G("window.isVisible", Window), G("window.monitorFromPoint", Window), G("window.outerPosition", Window),
    G("window.outerSize", Window), G("window.primaryMonitor", Window), G("window.scaleFactor", Window),
    G("window.sceneIdentifier", Window), G("window.theme", Window), G("window.title", Window),
    G("window.toggleMaximize", Window),
    // dialogs (5): the last prints a page the application made (the PDF export)
    G("dialog.message", Dialog), G("dialog.ask", Dialog), G("dialog.open", Dialog), G("dialog.save", Dialog),
    G("dialog.print", Dialog),
    // file system (10)
    F("fs.exists"), F("fs.mkdir"), F("fs.readDir"), F("fs.readFile"), F("fs.readTextFile"),
    F("fs.readTextFileLines"), F("fs.readTextFileLinesNext"), F("fs.remove"), F("fs.stat"), F("fs.writeTextFile"),
    // HTTP (5)
    H("http.fetch"), H("http.fetchSend"), H("http.fetchReadBody"), H("http.fetchCancel"), H("http.fetchCancelBody"),
    // link opening (1)
    G("opener.openUrl", Opener),
    // credential store (3)
    G("keyring.set", Keyring), G("keyring.get", Keyring), G("keyring.delete", Keyring),
}};

#undef G
#undef H
#undef F

const std::array<std::string_view, 6> kFsScopePatterns = {
    "$APPDATA",
    "$APPDATA/**",
    "$HOME/Library/Mobile Documents/com~apple~CloudDocs/Penmoor Backups",
    "$HOME/Library/Mobile Documents/com~apple~CloudDocs/Penmoor Backups/**",
    "$DOCUMENT/Penmoor Backups",
    "$DOCUMENT/Penmoor Backups/**",
};

}  // namespace penmoor
