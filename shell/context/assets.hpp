// The embedded web assets: every file of the page's output folder, Brotli-
// compressed at build time into a table keyed by its path ("/index.html"),
// decompressed again for each request of the web view.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.hpp"

namespace penmoor {

struct AssetEntry {
  std::string_view key;         // "/vendor/react.production.min.js"
  const unsigned char* data;    // Brotli stream
  size_t size;                  // stored bytes
  size_t original_size;         // bytes once decompressed
  std::string_view script_hash; // "'sha256-…'" for scripts, empty otherwise
};

struct EmbeddedAssets {
  const AssetEntry* entries = nullptr;
  size_t count = 0;
};

struct ServedAsset {
  std::string key;
  std::string content_type;
  std::string bytes;
};

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(EmbeddedAssets assets) : assets_(assets) {}

  const AssetEntry* find(std::string_view key) const;

  // Decompresses one entry; fails on a broken Brotli stream or a wrong length.
  Result<std::string> decompress(const AssetEntry& entry) const;

  // Answers one request path with the fallbacks of the page server: the path
  // itself, then path + ".html", path + "/index.html", then "index.html". An
  // entry that does not decompress counts as missing.
  Result<ServedAsset> serve(std::string_view request_path) const;

  // The content-security hashes of the script files (no policy uses them).
  std::vector<std::string_view> script_hashes() const;

  size_t size() const { return assets_.count; }
  const AssetEntry* begin() const { return assets_.entries; }
  const AssetEntry* end() const { return assets_.entries + assets_.count; }

 private:
  EmbeddedAssets assets_;
};

// "text/html" for .html, "text/javascript" for .js and .mjs (module scripts and
// module workers only run with a script type), and so on by extension; data
// the page fetches as bytes (the PDF library's .bcmap character maps and .pfb
// fonts) is "application/octet-stream".
std::string content_type_for(std::string_view key);

// Percent-decodes a request path; NUL and malformed escapes are kept as written.
std::string percent_decode(std::string_view s);

}  // namespace penmoor
