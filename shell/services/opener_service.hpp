// The link-opening service: addresses that match the link pattern go to the
// person's default browser (or mail and phone programs).
#pragma once

#include "shell/services/service.hpp"

namespace penmoor {

class OpenerService : public NativeService {
 public:
  const char* name() const override { return "opener"; }
  void start(ShellEnv& env, Router& router) override;
};

}  // namespace penmoor
