// The shell's default menu bar, laid out as Linux programs lay theirs out:
// File (Close Window, Quit), Edit, View (Full Screen), Window (Minimize,
// Maximize) and Help (About). It speaks the page's interface language and the
// native layer (menus, About, file choosers, questions) follows the page's
// day or night: the page tells the shell through the "penmoor:look" event.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace penmoor {

struct MenuTarget {
  GtkApplication* app;
  GtkWindow* window;
  WebKitWebView* web_view;
  std::string product_name;
  std::string version;
  GdkTexture* icon = nullptr;  // the default window icon
  std::string lang = "en";     // "en" or "zh", as the page last said
  bool dark = false;           // the page's night look
  GMenu* bar = nullptr;        // the menu bar's model, relabelled in place
  // Quit: asks the page before the program ends (set by the shell).
  void (*quit)(gpointer) = nullptr;
  gpointer quit_data = nullptr;
};

void install_default_menu(MenuTarget* target);

// The page's look, from the "penmoor:look" event's payload ({theme, lang}):
// relabels the menu when the language changed and sets GTK's dark preference.
void apply_page_look(MenuTarget* target, const std::string& theme, const std::string& lang);

// The menu's labels in a language, as (action, label) pairs in menu order,
// with the submenu titles as ("", title); for the tests.
std::vector<std::pair<std::string, std::string>> menu_labels(const std::string& lang, const std::string& product_name);

// The application icon drawn sharp at `size` pixels (RGBA), for About.
std::vector<uint8_t> draw_app_icon(int size);

}  // namespace penmoor
