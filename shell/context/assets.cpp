/*
 * Looks up embedded files by key and unpacks them with Brotli for each request. serve decodes the
 * requested path, tries a few keys in turn through find and decompress, and labels the result by
 * the key that matched. Nothing unpacked is kept, so each call pays for decompression again.
 */
#include "shell/context/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace penmoor {

const AssetEntry* AssetTable::find(std::string_view key) const {
  for (const auto& e : *this)
    if (e.key == key) return &e;
  return nullptr;
}

Result<std::string> AssetTable::decompress(const AssetEntry& entry) const {
  std::string out(entry.original_size, '\0');
  // Goes in as the room available and comes back as the bytes written, so a stream shorter than
  // the recorded size is caught below.
  size_t decoded = out.size();
  auto rc = BrotliDecoderDecompress(entry.size, entry.data, &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.original_size)
    return fail("broken asset: " + std::string(entry.key));
  return out;
}

Result<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // For "/notes" the keys are "/notes", "/notes.html", "/notes/index.html" and last "/index.html",
  // so an unknown path gets the main page rather than an error.
  const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                 "/index.html"};
  for (const auto& key : candidates) {
    const AssetEntry* e = find(key);
    if (!e) continue;
    auto bytes = decompress(*e);
    // A broken asset is passed over like a missing one; the failure below is reached only when
    // "/index.html" cannot be served either.
    if (!bytes) continue;
    return ServedAsset{key, content_type_for(key), std::move(*bytes)};
  }
  return fail("no page to serve for " + std::string(request_path));
}

std::vector<std::string_view> AssetTable::script_hashes() const {
  std::vector<std::string_view> out;
  for (const auto& e : *this)
    if (!e.script_hash.empty()) out.push_back(e.script_hash);
  return out;
}

std::string content_type_for(std::string_view key) {
  static const std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension, while
  // "/x.min.js" yields ".js".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(key.substr(dot));
  // Lower-cased so that ".PNG" finds the same type as ".png".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (auto [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie within the text, so a "%" or "%4" at the end is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      // "%20" gives 2 * 16 + 0 = 32, a space. "%00" is left as written, so decoding never puts a
      // zero byte into the path.
      if (hi >= 0 && lo >= 0 && (hi || lo)) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace penmoor
