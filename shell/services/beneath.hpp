// Opening files below a trusted folder without ever following a symbolic link.
// The folder scope checks a path string on the main thread; the work happens
// later on a worker. If a link were swapped in between, a path-based open
// would follow it out of the folder. Everything here starts from a descriptor
// of the trusted folder and walks down with the kernel refusing links
// (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it,
// else openat with O_NOFOLLOW one component at a time).
#pragma once

#include <string>
#include <utility>

#include "shell/common/result.hpp"

namespace penmoor::beneath {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens `rel` (relative, components without "." or "..") below the folder
// `dirfd` with `flags`; no component may be a symbolic link. Returns -1 with
// errno set on failure (ELOOP for a link, EXDEV for a step outside).
int open_below(int dirfd, const std::string& rel, int flags, unsigned mode = 0);

// Opens the folder that holds the last component of `rel` below `anchor`
// (for reading and fsync), and gives that component. -1 with errno on failure.
int open_parent(const std::string& anchor, const std::string& rel, std::string* leaf);

// Whether the kernel's openat2 is in use (else the component walk).
bool kernel_resolves_beneath();
// Uses the component walk even where openat2 exists (tests of the older kernels' path).
void use_component_walk(bool on);

// The name of a temporary file of `name` beside it: ".NAME.penmoor-XXXXXX".
bool is_temporary_name(const std::string& name);

}  // namespace penmoor::beneath
