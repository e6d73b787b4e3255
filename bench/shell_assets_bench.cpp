// Time to serve each embedded asset (look-up and Brotli decompression, as a
// request of the web view costs), beside reading the same file from dist/.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/context/app_context.hpp"

int main(int argc, char** argv) {
  std::string dist = argc > 1 ? argv[1] : "dist";
  penmoor::AssetTable table(penmoor::embedded_assets());
  using clock = std::chrono::steady_clock;
  std::printf("%-38s %10s %10s %12s %12s\n", "asset", "stored", "bytes", "serve (ms)", "disk (ms)");
  for (const auto& e : table) {
    const int rounds = 20;
    auto t0 = clock::now();
    size_t sink = 0;
    for (int i = 0; i < rounds; ++i) sink += table.serve(e.key)->bytes.size();
    double serve = std::chrono::duration<double, std::milli>(clock::now() - t0).count() / rounds;
    t0 = clock::now();
    for (int i = 0; i < rounds; ++i) {
      std::ifstream in(dist + std::string(e.key), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      sink += s.str().size();
    }
    double disk = std::chrono::duration<double, std::milli>(clock::now() - t0).count() / rounds;
    std::printf("%-38s %10zu %10zu %12.3f %12.3f%s\n", std::string(e.key).c_str(), e.size, e.original_size, serve,
                disk, sink ? "" : " ");
  }
  return 0;
}
