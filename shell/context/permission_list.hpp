// The compiled-in permission list: every operation the page may call, with its
// grant (window patterns, local pages only) and, for the HTTP operations, its
// command scope. Kept as plain data so tests read the very table that ships.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace penmoor {

enum class Service { App, Event, Image, Menu, Path, Resources, Tray, Webview, Window, Dialog, Fs, Http, Opener, Keyring };
enum class ScopeKind { None, HttpCommand, FsGlobal };

struct GrantEntry {
  std::string_view op;
  Service service;
  ScopeKind scope;
};

// The 116 granted operations, in the order of their services.
extern const std::array<GrantEntry, 116> kGrantedOperations;

// The window patterns of every grant, and the folder scope's allow-list.
inline constexpr std::array<std::string_view, 1> kGrantWindows = {"main"};
extern const std::array<std::string_view, 6> kFsScopePatterns;

}  // namespace penmoor
