// The application's own configuration, compiled in: identity, the one window,
// security settings and packaging facts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.hpp"

namespace penmoor {

struct SemVer {
  int major = 0, minor = 0, patch = 0;
  // The text exactly as parsed; build_context copies it into PackageInfo.
  std::string text;
};

// "MAJOR.MINOR.PATCH", each a number without leading zeros.
Result<SemVer> parse_semver(std::string_view text);

struct Identity {
  std::string product_name;  // "Penmoor"
  SemVer version;            // 0.4.1
  std::string identifier;    // "com.penmoor.app"
};

// build_context makes one of these, replaces the title with the product name and keeps every other
// default.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Penmoor";
  double width = 1200, height = 800;
  double min_width = 720, min_height = 480;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool visible = true, focused = true, maximized = false, fullscreen = false, centered = false;
  bool decorations = true, shadow = true, transparent = false, always_on_top = false;
  bool devtools = false, zoom_hotkeys = false, drag_drop = true, incognito = false;
};

// build_context leaves these at their defaults.
struct SecuritySettings {
  std::string content_security_policy;  // none
  bool freeze_prototype = false;
  bool isolation = false;
  bool asset_protocol = false;
};

struct BuildSettings {
  std::string frontend_dist = "../dist";
};

struct BundleSettings {
  std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                    "icons/icon.icns", "icons/icon.ico", "icons/icon.png"};
};

// build_context leaves authors empty and takes version from the parsed text, not from the three
// numbers.
struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// build_context sets identity and windows; the other groups keep the defaults written in their own
// types. The window list starts empty, so a default-made config has no window until it is filled.
struct AppConfig {
  Identity identity;
  BuildSettings build;
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  BundleSettings bundle;
};

}  // namespace penmoor
