// The dialog service: the native Save dialog (its choice widens the folder
// scope for this run), the yes-or-no question behind the page's confirm(),
// a plain message, and the print dialog for a page the application made
// (print_page.hpp).
#pragma once

#include "shell/services/service.hpp"

namespace penmoor {

class DialogService : public NativeService {
 public:
  const char* name() const override { return "dialog"; }
  void start(ShellEnv& env, Router& router) override;
};

}  // namespace penmoor
