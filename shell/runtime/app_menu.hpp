// The shell's default application menu: the application menu (About, Hide,
// Quit), File, Edit, View, Window and Help. The application adds nothing.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <cstdint>
#include <string>

namespace penmoor {

struct MenuTarget {
  GtkApplication* app;
  GtkWindow* window;
  WebKitWebView* web_view;
  std::string product_name;
  std::string version;
  GdkTexture* icon = nullptr;  // the default window icon, shown in About
};

void install_default_menu(MenuTarget* target);

}  // namespace penmoor
