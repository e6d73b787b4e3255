// How WebKit paints the page: with GL where the display has a GL driver, on
// the CPU where the only GL is a software renderer (a virtual machine, a
// remote desktop, Xvfb). A software GL is far slower than Skia on the CPU, and
// while the page's worker runs a long step it makes no frames for seconds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace penmoor {

// The variable WebKit reads to paint with Skia on the CPU ("1").
inline constexpr const char* kCpuRenderingVar = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Looks a variable of the environment up: its value, or nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

struct PaintingChoice {
  bool cpu = false;      // WebKit paints on the CPU
  bool set_env = false;  // the program sets kCpuRenderingVar=1 before the web process starts
  bool operator==(const PaintingChoice&) const = default;
};

// Whether the GL renderer's name is that of one of Mesa's software
// rasterizers (llvmpipe, softpipe, swrast, "Software Rasterizer").
bool is_software_renderer(std::string_view renderer);

// Whether the environment alone settles the choice, so that no GL context need
// be made to ask: the person set kCpuRenderingVar themselves (any value), or
// asked Mesa for software GL (LIBGL_ALWAYS_SOFTWARE).
bool painting_settled_by_env(const EnvLookup& env);

// The choice, from the renderer of a GL context on the display (nullopt: the
// display has no GL, or it was not asked because the environment settles it)
// and the environment. A person's own kCpuRenderingVar always wins and is
// never overwritten.
PaintingChoice choose_painting(const std::optional<std::string>& renderer, const EnvLookup& env);

}  // namespace penmoor
