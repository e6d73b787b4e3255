// Hands work from a service's worker thread back to the main thread, where the
// web view, the windows and the bridge replies live.
#pragma once

#include <glib.h>

#include <functional>
#include <utility>

namespace penmoor {

// Always queued on the main context, never run in place: once the event loop
// has ended nobody owns that context, and g_main_context_invoke would then run
// the function right here on the worker, which must never touch the web view
// or join itself. Work queued after the loop ended simply never runs.
inline void run_on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace penmoor
