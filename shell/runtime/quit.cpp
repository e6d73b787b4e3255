#include "shell/runtime/quit.hpp"

namespace penmoor {
namespace {

// The key events reach the page one after another, each after the one
// before it was handled; a request sent now would overtake those still
// waiting. The page counts the key events it has seen (the core bridge
// script) and answers only once it has seen as many as were handed over. A
// press the page left alone comes past here a second time, on its way back
// to the window: the same key at the same time is counted once.
bool handed_before(QuitAsk* ask, GtkEventController* controller) {
  GdkEvent* ev = gtk_event_controller_get_current_event(controller);
  if (!ev) return false;
  const QuitAsk::Seen seen{gdk_event_get_time(ev), gdk_key_event_get_keycode(ev)};
  for (const auto& s : ask->recent)
    if (s.time == seen.time && s.keycode == seen.keycode) return true;
  ask->recent[ask->next_recent++ % ask->recent.size()] = seen;
  return false;
}

gboolean count_press(GtkEventControllerKey* keys, guint, guint, GdkModifierType, gpointer data) {
  auto* ask = static_cast<QuitAsk*>(data);
  if (!handed_before(ask, GTK_EVENT_CONTROLLER(keys))) ask->keys_sent++;
  return FALSE;
}

void count_release(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer data) {
  static_cast<QuitAsk*>(data)->keys_sent++;
}

void end_now(QuitAsk* ask) {
  if (ask->bound) g_source_remove(ask->bound);
  ask->bound = 0;
  g_application_quit(G_APPLICATION(ask->app));
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  GError* err = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
  if (value) g_object_unref(value);
  g_clear_error(&err);
  auto* ask = static_cast<QuitAsk*>(data);
  if (ask->asking) end_now(ask);
}

gboolean on_close_request(GtkWindow*, gpointer data) {
  ask_page_then_quit(static_cast<QuitAsk*>(data));
  return TRUE;  // the window stays until the page has answered
}

}  // namespace

const char* quit_script() {
  return "const bridge = window.__PENMOOR__;\n"
         "if (!bridge || !bridge.app || typeof bridge.app.__beforeQuit !== 'function') return null;\n"
         "return await bridge.app.__beforeQuit(keys, wait);\n";
}

void install_quit(QuitAsk* ask, GtkWindow* window) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_static_name(keys, "penmoor-keys-handed-over");
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(count_press), ask);
  g_signal_connect(keys, "key-released", G_CALLBACK(count_release), ask);
  gtk_widget_add_controller(GTK_WIDGET(ask->view), keys);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), ask);
}

void ask_page_then_quit(QuitAsk* ask) {
  if (ask->asking) return;
  ask->asking = true;
  // A question left open (the page waits for its answer) is answered first, as Cancel.
  if (ask->before_asking) ask->before_asking();
  ask->bound = g_timeout_add(kQuitBoundMs, +[](gpointer d) -> gboolean {
    auto* a = static_cast<QuitAsk*>(d);
    a->bound = 0;
    end_now(a);
    return G_SOURCE_REMOVE;
  }, ask);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "keys", "d", static_cast<double>(ask->keys_sent));
  g_variant_dict_insert(&args, "wait", "d", static_cast<double>(kQuitKeysWaitMs));
  webkit_web_view_call_async_javascript_function(ask->view, quit_script(), -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, on_answer, ask);
}

}  // namespace penmoor
