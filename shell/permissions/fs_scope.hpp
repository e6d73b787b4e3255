// The folder scope of the file-system service: path patterns over the standard
// folders ("$APPDATA", "$HOME", "$DOCUMENT") plus the paths the person picked
// in the Save dialog during this run, and the folders picked in the Open
// dialog, which may be read (never written) with everything below them.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/common/result.hpp"
#include "shell/permissions/glob.hpp"
#include "shell/permissions/path_resolve.hpp"

namespace penmoor {

struct ScopePattern {
  std::string raw;       // as listed, e.g. "$APPDATA/**"
  std::string variable;  // "APPDATA"
  std::string rest;      // glob below the folder, "" for the folder itself
  Glob glob;
};

// Where a checked path lies: a folder the scope trusts (a standard folder, a
// fixed folder of a pattern, or the folder of a path picked in the Save
// dialog) and the path below it, relative and free of "." and "..". The file
// service opens `rel` from a descriptor of `anchor` and never follows a link on
// the way, so a link swapped in after the check cannot lead it elsewhere.
struct Place {
  std::string anchor;  // absolute, resolved
  std::string rel;     // at least one component
  std::string path() const { return anchor == "/" ? "/" + rel : anchor + "/" + rel; }
};

// The place of an absolute, resolved path: its folder and its last component.
Place place_of(const std::string& resolved);

// Parses one listed pattern; a pattern that does not start with a known
// variable or whose glob does not parse is an error.
Result<ScopePattern> parse_scope_pattern(const std::string& raw);

class FsScope {
 public:
  // `folders` maps each variable to its folder, e.g. {"APPDATA", "/home/a/.local/share/com.penmoor.app"}.
  FsScope(std::vector<ScopePattern> allow, std::map<std::string, std::string> folders);

  // Resolves `path` (see resolve_path) and returns the resolved form when the
  // scope allows it; refuses with "not allowed: <op> <path>" otherwise.
  Result<std::string> check(const std::string& op, const std::string& path,
                            FinalLink final_link = FinalLink::Follow) const;

  // As check, and also the deepest trusted folder above the resolved path.
  Result<Place> locate(const std::string& op, const std::string& path,
                       FinalLink final_link = FinalLink::Follow) const;

  // Whether an already resolved path is inside the scope.
  bool allows_resolved(const std::string& resolved) const;

  // A path picked in the Save dialog: allowed for the rest of this run.
  void allow_for_run(const std::string& path);

  // A file or folder picked in the Open dialog: it and everything below it may
  // be read (listed, read, looked at) for the rest of this run.
  void allow_reading_for_run(const std::string& path);

  // Whether `op` only reads.
  static bool reads_only(const std::string& op);

  const std::vector<ScopePattern>& patterns() const { return allow_; }

 private:
  // The deepest trusted folder strictly above `resolved`, or "" when the scope does not allow it.
  std::string anchor_for(const std::string& resolved) const;

  std::vector<ScopePattern> allow_;
  std::map<std::string, std::string> folders_;
  mutable std::mutex mu_;
  std::set<std::string> picked_;
  std::set<std::string> picked_to_read_;
};

}  // namespace penmoor
