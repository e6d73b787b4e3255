/*
 * Parses the raw lists once, then answers each call from a map keyed by operation name. A single
 * bad or repeated entry fails the whole build, so no half-filled authority is handed out. The
 * address and folder patterns are only parsed and kept here; check does not look at them.
 */
#include "shell/permissions/authority.hpp"

namespace penmoor {

Result<PermissionAuthority> PermissionAuthority::build(const std::vector<GrantEntry>& operations,
                                                       const std::vector<std::string>& window_patterns,
                                                       const std::vector<std::string>& http_patterns,
                                                       const std::vector<std::string>& fs_patterns) {
  PermissionAuthority a;
  std::vector<Glob> windows;
  for (const auto& w : window_patterns) {
    auto g = Glob::parse(w);
    if (!g) return Error{"invalid window pattern: " + g.error()};
    windows.push_back(std::move(*g));
  }
  for (const auto& e : operations) {
    Grant g{std::string(e.op), e.service, e.scope, windows, true};
    // The map entry copies the name before the grant is moved, as a pair builds its first member
    // first. The message reads e.op because g may already be emptied when the insertion fails.
    if (!a.grants_.emplace(g.op, std::move(g)).second) return fail("operation listed twice: " + std::string(e.op));
  }
  for (const auto& h : http_patterns) {
    auto p = parse_url_pattern(h);
    if (!p) return Error{p.error()};
    a.http_.push_back(std::move(*p));
  }
  for (const auto& f : fs_patterns) {
    auto p = parse_scope_pattern(f);
    if (!p) return Error{p.error()};
    a.fs_.push_back(std::move(*p));
  }
  return a;
}

const Grant* PermissionAuthority::grant(const std::string& op) const {
  auto it = grants_.find(op);
  return it == grants_.end() ? nullptr : &it->second;
}

Status PermissionAuthority::check(const std::string& op, const CallOrigin& origin) const {
  const Grant* g = grant(op);
  if (!g) return fail("not allowed: " + op);
  if (g->local_only && !origin.local) return fail("not allowed: " + op + " (not the application's page)");
  // One matching pattern is enough; with an empty window list every call is refused here.
  for (const auto& w : g->windows)
    if (w.matches(origin.window_label)) return ok_status();
  return fail("not allowed: " + op + " (window \"" + origin.window_label + "\")");
}

}  // namespace penmoor
