// Hover texts in the page's language. GTK lays a hover text out in a label
// that wraps as narrow as it may, so a short Chinese one, whose every
// character is a place to break, stood one character a line. While the page
// speaks Chinese the label is a few characters wide at least: a short text
// stands on one line, a longer one wraps at that width or wider. English
// breaks only between words and is left as GTK draws it.
#pragma once

#include <string>

namespace penmoor {

// The style of hover texts for the page's language ("zh…": a least width; otherwise none).
std::string tooltip_css(const std::string& lang);

// Gives the display's hover texts that style; called at every change of the page's language.
void apply_tooltip_look(const std::string& lang);

}  // namespace penmoor
