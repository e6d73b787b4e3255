// Hands work from a service's worker thread back to the main thread, where the
// web view, the windows and the bridge replies live.
#pragma once

#include <glib.h>

#include <functional>
#include <utility>

namespace penmoor {

inline void run_on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace penmoor
