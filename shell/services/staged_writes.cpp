#include "shell/services/staged_writes.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shell/services/beneath.hpp"

namespace penmoor::files {
namespace {

using beneath::Fd;

constexpr mode_t kFileMode = 0600;

Error os_error(const std::string& what, const std::string& path, int err) {
  return Error{what + " " + path + ": " + std::strerror(err), err == ENOENT ? kNotFound : ""};
}

std::string random_suffix() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, 'X');
  for (auto& c : s) c = alphabet[g_random_int_range(0, 62)];
  return s;
}

int write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

// One write in pieces. Its file beside the target is removed when it is let
// go of before it was renamed (given up, failed, or pushed out by newer ones).
struct StagedWrites::Open {
  std::string name;
  std::string path;  // the target, resolved
  Fd dir;            // the target's folder, opened when the write began
  std::string leaf;
  std::string tmp;
  Fd file;
  int mode = -1;
  uint64_t seq = 0;
  uint64_t next = 1;  // the index of the piece it takes next
  uint64_t touched = 0;
  bool in_use = false;  // a piece of it is being written (guarded by the owner's lock)
  bool renamed = false;
  ~Open() {
    if (!renamed && dir && !tmp.empty()) unlinkat(dir.get(), tmp.c_str(), 0);
  }
};

Result<std::string> StagedWrites::begin(const Place& at, const std::string& bytes, int mode, uint64_t seq) {
  auto w = std::make_shared<Open>();
  w->path = at.path();
  w->mode = mode;
  w->seq = seq;
  w->dir = Fd(beneath::open_parent(at.anchor, at.rel, &w->leaf));
  if (!w->dir) return os_error("cannot write", w->path, errno);
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    w->tmp = "." + w->leaf + ".penmoor-" + random_suffix();
    fd = openat(w->dir.get(), w->tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int err = errno;
    w->tmp.clear();
    return os_error("cannot write", w->path, err);
  }
  w->file = Fd(fd);
  if (int err = write_all(fd, bytes)) return os_error("cannot write", w->path, err);

  std::lock_guard<std::mutex> lock(mu_);
  if (open_.size() >= kMaxOpen) {
    // the one that waited longest for its next piece, unless every one is being written now
    auto oldest = open_.end();
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (!it->second->in_use && (oldest == open_.end() || it->second->touched < oldest->second->touched)) oldest = it;
    if (oldest == open_.end()) return Error{"cannot write " + w->path + ": too many long writes are under way"};
    forget(oldest);
  }
  w->name = std::to_string(seq) + "-" + random_suffix();
  w->touched = ++touches_;
  open_[w->name] = w;
  paths_[w->path].open++;
  return w->name;
}

std::shared_ptr<StagedWrites::Open> StagedWrites::take(const Place& at, const std::string& stage, uint64_t index,
                                                      Status* why) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_.find(stage);
  if (it == open_.end()) {
    *why = Error{"cannot write " + at.path() + ": the write it continues is not under way (it failed, or was given up)"};
    return nullptr;
  }
  auto w = it->second;
  std::string wrong;
  if (w->path != at.path()) wrong = "the write it continues is of another file";
  else if (w->in_use) wrong = "a piece of this write is being written";
  else if (index != w->next)
    wrong = "piece " + std::to_string(index) + " came where piece " + std::to_string(w->next) + " was due";
  if (!wrong.empty()) {
    // The file beside the target can no longer become the whole text.
    forget(it);
    *why = Error{"cannot write " + at.path() + ": " + wrong + "; the write was given up"};
    return nullptr;
  }
  w->in_use = true;
  w->touched = ++touches_;
  return w;
}

// Takes `it` off the open writes (the lock is held).
void StagedWrites::forget(std::map<std::string, std::shared_ptr<Open>>::iterator it) {
  std::string path = it->second->path;
  open_.erase(it);
  if (--paths_[path].open == 0) paths_.erase(path);
}

// Lets go of `w`: it is no longer open, and its file beside the target goes
// with it unless it was renamed.
void StagedWrites::close(const std::shared_ptr<Open>& w) {
  std::lock_guard<std::mutex> lock(mu_);
  w->in_use = false;
  auto it = open_.find(w->name);
  if (it == open_.end() || it->second != w) return;
  forget(it);
}

Status StagedWrites::append(const Place& at, const std::string& stage, uint64_t index, const std::string& bytes) {
  Status why = ok_status();
  auto w = take(at, stage, index, &why);
  if (!w) return why;
  if (int err = write_all(w->file.get(), bytes)) {
    close(w);
    return os_error("cannot write", w->path, err);
  }
  std::lock_guard<std::mutex> lock(mu_);
  w->in_use = false;
  w->next++;
  return ok_status();
}

Status StagedWrites::finish(const Place& at, const std::string& stage, uint64_t index, const std::string& bytes) {
  Status why = ok_status();
  auto w = take(at, stage, index, &why);
  if (!w) return why;
  auto failed = [&](int err) {
    close(w);
    return Status(os_error("cannot write", w->path, err));
  };
  if (int err = write_all(w->file.get(), bytes)) return failed(err);
  // The page may narrow the bits, never widen them past the owner's read and write.
  mode_t bits = w->mode >= 0 ? static_cast<mode_t>(w->mode) & kFileMode : kFileMode;
  if (fchmod(w->file.get(), bits) != 0) return failed(errno);
  if (fdatasync(w->file.get()) != 0) return failed(errno);
  if (::close(w->file.release()) != 0) return failed(errno);
  bool superseded;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = paths_.find(w->path);
    superseded = it != paths_.end() && it->second.landed > w->seq;
  }
  if (!superseded) {
    // The rename replaces a link at the name, never what it points at.
    if (renameat(w->dir.get(), w->tmp.c_str(), w->dir.get(), w->leaf.c_str()) != 0) return failed(errno);
    w->renamed = true;
    landed(w->path, w->seq);
    // The new name must reach the disk too, or a power loss could bring back the old file.
    if (fsync(w->dir.get()) != 0 && errno != EINVAL) {
      int err = errno;
      close(w);
      return os_error("cannot write", w->path, err);
    }
  }
  close(w);
  return ok_status();
}

void StagedWrites::give_up(const std::string& stage) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_.find(stage);
  if (it != open_.end()) forget(it);
}

void StagedWrites::landed(const std::string& path, uint64_t seq) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = paths_.find(path);
  if (it != paths_.end()) it->second.landed = std::max(it->second.landed, seq);
}

size_t StagedWrites::open() const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_.size();
}

}  // namespace penmoor::files
