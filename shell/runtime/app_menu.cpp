#include "shell/runtime/app_menu.hpp"

namespace penmoor {
namespace {

MenuTarget* target_of(gpointer data) { return static_cast<MenuTarget*>(data); }

void add_item(GMenu* menu, const char* label, const char* action, const char* shown_accel = nullptr) {
  GMenuItem* item = g_menu_item_new(label, action);
  if (shown_accel) g_menu_item_set_attribute(item, "accel", "s", shown_accel);
  g_menu_append_item(menu, item);
  g_object_unref(item);
}

GMenu* section(GMenu* parent) {
  GMenu* s = g_menu_new();
  g_menu_append_section(parent, nullptr, G_MENU_MODEL(s));
  g_object_unref(s);
  return s;
}

void edit(WebKitWebView* view, const char* command) { webkit_web_view_execute_editing_command(view, command); }

}  // namespace

void install_default_menu(MenuTarget* t) {
  static const GActionEntry actions[] = {
      {"about", +[](GSimpleAction*, GVariant*, gpointer d) {
         auto* t = target_of(d);
         gtk_show_about_dialog(t->window, "program-name", t->product_name.c_str(), "version", t->version.c_str(),
                               "logo", t->icon, "title", ("About " + t->product_name).c_str(), nullptr);
       }, nullptr, nullptr, nullptr, {}},
      {"hide", +[](GSimpleAction*, GVariant*, gpointer d) { gtk_window_minimize(target_of(d)->window); }, nullptr,
       nullptr, nullptr, {}},
      {"quit", +[](GSimpleAction*, GVariant*, gpointer d) { g_application_quit(G_APPLICATION(target_of(d)->app)); },
       nullptr, nullptr, nullptr, {}},
      {"close-window", +[](GSimpleAction*, GVariant*, gpointer d) { gtk_window_close(target_of(d)->window); }, nullptr,
       nullptr, nullptr, {}},
      {"undo", +[](GSimpleAction*, GVariant*, gpointer d) { edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_UNDO); },
       nullptr, nullptr, nullptr, {}},
      {"redo", +[](GSimpleAction*, GVariant*, gpointer d) { edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_REDO); },
       nullptr, nullptr, nullptr, {}},
      {"cut", +[](GSimpleAction*, GVariant*, gpointer d) { edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_CUT); },
       nullptr, nullptr, nullptr, {}},
      {"copy", +[](GSimpleAction*, GVariant*, gpointer d) { edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_COPY); },
       nullptr, nullptr, nullptr, {}},
      {"paste", +[](GSimpleAction*, GVariant*, gpointer d) { edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_PASTE); },
       nullptr, nullptr, nullptr, {}},
      {"select-all", +[](GSimpleAction*, GVariant*, gpointer d) {
         edit(target_of(d)->web_view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
       }, nullptr, nullptr, nullptr, {}},
      {"fullscreen", +[](GSimpleAction*, GVariant*, gpointer d) {
         GtkWindow* w = target_of(d)->window;
         gtk_window_is_fullscreen(w) ? gtk_window_unfullscreen(w) : gtk_window_fullscreen(w);
       }, nullptr, nullptr, nullptr, {}},
      {"zoom", +[](GSimpleAction*, GVariant*, gpointer d) {
         GtkWindow* w = target_of(d)->window;
         gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
       }, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(t->app), actions, G_N_ELEMENTS(actions), t);

  // Shortcuts that the web view does not handle itself. The editing shortcuts
  // stay with the web view (the page sees them first, as it would on a Mac);
  // the menu only shows them.
  const char* quit[] = {"<Control>q", nullptr};
  const char* close[] = {"<Control>w", nullptr};
  const char* full[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(t->app, "app.quit", quit);
  gtk_application_set_accels_for_action(t->app, "app.close-window", close);
  gtk_application_set_accels_for_action(t->app, "app.fullscreen", full);

  GMenu* bar = g_menu_new();
  GMenu* app_menu = g_menu_new();
  add_item(section(app_menu), ("About " + t->product_name).c_str(), "app.about");
  add_item(section(app_menu), ("Hide " + t->product_name).c_str(), "app.hide");
  add_item(section(app_menu), ("Quit " + t->product_name).c_str(), "app.quit", "<Control>q");
  g_menu_append_submenu(bar, t->product_name.c_str(), G_MENU_MODEL(app_menu));

  GMenu* file = g_menu_new();
  add_item(file, "Close Window", "app.close-window", "<Control>w");
  g_menu_append_submenu(bar, "File", G_MENU_MODEL(file));

  GMenu* editing = g_menu_new();
  GMenu* history = section(editing);
  add_item(history, "Undo", "app.undo", "<Control>z");
  add_item(history, "Redo", "app.redo", "<Shift><Control>z");
  GMenu* clip = section(editing);
  add_item(clip, "Cut", "app.cut", "<Control>x");
  add_item(clip, "Copy", "app.copy", "<Control>c");
  add_item(clip, "Paste", "app.paste", "<Control>v");
  add_item(clip, "Select All", "app.select-all", "<Control>a");
  g_menu_append_submenu(bar, "Edit", G_MENU_MODEL(editing));

  GMenu* view = g_menu_new();
  add_item(view, "Toggle Full Screen", "app.fullscreen", "F11");
  g_menu_append_submenu(bar, "View", G_MENU_MODEL(view));

  GMenu* window = g_menu_new();
  add_item(window, "Minimize", "app.hide");
  add_item(window, "Zoom", "app.zoom");
  g_menu_append_submenu(bar, "Window", G_MENU_MODEL(window));

  GMenu* help = g_menu_new();
  g_menu_append_submenu(bar, "Help", G_MENU_MODEL(help));

  gtk_application_set_menubar(t->app, G_MENU_MODEL(bar));
  for (GMenu* m : {app_menu, file, editing, view, window, help, bar}) g_object_unref(m);
}

}  // namespace penmoor
