// The test build: besides the service hosts, the loopback host on any port, for
// the HTTPS server that the tests run. The release build never has this.
#include <string>
#include <vector>

namespace penmoor {
std::vector<std::string> variant_http_patterns() { return {"https://127.0.0.1:*/*"}; }
std::string variant_http_address(const std::string& url) { return url; }
}  // namespace penmoor
