// The desktop shell's bridge as the page finds it: the object the shell injects
// before the page loads, or null in a plain browser. Everything that talks to
// the shell (the store, the page's services, the HTTP calls) asks here.

function globalWindow() {
  return typeof window !== "undefined" ? window : null;
}

/** The shell bridge object when the page runs inside the desktop shell, else null. */
export function shellBridge(win = globalWindow()) {
  const bridge = win ? win.__PENMOOR__ : null;
  return bridge && bridge.core && typeof bridge.core.invoke === "function" ? bridge : null;
}
