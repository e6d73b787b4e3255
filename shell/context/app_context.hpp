// The application context: everything the shell needs to know about Penmoor,
// built once per start from compiled-in constants on the context thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/common/result.hpp"
#include "shell/context/app_config.hpp"
#include "shell/context/assets.hpp"
#include "shell/permissions/authority.hpp"

namespace penmoor {

using BridgeScripts = std::vector<std::pair<std::string_view, std::string_view>>;

// The constants the context is built from. `compiled_in_source()` gives the
// application's own; tests build contexts from others.
struct ContextSource {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<std::string> window_patterns;
  std::string_view service_hosts_json;        // shell/context/service-hosts.json
  std::vector<std::string> extra_http_patterns;  // a test build's loopback host; none in a release build
  BridgeScripts bridge_scripts;
};

struct AppContext {
  AppConfig config;
  AssetTable assets;
  std::array<uint8_t, 32 * 32 * 4> window_icon{};
  PackageInfo package;
  std::shared_ptr<const PermissionAuthority> authority;
  BridgeScripts bridge_scripts;
};

ContextSource compiled_in_source();

// Builds the context; a compiled-in value that does not parse is an error.
Result<AppContext> build_context(const ContextSource& source, EmbeddedAssets assets);

// The HTTP allow-list patterns, "https://" + host + "/*", in the file's order.
Result<std::vector<std::string>> http_patterns_from_hosts(std::string_view service_hosts_json);

// Generated at build time (penmoor-embed) or given by the build variant.
EmbeddedAssets embedded_assets();
std::string_view service_hosts_json();
std::string_view root_certificates();
BridgeScripts bridge_scripts();
std::vector<std::string> variant_http_patterns();
// Where an address the page asked for is really sent: the address itself in
// the release and test builds; the loopback stand-in of every service in the
// program for trying things out (make try).
std::string variant_http_address(const std::string& url);

}  // namespace penmoor
