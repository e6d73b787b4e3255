/*
 * Turns locale names into language tags in one pass, keeping the first of any duplicates so the
 * order of preference survives.
 */
#include "shell/runtime/languages.hpp"

#include <algorithm>

namespace penmoor {

std::vector<std::string> web_languages(const char* const* names) {
  std::vector<std::string> tags;
  for (size_t i = 0; names && names[i]; ++i) {
    std::string name = names[i];
    // Cut before the test below, so that "C.UTF-8" is dropped as "C".
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    std::replace(name.begin(), name.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), name) == tags.end()) tags.push_back(name);
  }
  return tags;
}

}  // namespace penmoor
