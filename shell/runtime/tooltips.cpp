/*
 * Keeps a single CSS provider on the default display and reloads it with the sheet tooltip_css
 * picks for the language, so a new language's sheet replaces the last one instead of adding to it.
 */
#include "shell/runtime/tooltips.hpp"

#include <gtk/gtk.h>

namespace penmoor {

namespace {
GtkCssProvider* provider = nullptr;  // the display's, made at the first call
}

// Matches by prefix, so "zh", "zh-CN" and "zh-Hant" all get the width.
std::string tooltip_css(const std::string& lang) {
  return lang.rfind("zh", 0) == 0 ? "tooltip label { min-width: 5em; }" : "";
}

void apply_tooltip_look(const std::string& lang) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  if (!provider) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string css = tooltip_css(lang);
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
}

}  // namespace penmoor
