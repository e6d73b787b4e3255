/*
 * Decides whether a path lies in the folder scope and from which folder it is to be opened. check
 * and locate resolve the path first, then compare the result with the allow patterns, whose
 * folders are resolved anew on each call, and with the paths picked during the run. Paths added by
 * allow_for_run count for both; those from allow_reading_for_run are consulted by locate alone,
 * and only for reading operations. mu_ guards the two picked sets.
 */
#include "shell/permissions/fs_scope.hpp"

namespace penmoor {

Result<ScopePattern> parse_scope_pattern(const std::string& raw) {
  if (raw.size() < 2 || raw[0] != '$') return fail("scope pattern must start with a folder variable: " + raw);
  auto slash = raw.find('/');
  std::string variable = raw.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? "" : raw.substr(slash + 1);
  if (variable != "APPDATA" && variable != "HOME" && variable != "DOCUMENT")
    return fail("unknown folder variable in scope pattern: " + raw);
  auto glob = Glob::parse(rest);
  if (!glob) return Error{glob.error()};
  return ScopePattern{raw, variable, rest, std::move(*glob)};
}

// "/a/b" gives "/a" and "b"; "/a" gives "/" and "a". The root gives "/" as its own anchor, so code
// that steps upwards has to stop there.
Place place_of(const std::string& resolved) {
  auto slash = resolved.rfind('/');
  if (slash == std::string::npos || slash + 1 >= resolved.size()) return Place{"/", resolved};
  return Place{slash == 0 ? "/" : resolved.substr(0, slash), resolved.substr(slash + 1)};
}

namespace {

bool has_glob_meta(const std::string& s) { return s.find_first_of("*?[{") != std::string::npos; }

// "a/b/**" -> "a/b": the leading components of a pattern that name fixed folders.
std::string literal_folders(const std::string& rest) {
  std::string out;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    std::string comp = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (comp.empty() || has_glob_meta(comp)) break;
    out += (out.empty() ? "" : "/") + comp;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

bool strictly_below(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  // The separator test keeps "/a/bc" out of "/a/b", and the length test asks for at least one
  // character after it, so the path left below an anchor is never empty.
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

FsScope::FsScope(std::vector<ScopePattern> allow, std::map<std::string, std::string> folders)
    : allow_(std::move(allow)), folders_(std::move(folders)) {}

bool FsScope::allows_resolved(const std::string& resolved) const {
  {
    // The lock ends with this block. allow_ and folders_ do not change after construction, so the
    // loop, which resolves a folder for each pattern, runs without it.
    std::lock_guard lock(mu_);
    if (picked_.count(resolved)) return true;
  }
  for (const auto& p : allow_) {
    auto folder = folders_.find(p.variable);
    if (folder == folders_.end() || folder->second.empty()) continue;
    // The folder itself is resolved too, so a home reached through a link still matches.
    auto base = resolve_path(folder->second);
    if (!base) continue;
    const std::string& b = *base;
    if (resolved == b) {
      if (p.rest.empty()) return true;
      continue;
    }
    // The closing slash keeps "/d/xy" from passing as a path below "/d/x"; the root already has
    // one.
    std::string prefix = b == "/" ? "/" : b + "/";
    if (p.rest.empty() || resolved.compare(0, prefix.size(), prefix) != 0) continue;
    if (p.glob.matches(std::string_view(resolved).substr(prefix.size()))) return true;
  }
  return false;
}

Result<std::string> FsScope::check(const std::string& op, const std::string& path, FinalLink final_link) const {
  auto resolved = resolve_path(path, final_link);
  if (!resolved || !allows_resolved(*resolved)) return fail("not allowed: " + op + " " + path);
  return resolved;
}

std::string FsScope::anchor_for(const std::string& resolved) const {
  std::string best;
  auto consider = [&](std::string folder) {
    // Step up until the folder lies strictly above the path.
    while (!folder.empty() && !strictly_below(resolved, folder)) {
      // place_of gives "/" as the anchor of "/", so without this exit the loop would not end once
      // it got there.
      if (folder == "/") return;
      folder = place_of(folder).anchor;
    }
    // All candidates are ancestors of the same path, so the longest is the deepest.
    if (folder.size() > best.size()) best = folder;
  };
  {
    std::lock_guard lock(mu_);
    if (picked_.count(resolved)) consider(place_of(resolved).anchor);
  }
  for (const auto& p : allow_) {
    auto folder = folders_.find(p.variable);
    if (folder == folders_.end() || folder->second.empty()) continue;
    auto base = resolve_path(folder->second);
    if (!base) continue;
    const std::string& b = *base;
    // Repeats the rule of allows_resolved; the two must change together, or check and locate would
    // disagree about the same path.
    bool matches = resolved == b ? p.rest.empty()
                                 : !p.rest.empty() && strictly_below(resolved, b) &&
                                       p.glob.matches(std::string_view(resolved).substr(b == "/" ? 1 : b.size() + 1));
    if (!matches) continue;
    std::string fixed = literal_folders(p.rest);
    consider(fixed.empty() ? b : (b == "/" ? "/" : b + "/") + fixed);
  }
  return best;
}

Result<Place> FsScope::locate(const std::string& op, const std::string& path, FinalLink final_link) const {
  auto resolved = resolve_path(path, final_link);
  if (!resolved || *resolved == "/") return fail("not allowed: " + op + " " + path);
  std::string anchor = anchor_for(*resolved);
  if (anchor.empty() && reads_only(op)) {
    // below a folder picked to be read: opened from that folder (or, for the
    // picked one itself, from the folder holding it)
    std::lock_guard lock(mu_);
    for (const auto& picked : picked_to_read_) {
      // With "/u/p" picked, "/u/p" is opened from "/u", "/u/p/x" from "/u/p", and "/u/q" gets no
      // anchor.
      std::string at = *resolved == picked ? place_of(picked).anchor : strictly_below(*resolved, picked) ? picked : "";
      if (at.size() > anchor.size()) anchor = at;
    }
  }
  if (anchor.empty()) return fail("not allowed: " + op + " " + path);
  return Place{anchor, resolved->substr(anchor == "/" ? 1 : anchor.size() + 1)};
}

void FsScope::allow_for_run(const std::string& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mu_);
  picked_.insert(*resolved);
}

void FsScope::allow_reading_for_run(const std::string& path) {
  auto resolved = resolve_path(path);
  // Every absolute path lies below "/", so keeping the root would open the whole file system to
  // reading.
  if (!resolved || *resolved == "/") return;
  std::lock_guard lock(mu_);
  picked_to_read_.insert(*resolved);
}

bool FsScope::reads_only(const std::string& op) {
  return op == "fs.readDir" || op == "fs.readFile" || op == "fs.readTextFile" || op == "fs.stat" || op == "fs.exists";
}

}  // namespace penmoor
