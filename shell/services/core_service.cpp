/*
 * Registers the page's operations for application facts, folders, paths and events on the router.
 * Most handlers answer at once from values copied while start runs, so they don't depend on its
 * locals later. The path operations work on text through normalize_lexically, join_paths and
 * base_name. An emitted event goes first to the native hook and then back into the page as a
 * script call.
 */
#include "shell/services/core_service.hpp"

#include "shell/context/app_context.hpp"
#include "shell/permissions/path_resolve.hpp"

namespace penmoor {

// The parts "a", "/b", "c" give "/b/c", as "/b" discards what came before. Empty parts are
// skipped, which also keeps front() off an empty string.
std::string join_paths(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (p.front() == '/' || out.empty()) out = p;
    else out += "/" + p;
  }
  return normalize_lexically(out);
}

namespace {

std::string base_name(const std::string& path) {
  std::string n = normalize_lexically(path);
  auto slash = n.rfind('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

}  // namespace

void CoreService::start(ShellEnv& env, Router& router) {
  const AppContext& ctx = *env.context;
  const Identity id = ctx.config.identity;
  // The value is copied into the handler; router is borrowed only while start runs.
  auto constant = [&router](const std::string& op, Json value) {
    router.add(op, [value](const Json&, Reply r) { r.ok(value); });
  };
  constant("app.getVersion", id.version.text);
  constant("app.getName", id.product_name);
  constant("app.getIdentifier", id.identifier);
  constant("app.getBundleType", "deb");
  constant("app.getShellVersion", id.version.text);
  constant("app.supportsMultipleWindows", false);
  router.add("app.registerListener", [](const Json&, Reply r) { r.done(); });
  router.add("app.removeListener", [](const Json&, Reply r) { r.done(); });

  // Copied into the handlers below, which therefore keep answering with the folders as they were
  // at start.
  Folders folders = env.folders;
  router.add("path.resolveDirectory", [folders](const Json& a, Reply r) {
    auto which = arg_string(a, "directory");
    if (!which) return r.fail(which.error());
    const std::string& d = *which;
    if (d == "AppData") return r.ok(folders.app_data);
    if (d == "Home") return r.ok(folders.home);
    if (d == "Document") return r.ok(folders.document);
    if (d == "AppCache") return r.ok(folders.cache);
    r.fail("unknown folder: " + d);
  });
  router.add("path.join", [](const Json& a, Reply r) {
    // The key is checked first because reading a missing key from a const Json is undefined.
    if (!a.contains("paths") || !a["paths"].is_array()) return r.fail("missing argument \"paths\"");
    std::vector<std::string> parts;
    for (const auto& p : a["paths"]) {
      // One part that is not a text fails the whole call; no partial path is returned.
      if (!p.is_string()) return r.fail("path parts must be texts");
      parts.push_back(p.get<std::string>());
    }
    r.ok(join_paths(parts));
  });
  // Wraps a function of one text as an operation, so the argument check and its error reply are
  // the same for the path helpers below.
  auto with_path = [&router](const std::string& op, std::function<Json(const std::string&)> fn) {
    router.add(op, [fn](const Json& a, Reply r) {
      auto p = arg_string(a, "path");
      if (!p) return r.fail(p.error());
      r.ok(fn(*p));
    });
  };
  with_path("path.normalize", [](const std::string& p) { return Json(normalize_lexically(p)); });
  with_path("path.isAbsolute", [](const std::string& p) { return Json(!p.empty() && p.front() == '/'); });
  with_path("path.basename", [](const std::string& p) { return Json(base_name(p)); });
  with_path("path.dirname", [](const std::string& p) {
    std::string n = normalize_lexically(p);
    auto slash = n.rfind('/');
    // "a.txt" gives ".", "/etc" gives "/" and "/a/b" gives "/a"; the root case is apart because
    // cutting at 0 would leave nothing.
    return Json(slash == std::string::npos ? "." : slash == 0 ? "/" : n.substr(0, slash));
  });
  with_path("path.extname", [](const std::string& p) {
    std::string b = base_name(p);
    auto dot = b.rfind('.');
    // The extension comes without its dot: "a.tar.gz" gives "gz". A name whose only dot is the
    // first, like ".profile", has none.
    return Json(dot == std::string::npos || dot == 0 ? "" : b.substr(dot + 1));
  });
  with_path("path.resolve", [folders](const std::string& p) {
    // A relative path is taken from the home folder, not the working folder; an absolute one
    // starts over in join_paths and so drops home.
    return Json(join_paths({folders.home, p}));
  });

  // Events: the page listens and emits; every emitted event comes back to the
  // window's listeners.
  auto run_in_page = env.run_in_page;
  auto on_page_event = env.on_page_event;
  // Only checks that a name was given; no list of listeners is kept here, and emit hands its
  // events to the page whatever was registered.
  router.add("event.listen", [](const Json& a, Reply r) {
    auto name = arg_string(a, "event");
    if (!name) return r.fail(name.error());
    r.done();
  });
  router.add("event.unlisten", [](const Json&, Reply r) { r.done(); });
  // Serves both event.emit and event.emitTo, and reads only "event" and "payload".
  auto emit = [run_in_page, on_page_event](const Json& a, Reply r) {
    auto name = arg_string(a, "event");
    if (!name) return r.fail(name.error());
    Json payload = a.contains("payload") ? a["payload"] : Json();
    if (on_page_event) on_page_event(*name, payload);
    // The "&&" makes the call do nothing while the page has no __PENMOOR__ object. Non-ASCII
    // characters are escaped, and broken UTF-8 in the payload is replaced instead of throwing. An
    // event "saved" without payload ends in __deliver("saved",null).
    std::string call = "window.__PENMOOR__&&window.__PENMOOR__.event.__deliver(" +
                       Json(*name).dump(-1, ' ', true) + "," + payload.dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
    if (run_in_page) run_in_page(call);
    r.done();
  };
  router.add("event.emit", emit);
  router.add("event.emitTo", emit);
}

}  // namespace penmoor
