#include "shell/permissions/link_pattern.hpp"

#include <regex>

namespace penmoor {

bool link_allowed(const std::string& url) {
  static const std::regex pattern(kLinkPattern, std::regex::ECMAScript);
  return std::regex_search(url, pattern);
}

}  // namespace penmoor
