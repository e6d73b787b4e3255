/*
 * Opens paths under a folder descriptor, first through openat2 and, where that call is refused,
 * through a walk that opens one component at a time. The process-wide openat2_state remembers
 * which way works, so the failed system call is not repeated on later opens. open_parent builds on
 * open_below, and Fd closes the intermediate folders on every way out. Failures come back as -1
 * with the reason in errno.
 */
#include "shell/services/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace penmoor::beneath {

// Without the self-check, moving an Fd onto itself would close the descriptor and then keep its
// stale number.
Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// 1: openat2 works, 0: not yet known, -1: the kernel (or a sandbox) lacks it.
std::atomic<int> openat2_state{0};

// Empty pieces are dropped, so "a//b/" gives "a" and "b"; the loop runs one step past the end to
// take the last piece.
std::vector<std::string> split(const std::string& rel) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= rel.size(); ++i) {
    if (i == rel.size() || rel[i] == '/') {
      if (i > start) out.push_back(rel.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

int walk(int dirfd, const std::string& rel, int flags, unsigned mode) {
  auto parts = split(rel);
  if (parts.empty()) {
    errno = EINVAL;
    return -1;
  }
  // Checked before anything is opened, since openat itself would follow "..".
  for (const auto& p : parts)
    if (p == "." || p == "..") {
      errno = EXDEV;
      return -1;
    }
  Fd cur;
  int at = dirfd;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // O_PATH needs no read permission on the folders passed through.
    int next = openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ENOTDIR) {  // a link where a folder should be
        // A plain file gives ENOTDIR too, so the entry itself is looked at, and a link is reported
        // as ELOOP, as openat2 does.
        struct stat st {};
        if (fstatat(at, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
      }
      return -1;
    }
    // Closes the previous folder only after the next is open; the caller's dirfd is never put in
    // cur and stays open.
    cur = Fd(next);
    at = cur.get();
  }
  int fd = openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (flags & O_PATH) {  // O_PATH | O_NOFOLLOW opens a link itself: refuse it
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      close(fd);
      errno = ELOOP;
      return -1;
    }
  }
  return fd;
}

}  // namespace

int open_below(int dirfd, const std::string& rel, int flags, unsigned mode) {
  if (openat2_state.load() >= 0) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
    if (fd >= 0) {
      openat2_state.store(1);
      return static_cast<int>(fd);
    }
    // Any other error, such as ENOENT, is an answer about the path and shows that openat2 exists.
    if (errno != ENOSYS && errno != EPERM) {
      if (openat2_state.load() == 0) openat2_state.store(1);
      return -1;
    }
    openat2_state.store(-1);  // not there, or refused by a sandbox: walk instead
  }
  return walk(dirfd, rel, flags, mode);
}

// With rel "b/c.txt" the leaf is "c.txt" and the folder is "b" below anchor; with "c.txt" it is
// anchor itself. The caller closes the result.
int open_parent(const std::string& anchor, const std::string& rel, std::string* leaf) {
  auto slash = rel.rfind('/');
  *leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
  if (leaf->empty() || *leaf == "." || *leaf == "..") {
    errno = EINVAL;
    return -1;
  }
  int base = open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0 || slash == std::string::npos) return base;
  Fd owned(base);
  return open_below(base, rel.substr(0, slash), O_RDONLY | O_DIRECTORY);
}

bool kernel_resolves_beneath() {
  // The probe's own result is not needed: open_below settles the state even when the walk then
  // refuses ".".
  if (openat2_state.load() == 0) {
    int fd = open_below(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
    if (fd >= 0) close(fd);
  }
  return openat2_state.load() > 0;
}

// Turning it off returns to "not yet known", so the next open tries openat2 again.
void use_component_walk(bool on) { openat2_state.store(on ? -1 : 0); }

bool is_temporary_name(const std::string& name) {
  static const std::string mark = ".penmoor-";
  // The shortest match has 17 characters, as ".a.penmoor-Ab12Cd", where the mark starts at 2. This
  // check also keeps the subtraction below from wrapping.
  if (name.size() < 1 + 1 + mark.size() + 6 || name[0] != '.') return false;
  size_t at = name.size() - 6 - mark.size();
  if (name.compare(at, mark.size(), mark) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace penmoor::beneath
