// The credential-store service: one Secret Service entry per reference the
// page gives, every entry under the application identifier.
#pragma once

#include "shell/services/service.hpp"

namespace penmoor {

class KeyringService : public NativeService {
 public:
  const char* name() const override { return "keyring"; }
  void start(ShellEnv& env, Router& router) override;
};

}  // namespace penmoor
