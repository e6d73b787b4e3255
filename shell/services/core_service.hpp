// The shell's own core services that the page reaches: application
// information, the standard folders and path helpers, and events.
#pragma once

#include "shell/services/service.hpp"

namespace penmoor {

class CoreService : public NativeService {
 public:
  const char* name() const override { return "core"; }
  void start(ShellEnv& env, Router& router) override;
};

// path.join: the parts joined with "/" (an absolute part starts over), normalised.
std::string join_paths(const std::vector<std::string>& parts);

}  // namespace penmoor
