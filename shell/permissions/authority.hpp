// The permission authority: the resolved permission list with its scopes. It
// answers the first two questions for every bridge call (is the operation on
// the list; does the call come from a granted window and a local page); the
// services then apply the scopes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.hpp"
#include "shell/context/permission_list.hpp"
#include "shell/permissions/fs_scope.hpp"
#include "shell/permissions/glob.hpp"
#include "shell/permissions/http_scope.hpp"

namespace penmoor {

struct Grant {
  std::string op;
  Service service;
  ScopeKind scope;
  std::vector<Glob> windows;
  bool local_only = true;  // only the application's own pages
};

struct CallOrigin {
  std::string window_label;
  bool local = false;  // the calling page is served from the application's own origin
};

class PermissionAuthority {
 public:
  // Parses every window pattern and scope pattern; any that does not parse is an error.
  static Result<PermissionAuthority> build(const std::vector<GrantEntry>& operations,
                                           const std::vector<std::string>& window_patterns,
                                           const std::vector<std::string>& http_patterns,
                                           const std::vector<std::string>& fs_patterns);

  // Refuses with "not allowed: <op>" when the operation is not listed, or is
  // called from another window or from a page that is not the application's.
  Status check(const std::string& op, const CallOrigin& origin) const;

  const Grant* grant(const std::string& op) const;
  size_t size() const { return grants_.size(); }
  const std::vector<UrlPattern>& http_patterns() const { return http_; }
  const std::vector<ScopePattern>& fs_patterns() const { return fs_; }

 private:
  std::map<std::string, Grant, std::less<>> grants_;
  std::vector<UrlPattern> http_;
  std::vector<ScopePattern> fs_;
};

}  // namespace penmoor
