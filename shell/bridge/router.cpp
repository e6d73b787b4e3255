#include "shell/bridge/router.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace penmoor {

namespace {

// An answer this short goes within the engine's message itself (of at most
// 4 KiB); only a longer one needs the file, which holds the message around it
// too: kRoom is more than that takes.
constexpr uint64_t kInline = 3584;
constexpr uint64_t kRoom = 4096;

// What the text takes in the engine's message: a byte a character when every
// one is ASCII, else two for each UTF-16 unit.
uint64_t crossing_size(const std::string& text) {
  uint64_t units = 0;
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) ascii = false;
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;  // a lead byte; four bytes make a surrogate pair
  }
  return ascii ? text.size() : 2 * units;
}

}  // namespace

bool Reply::crosses_to_page(const std::string& envelope) {
  struct rlimit lim {};
  if (getrlimit(RLIMIT_FSIZE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return true;
  const uint64_t limit = lim.rlim_cur;
  // Cheap bounds first: most answers are short, and none takes more than two bytes a byte.
  if (envelope.size() <= kInline || 2 * uint64_t{envelope.size()} + kRoom <= limit) return true;
  uint64_t size = crossing_size(envelope);
  return size <= kInline || size + kRoom <= limit;
}

std::string Reply::too_large_to_cross(size_t bytes) {
  return text_of(Json{{"err", "cannot hand an answer of " + std::to_string(bytes) +
                                  " bytes to the page: it is larger than this computer lets Penmoor write a file (its "
                                  "file-size limit): " + std::strerror(EFBIG)}});
}

Result<std::string> arg_string(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_string())
    return fail(std::string("missing argument \"") + name + "\"");
  return args[name].get<std::string>();
}

bool arg_bool(const Json& args, const char* name, bool fallback) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_boolean()) return fallback;
  return args[name].get<bool>();
}

}  // namespace penmoor
