// The release build: no address beyond the service hosts.
#include <string>
#include <vector>

namespace penmoor {
std::vector<std::string> variant_http_patterns() { return {}; }
std::string variant_http_address(const std::string& url) { return url; }
}  // namespace penmoor
