// Time to serve each embedded asset (look-up and Brotli decompression, as a
// request of the web view costs), beside reading the same file from dist/.
// The PDF library's data folders (its character maps and standard font data,
// fetched one file at a time when a document asks) are summed as one row
// each, with their largest file beside; the last rows give the table's size.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/context/app_context.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

const char* const kFolders[] = {"/vendor/pdfjs/cmaps/", "/vendor/pdfjs/standard_fonts/"};

struct Row {
  size_t files = 0, stored = 0, bytes = 0;
  double serve = 0, disk = 0;          // ms for the whole row (every file once)
  std::string largest;                 // the row's largest file, and its times
  size_t largest_bytes = 0;
  double largest_serve = 0, largest_disk = 0;
};

std::string row_of(std::string_view key) {
  for (const char* folder : kFolders)
    if (key.substr(0, std::string_view(folder).size()) == folder) return folder;
  return std::string(key);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dist = argc > 1 ? argv[1] : "dist";
  penmoor::AssetTable table(penmoor::embedded_assets());
  std::map<std::string, Row> rows;
  std::vector<std::string> order;
  const int rounds = 20;
  size_t sink = 0;
  for (const auto& e : table) {
    auto t0 = clock_type::now();
    for (int i = 0; i < rounds; ++i) sink += table.serve(e.key)->bytes.size();
    double serve = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count() / rounds;
    t0 = clock_type::now();
    for (int i = 0; i < rounds; ++i) {
      std::ifstream in(dist + std::string(e.key), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      sink += s.str().size();
    }
    double disk = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count() / rounds;
    std::string name = row_of(e.key);
    if (!rows.count(name)) order.push_back(name);
    Row& r = rows[name];
    r.files++;
    r.stored += e.size;
    r.bytes += e.original_size;
    r.serve += serve;
    r.disk += disk;
    if (e.original_size >= r.largest_bytes) {
      r.largest = std::string(e.key).substr(name.size());
      r.largest_bytes = e.original_size;
      r.largest_serve = serve;
      r.largest_disk = disk;
    }
  }
  std::printf("%-40s %6s %10s %10s %12s %12s\n", "asset", "files", "stored", "bytes", "serve (ms)", "disk (ms)");
  Row all;
  for (const auto& name : order) {
    const Row& r = rows[name];
    std::printf("%-40s %6zu %10zu %10zu %12.3f %12.3f\n", name.c_str(), r.files, r.stored, r.bytes, r.serve, r.disk);
    if (r.files > 1)
      std::printf("  largest: %-29s %6s %10s %10zu %12.3f %12.3f\n", r.largest.c_str(), "", "", r.largest_bytes,
                  r.largest_serve, r.largest_disk);
    all.files += r.files;
    all.stored += r.stored;
    all.bytes += r.bytes;
  }
  std::printf("%-40s %6zu %10zu %10zu%s\n", "the whole table", all.files, all.stored, all.bytes, sink ? "" : " ");
  return 0;
}
