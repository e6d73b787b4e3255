/*
 * Turns a set of constants into the context the shell runs on. compiled_in_source gathers the
 * application's own constants, and build_context parses and combines them, stopping at the first
 * one that fails. The host list becomes URL patterns, which join the granted operations, window
 * patterns and file patterns in one permission authority. The window icon is drawn by arithmetic
 * rather than loaded.
 */
#include "shell/context/app_context.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "shell/context/permission_list.hpp"

namespace penmoor {
namespace {

constexpr const char* kDescription =
    "A collaborative writing app where you and one or more AI collaborators independently read, comment on, "
    "and edit a shared document.";

// The default window icon: a nib-shaped stroke on an ink-blue rounded square.
std::array<uint8_t, 32 * 32 * 4> make_window_icon() {
  std::array<uint8_t, 32 * 32 * 4> px{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = &px[(y * 32 + x) * 4];
      // How far the pixel lies outside an inner square reaching 11 from the centre at 15.5. Pixel
      // (0, 0) gives 4.5 both ways, so corner is about 6.36 and it stays transparent; (0, 15)
      // gives 4.5 and 0, so it is painted.
      double cx = std::max(0.0, std::abs(x - 15.5) - 11.0), cy = std::max(0.0, std::abs(y - 15.5) - 11.0);
      double corner = std::sqrt(cx * cx + cy * cy);
      if (corner > 4.5) continue;
      // The stroke follows the diagonal x + y = 31, two pixels to either side: (8, 23) is on it,
      // while (8, 20) sums to 28 and is not.
      bool nib = std::abs((x - 9) - (22 - y)) <= 2 && x >= 8 && x <= 24 && y >= 7 && y <= 24;
      p[0] = nib ? 250 : 38;
      p[1] = nib ? 246 : 58;
      p[2] = nib ? 236 : 94;
      p[3] = 255;
    }
  }
  return px;
}

}  // namespace

Result<std::vector<std::string>> http_patterns_from_hosts(std::string_view service_hosts_json) {
  auto doc = nlohmann::json::parse(service_hosts_json, nullptr, false);
  // Parsing is told not to throw, so bad JSON arrives as a discarded value. contains is false for
  // anything but an object, so a top-level array fails here too.
  if (doc.is_discarded() || !doc.contains("hosts") || !doc["hosts"].is_array())
    return fail("the service host list does not parse");
  std::vector<std::string> out;
  for (const auto& h : doc["hosts"]) {
    if (!h.is_object() || !h.contains("host") || !h["host"].is_string())
      return fail("the service host list has an entry without a host");
    out.push_back("https://" + h["host"].get<std::string>() + "/*");
  }
  return out;
}

Result<AppContext> build_context(const ContextSource& source, EmbeddedAssets assets) {
  AppContext ctx;
  // 1. identity
  auto version = parse_semver(source.version);
  // Result types differ, so a failure is wrapped anew; only its message is carried over, not its
  // code.
  if (!version) return Error{version.error()};
  ctx.config.identity = Identity{source.product_name, *version, source.identifier};
  // 2. the window
  WindowConfig main;
  main.title = source.product_name;
  ctx.config.windows = {main};
  // 3-4. build settings, bundle icons, security settings, package information, the assets
  ctx.package = PackageInfo{source.product_name, version->text, "", kDescription, "penmoor-app"};
  ctx.assets = AssetTable(assets);
  // 5-6. the permission list with its scopes, then the authority over it
  auto hosts = http_patterns_from_hosts(source.service_hosts_json);
  if (!hosts) return Error{hosts.error()};
  std::vector<std::string> http = *hosts;
  http.insert(http.end(), source.extra_http_patterns.begin(), source.extra_http_patterns.end());
  std::vector<std::string> fs_patterns(kFsScopePatterns.begin(), kFsScopePatterns.end());
  auto authority = PermissionAuthority::build({kGrantedOperations.begin(), kGrantedOperations.end()},
                                              source.window_patterns, http, fs_patterns);
  if (!authority) return Error{authority.error()};
  ctx.authority = std::make_shared<const PermissionAuthority>(std::move(*authority));
  ctx.window_icon = make_window_icon();
  ctx.bridge_scripts = source.bridge_scripts;
  return ctx;
}

ContextSource compiled_in_source() {
  ContextSource s;
  s.product_name = "Penmoor";
  s.version = PENMOOR_VERSION;  // from web/foundation/version.js, at build time
  s.identifier = "com.penmoor.app";
  s.window_patterns = {std::string(kGrantWindows[0])};
  s.service_hosts_json = service_hosts_json();
  s.extra_http_patterns = variant_http_patterns();
  s.bridge_scripts = bridge_scripts();
  return s;
}

}  // namespace penmoor
