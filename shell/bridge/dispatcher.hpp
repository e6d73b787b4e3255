// One bridge call from the page: parsed, checked against the permission list
// (operation listed, window granted, page local), then handed to the service
// that carries it out. Every failure becomes an error value for the page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge/router.hpp"
#include "shell/permissions/authority.hpp"

namespace penmoor {

// The application's own origin: the page is served under this private scheme.
inline constexpr const char* kAppScheme = "penmoor";
inline constexpr const char* kAppOrigin = "penmoor://app";

// Whether an address belongs to the application's own pages.
bool is_app_address(const std::string& uri);

class Dispatcher {
 public:
  Dispatcher(std::shared_ptr<const PermissionAuthority> authority, const Router& router)
      : authority_(std::move(authority)), router_(router) {}

  // The run's token: only the script injected into the application's top
  // page holds it, so a call from a frame (or anything else that reaches the
  // message handler) cannot act. Empty means no token is asked for (tests).
  void require_token(std::string token) { token_ = std::move(token); }

  // `message` is the JSON text {"op": name, "args": {...}, "token": ...} the page posted.
  void dispatch(const std::string& message, const CallOrigin& origin, Reply reply) const;

 private:
  std::shared_ptr<const PermissionAuthority> authority_;
  const Router& router_;
  std::string token_;
};

// The JSON text `json` with every escape of half a surrogate pair ("\\ud800"
// alone) replaced by the replacement character's escape; pairs and every
// other escape are left as they are.
std::string with_lone_surrogates_replaced(std::string_view json);

// A fresh token for this run: 32 random bytes as hexadecimal.
std::string make_bridge_token();

}  // namespace penmoor
