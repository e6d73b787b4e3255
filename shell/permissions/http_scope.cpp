/*
 * Parses the allowed address patterns and checks addresses against them. HttpScope::check has
 * libcurl take the address apart, tests the parts one after the other and hands back the same
 * handle, moved into CheckedUrl. A refusal has the same wording whichever test failed, so the
 * message does not tell them apart. An empty allow-list refuses every address.
 */
#include "shell/permissions/http_scope.hpp"

#include <algorithm>

namespace penmoor {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Callers lower-case first, as capitals fail here. Colons, brackets and "%" fail too, which rules
// out IPv6 literals and a numbered port in a pattern's host.
bool plain_host(const std::string& h) {
  return !h.empty() && std::all_of(h.begin(), h.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

std::string part(CURLU* u, CURLUPart which) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, 0) != CURLUE_OK || !out) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

// part gives the same empty string for a missing and an empty component; the return code tells
// them apart.
bool has_part(CURLU* u, CURLUPart which) {
  char* out = nullptr;
  CURLUcode rc = curl_url_get(u, which, &out, 0);
  if (out) curl_free(out);
  return rc == CURLUE_OK;
}

// What is safe to show of an address in a refusal: the scheme and the host.
std::string shown(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url.substr(0, std::min<size_t>(url.size(), 40));
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string authority = url.substr(scheme_end + 3, host_end == std::string::npos ? std::string::npos
                                                                                   : host_end - scheme_end - 3);
  auto at = authority.rfind('@');
  // Drops the user-info, so "u:p@h" is shown as "h".
  if (at != std::string::npos) authority = authority.substr(at + 1);
  return url.substr(0, scheme_end + 3) + authority;
}

}  // namespace

Result<UrlPattern> parse_url_pattern(const std::string& raw) {
  const std::string prefix = "https://";
  if (raw.compare(0, prefix.size(), prefix) != 0) return fail("URL pattern must be https: " + raw);
  auto slash = raw.find('/', prefix.size());
  if (slash == std::string::npos || raw.back() != '*')
    return fail("URL pattern must end in a path with \"*\": " + raw);
  std::string host = lower(raw.substr(prefix.size(), slash - prefix.size()));
  UrlPattern p{raw, host, false, raw.substr(slash, raw.size() - slash - 1)};
  if (host.size() > 2 && host.compare(host.size() - 2, 2, ":*") == 0) {
    p.any_port = true;
    p.host = host.substr(0, host.size() - 2);
  }
  if (!plain_host(p.host)) return fail("URL pattern has an invalid host: " + raw);
  return p;
}

Result<CheckedUrl> HttpScope::check(const std::string& op, const std::string& url) const {
  auto refuse = [&] {
    std::string message = "not allowed: ";
    message.append(op).append(" ").append(shown(url));
    return fail(std::move(message));
  };
  CurlUrl u(curl_url());
  // The explicit length 5 keeps the NUL in the set. c_str() below would end at a NUL, and libcurl
  // would then judge a shorter address than the one passed in.
  if (!u || url.size() > 65536 || url.find_first_of(std::string("\r\n\t \0", 5)) != std::string::npos)
    return refuse();
  // With no flags set, libcurl refuses an address without a scheme and removes "." and ".."
  // segments from the path, so the prefix test below works on the path after that removal.
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return refuse();
  if (lower(part(u.get(), CURLUPART_SCHEME)) != "https") return refuse();
  if (has_part(u.get(), CURLUPART_USER) || has_part(u.get(), CURLUPART_PASSWORD) ||
      has_part(u.get(), CURLUPART_OPTIONS))
    return refuse();
  std::string host = lower(part(u.get(), CURLUPART_HOST));
  if (!plain_host(host)) return refuse();
  std::string port = part(u.get(), CURLUPART_PORT);  // empty when none is written
  std::string path = part(u.get(), CURLUPART_PATH);
  if (path.empty()) path = "/";
  for (const auto& p : allow_) {
    if (p.host != host) continue;
    if (!port.empty() && port != "443" && !p.any_port) continue;
    if (path.compare(0, p.path_prefix.size(), p.path_prefix) != 0) continue;
    CheckedUrl out{std::move(u), {}, host};
    // u is empty after the move, so the address is read from the new owner.
    out.url = part(out.handle.get(), CURLUPART_URL);
    return out;
  }
  return refuse();
}

}  // namespace penmoor
