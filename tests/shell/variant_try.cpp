// The program for trying Penmoor out (make try): the real page, but every
// HTTPS address outside this computer goes to the stand-in AI service on
// loopback (tests/support/fake-ai.js, served over TLS with the test root
// authority), whose address scripts/try.mjs passes in PENMOOR_TRY_AI. The
// real services are never reached, whatever key is typed. Built beside the
// release program for development only; never shipped or installed.
#include <cstdlib>
#include <string>
#include <vector>

namespace penmoor {

std::vector<std::string> variant_http_patterns() { return {"https://127.0.0.1:*/*"}; }

std::string variant_http_address(const std::string& url) {
  static const std::string scheme = "https://";
  const char* stand_in = std::getenv("PENMOOR_TRY_AI");  // "https://127.0.0.1:PORT"
  if (url.rfind(scheme, 0) != 0) return url;
  size_t end = url.find_first_of("/?#", scheme.size());
  std::string host = url.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
  if (host.rfind("127.0.0.1", 0) == 0) return url;
  // With no stand-in given, an outside address goes nowhere (loopback port 1).
  std::string base = stand_in && *stand_in ? stand_in : "https://127.0.0.1:1";
  std::string rest = end == std::string::npos ? "/" : url.substr(end);
  if (rest[0] != '/') rest = "/" + rest;
  return base + "/" + host + rest;
}

}  // namespace penmoor
