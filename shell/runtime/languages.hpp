// The languages the page reads as the system's (navigator.language): the
// desktop's own list, as GTK programs read it for their texts.
#pragma once

#include <string>
#include <vector>

namespace penmoor {

// Language tags ("zh-CN", "zh", …) from locale names as GLib lists them
// (g_get_language_names: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), most
// wanted first: codeset and modifier dropped, "_" made "-", the C and POSIX
// locales left out, each tag once. Empty when only C is left.
std::vector<std::string> web_languages(const char* const* locale_names);

}  // namespace penmoor
