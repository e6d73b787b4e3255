// The HTTP allow-list: patterns "https://host/*". An address passes when it
// parses, is HTTPS, carries no user-info, names exactly a listed host (and no
// port but the scheme's own, unless the pattern says "host:*") and its path
// falls under the pattern's. The parsed address is what gets sent, so the
// check and the transfer can never read it differently.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/common/result.hpp"

namespace penmoor {

struct UrlPattern {
  std::string raw;
  std::string host;         // lower case
  bool any_port = false;    // "host:*" (only ever in a test build)
  std::string path_prefix;  // "/" for "/*"
};

Result<UrlPattern> parse_url_pattern(const std::string& raw);

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CheckedUrl {
  CurlUrl handle;
  std::string url;   // normalised form
  std::string host;  // lower case
};

class HttpScope {
 public:
  explicit HttpScope(std::vector<UrlPattern> allow) : allow_(std::move(allow)) {}

  // Refusals read "not allowed: <op> <scheme://host>" (the path and query are
  // left out of the message, as they may carry secrets).
  Result<CheckedUrl> check(const std::string& op, const std::string& url) const;

  const std::vector<UrlPattern>& patterns() const { return allow_; }

 private:
  std::vector<UrlPattern> allow_;
};

}  // namespace penmoor
