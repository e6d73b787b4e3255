#include "src/main/startup.hpp"

#include <cstdio>
#include <cstring>

#include "shell/services/core_service.hpp"
#include "shell/services/dialog_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/http_service.hpp"
#include "shell/services/keyring_service.hpp"
#include "shell/services/opener_service.hpp"

namespace penmoor {
namespace {

struct ContextJob {
  const ContextSource* source;
  EmbeddedAssets assets;
  std::unique_ptr<Result<AppContext>> result;
};

void* build_context_thread(void* data) {
  pthread_setname_np(pthread_self(), "app-context");
  auto* job = static_cast<ContextJob*>(data);
  job->result = std::make_unique<Result<AppContext>>(build_context(*job->source, job->assets));
  if (!*job->result) std::fprintf(stderr, "thread 'app-context' failed: %s\n", job->result->error().c_str());
  return nullptr;
}

}  // namespace

int start(Startup s) {
  // 1-2. The shell builder in its default state, with the services in order.
  ShellBuilder builder;
  builder.add(std::make_unique<CoreService>())
      .add(std::make_unique<FsService>())
      .add(std::make_unique<DialogService>())
      .add(std::make_unique<OpenerService>())
      .add(std::make_unique<HttpService>())
      .add(std::make_unique<KeyringService>());

  // 3-4. The embedded assets go to the context thread, which has an 8 MiB stack.
  ContextJob job{&s.source, s.assets, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  int err = s.spawn(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(err), err);
    return kFatalStatus;
  }

  // 5. Wait for it; without a context nothing else runs.
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    std::fprintf(stderr, "error: the generated application context failed while it was being created\n");
    return kFatalStatus;
  }

  // 6-7. The context goes to the builder; the shell is built on this thread.
  builder.context(std::move(job.result->value()));
  auto shell = s.build(builder);
  if (!shell) {
    std::fprintf(stderr, "error while running Penmoor: %s\n", shell.error().c_str());
    return kFatalStatus;
  }

  // 8. The event loop, until the person quits or closes the window.
  return (*shell)->run();
}

}  // namespace penmoor
