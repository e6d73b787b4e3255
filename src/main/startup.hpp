// Native start-up: the services in their order, the application context built
// on a thread of its own with an 8 MiB stack, the shell built on the main
// thread, then the event loop. Three failures end the process with status 101.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>

#include "shell/context/app_context.hpp"
#include "shell/runtime/shell.hpp"

namespace penmoor {

inline constexpr int kFatalStatus = 101;
inline constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

// What start-up is made of; tests replace a piece to reach each failure.
struct Startup {
  ContextSource source = compiled_in_source();
  EmbeddedAssets assets = embedded_assets();
  // pthread_create's signature; returns 0 or the system's error number.
  std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)> spawn = pthread_create;
  std::function<Result<std::unique_ptr<Shell>>(ShellBuilder&)> build = [](ShellBuilder& b) { return b.build(); };
};

// Runs the application; returns the process's exit status.
int start(Startup startup);

}  // namespace penmoor
