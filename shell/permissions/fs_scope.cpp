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

FsScope::FsScope(std::vector<ScopePattern> allow, std::map<std::string, std::string> folders)
    : allow_(std::move(allow)), folders_(std::move(folders)) {}

bool FsScope::allows_resolved(const std::string& resolved) const {
  {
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

void FsScope::allow_for_run(const std::string& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mu_);
  picked_.insert(*resolved);
}

}  // namespace penmoor
