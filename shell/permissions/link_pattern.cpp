#include "shell/permissions/link_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

namespace penmoor {
namespace {

// Control characters and white space, anywhere: the address goes to another
// program as one argument, and a line break or space inside it could make it
// two ("https://x.test/\nfile:///etc/passwd").
bool has_control_or_space(const std::string& url) {
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7f) return true;
    // U+0085, U+00A0 (C2 85, C2 A0); U+1680 (E1 9A 80); U+2000..U+200B, U+2028, U+2029,
    // U+202F, U+205F (E2 80 xx, E2 81 9F); U+3000 (E3 80 80); U+FEFF (EF BB BF).
    unsigned char d = i + 1 < url.size() ? static_cast<unsigned char>(url[i + 1]) : 0;
    unsigned char e = i + 2 < url.size() ? static_cast<unsigned char>(url[i + 2]) : 0;
    if (c == 0xC2 && (d == 0x85 || d == 0xA0 || (d >= 0x80 && d <= 0x9F))) return true;
    if (c == 0xE1 && d == 0x9A && e == 0x80) return true;
    if (c == 0xE2 && d == 0x80 && ((e >= 0x80 && e <= 0x8B) || e == 0xA8 || e == 0xA9 || e == 0xAF)) return true;
    if (c == 0xE2 && d == 0x81 && e == 0x9F) return true;
    if (c == 0xE3 && d == 0x80 && e == 0x80) return true;
    if (c == 0xEF && d == 0xBB && e == 0xBF) return true;
  }
  return false;
}

std::string percent_decoded_lower(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A mail address may carry the usual fields (subject, body, cc, ...), never a
// file: mail programs attach what "attach" or "attachment" names.
bool mail_carries_a_file(const std::string& url) {
  auto q = url.find('?');
  if (q == std::string::npos) return false;
  std::string query = url.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    std::string name = percent_decoded_lower(pair.substr(0, pair.find('=')));
    if (name.find("attach") != std::string::npos || name == "file") return true;
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return false;
}

}  // namespace

bool link_allowed(const std::string& url) {
  static const std::regex pattern(kLinkPattern, std::regex::ECMAScript);
  if (has_control_or_space(url)) return false;
  if (!std::regex_search(url, pattern)) return false;
  if (url.rfind("mailto:", 0) == 0 && mail_carries_a_file(url)) return false;
  return true;
}

}  // namespace penmoor
