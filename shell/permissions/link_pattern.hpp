// Which addresses the link-opening service hands to the default browser.
#pragma once

#include <string>

namespace penmoor {

inline constexpr const char* kLinkPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

bool link_allowed(const std::string& url);

}  // namespace penmoor
