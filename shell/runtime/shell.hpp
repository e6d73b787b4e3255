// The web-view shell: a builder that collects the native services, then the
// built shell that owns the GTK application, the window "main" with its web
// view, the page server under the private scheme and the bridge.
#pragma once

#include <memory>
#include <vector>

#include "shell/common/result.hpp"
#include "shell/context/app_context.hpp"
#include "shell/services/service.hpp"

namespace penmoor {

class Shell;

class ShellBuilder {
 public:
  ShellBuilder() = default;  // the default state: no services, no menu of the application's own
  ShellBuilder& add(std::unique_ptr<NativeService> service);
  ShellBuilder& context(AppContext ctx);

  // Sets up the toolkit and the application; fails when there is no display.
  Result<std::unique_ptr<Shell>> build();

 private:
  std::vector<std::unique_ptr<NativeService>> services_;
  std::unique_ptr<AppContext> context_;
};

class Shell {
 public:
  ~Shell();
  // Runs the event loop on the calling (main) thread until the person quits or
  // closes the window; returns the exit status (0).
  int run();

  struct Impl;

 private:
  friend class ShellBuilder;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace penmoor
