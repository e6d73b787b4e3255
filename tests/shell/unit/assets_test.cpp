// Serving the embedded assets: the lookup with its fallbacks, broken entries,
// content types, and the table the release build carries.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/context/app_context.hpp"
#include "shell/context/assets.hpp"

using namespace penmoor;

namespace {

// A small table made in the test, so every fallback can be reached.
class FixtureAssets {
 public:
  FixtureAssets& add(std::string key, const std::string& text, bool broken = false) {
    size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::string packed(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size,
                          reinterpret_cast<uint8_t*>(packed.data()));
    packed.resize(size);
    if (broken) packed = "\xff\xfe not brotli at all";
    keys_.push_back(std::move(key));
    blobs_.push_back(std::move(packed));
    entries_.push_back({keys_.back(), reinterpret_cast<const unsigned char*>(blobs_.back().data()),
                        blobs_.back().size(), text.size(), ""});
    return *this;
  }
  AssetTable table() const { return AssetTable({entries_.data(), entries_.size()}); }

 private:
  std::deque<std::string> keys_, blobs_;
  std::vector<AssetEntry> entries_;
};

}  // namespace

TEST(PageServer, FindsEachRequestWithTheFallbacksInOrder) {
  FixtureAssets f;
  f.add("/index.html", "<p>app</p>")
      .add("/about.html", "<p>about</p>")
      .add("/guide/index.html", "<p>guide</p>")
      .add("/guide.html", "<p>guide page</p>")
      .add("/vendor/react.production.min.js", "var React;")
      .add("/vendor/pdfjs/pdf.worker.min.mjs", "export {}")
      .add("/broken.js", "var x;", /*broken=*/true)
      .add("/docs/index.html", "<p>docs</p>");
  AssetTable t = f.table();
  struct Case {
    const char* path;
    const char* key;
    const char* type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/guide", "/guide.html", "text/html"},  // path + ".html" comes before path + "/index.html"
      {"/docs", "/docs/index.html", "text/html"},
      {"/settings", "/index.html", "text/html"},  // unknown: the application page, not an error
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/broken.js", "/index.html", "text/html"},  // a broken entry counts as missing
      {"/vendor/react.production.min.js", "/vendor/react.production.min.js", "text/javascript"},
      {"/vendor/pdfjs/pdf.worker.min.mjs", "/vendor/pdfjs/pdf.worker.min.mjs", "text/javascript"},
      {"/vendor%2Freact.production.min.js", "/vendor/react.production.min.js", "text/javascript"},
  };
  for (const auto& c : cases) {
    auto served = t.serve(c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->content_type, c.type) << c.path;
  }
  EXPECT_EQ(t.serve("/about")->bytes, "<p>about</p>");
}

TEST(PageServer, ABrokenPageLeavesNothingToServe) {
  FixtureAssets f;
  f.add("/index.html", "<p>app</p>", /*broken=*/true);
  EXPECT_FALSE(f.table().serve("/"));
  EXPECT_FALSE(f.table().decompress(*f.table().find("/index.html")));
}

TEST(PageServer, ContentTypesFollowTheExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/a.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/a.MJS"), "text/javascript");
  EXPECT_EQ(content_type_for("/a.css"), "text/css");
  EXPECT_EQ(content_type_for("/a.json"), "application/json");
  EXPECT_EQ(content_type_for("/a.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/vendor/pdfjs/cmaps/UniJIS-UTF16-H.bcmap"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/vendor/pdfjs/standard_fonts/FoxitSymbol.pfb"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/vendor.d/file"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/noext"), "application/octet-stream");
}

TEST(EmbeddedAssets, HoldTheWholePageCompressedWithTheScriptHashes) {
  AssetTable t(embedded_assets());
  for (const char* key : {"/index.html", "/vendor/react.production.min.js", "/vendor/react-dom.production.min.js",
                          "/vendor/mammoth.browser.min.js", "/vendor/pdfjs/pdf.min.mjs",
                          "/vendor/pdfjs/pdf.worker.min.mjs"}) {
    const AssetEntry* e = t.find(key);
    ASSERT_NE(e, nullptr) << key;
    EXPECT_LT(e->size, e->original_size) << key;
    auto bytes = t.decompress(*e);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(bytes->size(), e->original_size);
  }
  auto hashes = t.script_hashes();
  EXPECT_GE(hashes.size(), 5u);
  for (auto h : hashes) {
    EXPECT_EQ(h.size(), 53u) << h;
    EXPECT_EQ(h.substr(0, 8), "'sha256-");
  }
  EXPECT_TRUE(t.find("/index.html")->script_hash.empty());
  auto worker = t.serve("/vendor/pdfjs/pdf.worker.min.mjs");
  ASSERT_TRUE(worker);
  EXPECT_EQ(worker->content_type, "text/javascript");
}

// The PDF library fetches its character maps and standard font data one file
// at a time from beside itself: every map of the pinned package, and the
// symbol fonts' data (the only font data it reads where the engine has fonts
// of its own), is in the table under its own key, byte for byte, served as
// bytes (an unknown path would get the application page, which is never a map).
TEST(EmbeddedAssets, HoldEveryCharacterMapAndTheSymbolFontsOfThePdfLibrary) {
  namespace fs = std::filesystem;
  AssetTable t(embedded_assets());
  const fs::path package(PENMOOR_PDF_PACKAGE);
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(package / "cmaps"))
    if (f.is_regular_file()) files.push_back(fs::relative(f.path(), package));
  EXPECT_GT(files.size(), 160u);
  for (const char* font : {"FoxitSymbol.pfb", "FoxitDingbats.pfb"}) files.push_back(fs::path("standard_fonts") / font);
  for (const auto& rel : files) {
    const std::string key = "/vendor/pdfjs/" + rel.generic_string();
    std::ifstream in(package / rel, std::ios::binary);
    std::ostringstream want;
    want << in.rdbuf();
    auto served = t.serve(key);
    ASSERT_TRUE(served) << key;
    EXPECT_EQ(served->key, key);
    EXPECT_TRUE(served->bytes == want.str()) << key;
    EXPECT_EQ(served->content_type, "application/octet-stream") << key;
  }
}
