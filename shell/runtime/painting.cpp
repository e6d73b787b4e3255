#include "shell/runtime/painting.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace penmoor {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Mesa reads its boolean variables this way: 1, true, y, yes (any case).
bool mesa_true(const char* value) {
  if (!value) return false;
  std::string v = lower(value);
  return v == "1" || v == "true" || v == "y" || v == "yes";
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

bool painting_settled_by_env(const EnvLookup& env) {
  return env(kCpuRenderingVar) != nullptr || mesa_true(env("LIBGL_ALWAYS_SOFTWARE"));
}

PaintingChoice choose_painting(const std::optional<std::string>& renderer, const EnvLookup& env) {
  // The person's own setting, as WebKit reads it: any value but "0" paints on the CPU.
  if (const char* own = env(kCpuRenderingVar)) return {std::string_view(own) != "0", false};
  bool software = mesa_true(env("LIBGL_ALWAYS_SOFTWARE")) || !renderer || is_software_renderer(*renderer);
  return {software, software};
}

}  // namespace penmoor
