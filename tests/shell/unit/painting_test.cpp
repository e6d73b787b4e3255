// How WebKit paints: on the CPU where the display's GL is a software
// renderer or missing, with GL otherwise; a person's own setting wins.
#include <gtest/gtest.h>

#include <map>

#include "shell/runtime/painting.hpp"

using namespace penmoor;

namespace {

// The lookup keeps its own copy of the map, so the pointers it hands out stay good while it lives.
// An absent variable gives null and one set to nothing gives "", a difference the empty-value case
// below depends on.
EnvLookup env_of(const std::map<std::string, std::string>& vars) {
  return [vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

}  // namespace

// Letter case does not matter, and "LLVM" alone is not enough: the radeonsi driver names it too
// and still counts as a GPU. An empty name does not count as software.
TEST(Painting, SoftwareRenderersAreKnownByName) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Mesa DRI Software Rasterizer", true},
      {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 630)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

// The order of precedence is the person's own variable, then Mesa's, then the renderer's name.
// With "0" in the first and "1" in the second, GL stays on although no renderer was found. The
// first flag of the choice is CPU painting; the second is true only in rows where software or
// missing GL led to it, not the person's own setting.
TEST(Painting, CpuWhereGlIsSoftwareOrMissingAndThePersonsOwnSettingWins) {
  using Env = std::map<std::string, std::string>;
  const std::optional<std::string> none;
  const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)", gpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
  struct Case {
    const char* what;
    std::optional<std::string> renderer;
    Env env;
    PaintingChoice choice;
    bool settled_by_env;
  } cases[] = {
      {"a GPU driver", gpu, {}, {false, false}, false},
      {"Mesa's software renderer", llvmpipe, {}, {true, true}, false},
      {"no GL at all", none, {}, {true, true}, false},
      {"software GL asked of Mesa", none, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {true, true}, true},
      {"software GL asked of Mesa, in words", none, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, {true, true}, true},
      {"software GL not asked", gpu, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {false, false}, false},
      {"the person asked for CPU painting on a GPU", gpu, {{kCpuRenderingVar, "1"}}, {true, false}, true},
      {"the person keeps GL on a software renderer", llvmpipe, {{kCpuRenderingVar, "0"}}, {false, false}, true},
      {"the person's own value, which WebKit reads as CPU", gpu, {{kCpuRenderingVar, ""}}, {true, false}, true},
      {"the person's setting before Mesa's", none, {{kCpuRenderingVar, "0"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
       {false, false}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_painting(c.renderer, env_of(c.env)), c.choice) << c.what;
    // This takes the environment alone, so true means the choice stands without knowing the
    // renderer. LIBGL_ALWAYS_SOFTWARE=0 settles nothing and leaves the choice to the renderer.
    EXPECT_EQ(painting_settled_by_env(env_of(c.env)), c.settled_by_env) << c.what;
  }
}
