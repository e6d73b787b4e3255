/*
 * Parses a version strictly from left to right, failing at the first part that does not fit.
 */
#include "shell/context/app_config.hpp"

#include <charconv>

namespace penmoor {

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  v.text = std::string(text);
  int* parts[3] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // The digit test also keeps out a minus sign, which from_chars would accept. "0.4.1" passes,
    // "01.4.1" does not.
    if (p == end || *p < '0' || *p > '9' || (*p == '0' && p + 1 < end && p[1] >= '0' && p[1] <= '9'))
      return fail("invalid version \"" + v.text + "\"");
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    // A number too large for an int fails here.
    if (ec != std::errc()) return fail("invalid version \"" + v.text + "\"");
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return fail("invalid version \"" + v.text + "\"");
      ++p;
    }
  }
  if (p != end) return fail("invalid version \"" + v.text + "\"");
  return v;
}

}  // namespace penmoor
