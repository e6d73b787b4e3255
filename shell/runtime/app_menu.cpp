#include "shell/runtime/app_menu.hpp"

#include <algorithm>
#include <cmath>

namespace penmoor {
namespace {

MenuTarget* target_of(gpointer data) { return static_cast<MenuTarget*>(data); }

bool zh(const std::string& lang) { return lang == "zh"; }

// One place for every label, English and Chinese.
struct Labels {
  std::string file, close, quit, edit, undo, redo, cut, copy, paste, select_all, view, fullscreen, window, minimize,
      maximize, help, about;
};

Labels labels_for(const std::string& lang, const std::string& product) {
  if (zh(lang))
    return {"文件", "关闭窗口", "退出 " + product, "编辑", "撤销", "重做", "剪切", "复制", "粘贴", "全选", "视图",
            "全屏", "窗口", "最小化", "最大化", "帮助", "关于 " + product};
  return {"File", "Close Window", "Quit", "Edit", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "View",
          "Full Screen", "Window", "Minimize", "Maximize", "Help", "About " + product};
}

void add_item(GMenu* menu, const std::string& label, const char* action, const char* shown_accel = nullptr) {
  GMenuItem* item = g_menu_item_new(label.c_str(), action);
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

// The window's bar shows the model it was given when it was made, so a new
// language changes that same model's items instead of handing GTK a new one
// (a new model would reach About, but the bar would keep its old labels).
void build_menubar(MenuTarget* t) {
  Labels l = labels_for(t->lang, t->product_name);
  if (!t->bar) {
    t->bar = g_menu_new();
    gtk_application_set_menubar(t->app, G_MENU_MODEL(t->bar));
  }
  GMenu* bar = t->bar;
  g_menu_remove_all(bar);

  GMenu* file = g_menu_new();
  add_item(section(file), l.close, "app.close-window", "<Control>w");
  add_item(section(file), l.quit, "app.quit", "<Control>q");
  g_menu_append_submenu(bar, l.file.c_str(), G_MENU_MODEL(file));

  GMenu* editing = g_menu_new();
  GMenu* history = section(editing);
  add_item(history, l.undo, "app.undo", "<Control>z");
  add_item(history, l.redo, "app.redo", "<Shift><Control>z");
  GMenu* clip = section(editing);
  add_item(clip, l.cut, "app.cut", "<Control>x");
  add_item(clip, l.copy, "app.copy", "<Control>c");
  add_item(clip, l.paste, "app.paste", "<Control>v");
  add_item(section(editing), l.select_all, "app.select-all", "<Control>a");
  g_menu_append_submenu(bar, l.edit.c_str(), G_MENU_MODEL(editing));

  GMenu* view = g_menu_new();
  add_item(view, l.fullscreen, "app.fullscreen", "F11");
  g_menu_append_submenu(bar, l.view.c_str(), G_MENU_MODEL(view));

  GMenu* window = g_menu_new();
  add_item(window, l.minimize, "app.minimize");
  add_item(window, l.maximize, "app.maximize");
  g_menu_append_submenu(bar, l.window.c_str(), G_MENU_MODEL(window));

  GMenu* help = g_menu_new();
  add_item(help, l.about, "app.about");
  g_menu_append_submenu(bar, l.help.c_str(), G_MENU_MODEL(help));

  for (GMenu* m : {file, editing, view, window, help}) g_object_unref(m);
}

void show_about(MenuTarget* t) {
  static GdkTexture* logo = nullptr;
  if (!logo) {
    constexpr int kSize = 128;
    std::vector<uint8_t> px = draw_app_icon(kSize);
    GBytes* bytes = g_bytes_new(px.data(), px.size());
    logo = gdk_memory_texture_new(kSize, kSize, GDK_MEMORY_R8G8B8A8, bytes, kSize * 4);
    g_bytes_unref(bytes);
  }
  bool z = zh(t->lang);
  std::string title = (z ? "关于 " : "About ") + t->product_name;
  const char* line = z ? "和你自己的几个 AI 一起写、一起读、一起想。"
                       : "Write, read and think things through together with your own AI collaborators.";
  gtk_show_about_dialog(t->window, "program-name", t->product_name.c_str(), "version", t->version.c_str(), "logo", logo,
                        "comments", line, "website", "https://penmoor.app", "website-label", "penmoor.app", "title",
                        title.c_str(), nullptr);
}

void install_history_keys(GtkWindow* window) {
  // The web view turns clipboard and caret keys into editing commands, but not
  // Undo and Redo: left alone, Ctrl+Z in a text did nothing. An application
  // accelerator would take the key before the page sees it (and a page that
  // keeps its own undo, as the mind map does, would lose it). The window's
  // bubble phase is reached only by a key the page left alone: the web view
  // hands such a key back to the window once the page has seen it.
  GtkShortcutController* keys = GTK_SHORTCUT_CONTROLLER(gtk_shortcut_controller_new());
  gtk_event_controller_set_static_name(GTK_EVENT_CONTROLLER(keys), "penmoor-history-keys");
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(keys), GTK_PHASE_BUBBLE);
  // Redo has both its keys, as in the page's own steps.
  for (const auto& [accel, action] : {std::pair{"<Control>z", "app.undo"}, std::pair{"<Shift><Control>z", "app.redo"},
                                      std::pair{"<Control>y", "app.redo"}})
    gtk_shortcut_controller_add_shortcut(keys, gtk_shortcut_new(gtk_shortcut_trigger_parse_string(accel), gtk_named_action_new(action)));
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(keys));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> menu_labels(const std::string& lang, const std::string& product) {
  Labels l = labels_for(lang, product);
  return {{"", l.file},   {"close-window", l.close}, {"quit", l.quit},         {"", l.edit},
          {"undo", l.undo}, {"redo", l.redo},         {"cut", l.cut},           {"copy", l.copy},
          {"paste", l.paste}, {"select-all", l.select_all}, {"", l.view},      {"fullscreen", l.fullscreen},
          {"", l.window}, {"minimize", l.minimize},   {"maximize", l.maximize}, {"", l.help},
          {"about", l.about}};
}

// The window icon's drawing (a green rounded square with a pale nib), sampled
// at `size` pixels with 4 × 4 points per pixel so that its edges stay smooth.
std::vector<uint8_t> draw_app_icon(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 0);
  const double unit = 32.0 / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int inside = 0, nib = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          double ux = (x + (sx + 0.5) / 4) * unit - 0.5, uy = (y + (sy + 0.5) / 4) * unit - 0.5;
          double cx = std::max(0.0, std::abs(ux - 15.5) - 11.0), cy = std::max(0.0, std::abs(uy - 15.5) - 11.0);
          if (std::sqrt(cx * cx + cy * cy) > 4.5) continue;
          ++inside;
          if (std::abs((ux - 9) - (22 - uy)) <= 2.2 && ux >= 7.6 && ux <= 24.4 && uy >= 6.6 && uy <= 24.4) ++nib;
        }
      }
      if (!inside) continue;
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      double k = inside ? static_cast<double>(nib) / inside : 0;
      p[0] = static_cast<uint8_t>(38 + (250 - 38) * k);
      p[1] = static_cast<uint8_t>(58 + (246 - 58) * k);
      p[2] = static_cast<uint8_t>(94 + (236 - 94) * k);
      p[3] = static_cast<uint8_t>(255 * inside / 16);
    }
  }
  return px;
}

void install_default_menu(MenuTarget* t) {
  static const GActionEntry actions[] = {
      {"about", +[](GSimpleAction*, GVariant*, gpointer d) { show_about(target_of(d)); }, nullptr, nullptr, nullptr, {}},
      {"minimize", +[](GSimpleAction*, GVariant*, gpointer d) { gtk_window_minimize(target_of(d)->window); }, nullptr,
       nullptr, nullptr, {}},
      {"maximize", +[](GSimpleAction*, GVariant*, gpointer d) {
         GtkWindow* w = target_of(d)->window;
         gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
       }, nullptr, nullptr, nullptr, {}},
      {"quit", +[](GSimpleAction*, GVariant*, gpointer d) {
         MenuTarget* t = target_of(d);
         t->quit ? t->quit(t->quit_data) : g_application_quit(G_APPLICATION(t->app));
       }, nullptr, nullptr, nullptr, {}},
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
  };
  g_action_map_add_action_entries(G_ACTION_MAP(t->app), actions, G_N_ELEMENTS(actions), t);

  // Shortcuts that the web view does not handle itself. The clipboard
  // shortcuts stay with the web view (the page sees them first); the menu
  // only shows them.
  const char* quit[] = {"<Control>q", nullptr};
  const char* close[] = {"<Control>w", nullptr};
  const char* full[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(t->app, "app.quit", quit);
  gtk_application_set_accels_for_action(t->app, "app.close-window", close);
  gtk_application_set_accels_for_action(t->app, "app.fullscreen", full);
  install_history_keys(t->window);
  build_menubar(t);
}

void apply_page_look(MenuTarget* t, const std::string& theme, const std::string& lang) {
  bool dark = theme == "dark";
  if (dark != t->dark) {
    t->dark = dark;
    // GTK's own preference: the menus, About, the file chooser and the
    // questions all draw themselves dark or light with it.
    if (GtkSettings* settings = gtk_settings_get_default())
      g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
  std::string next = zh(lang) ? "zh" : "en";
  if (next != t->lang) {
    t->lang = next;
    build_menubar(t);
  }
}

}  // namespace penmoor
