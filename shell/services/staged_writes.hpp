// A long text written in pieces. One write of megabytes as one bridge call
// holds the page's thread while the call is handed over and the window's main
// thread while it is parsed, so the page sends such a text a piece at a time:
// the first piece opens a file beside the target (".NAME.penmoor-XXXXXX", as
// every write does), each later piece is appended to it, and the last one
// flushes it and renames it over the target. Until then the target is as it
// was, so a read never sees half a write.
//
// Every later piece carries its index (the first piece is 0), and only the
// next one is taken: a piece that is missing (refused before it got here) or
// out of order gives the write up, as does any piece of it that is refused, so
// the file is either every piece in order or as it was.
//
// Writes to one path still land in the order they were issued. Every write is
// numbered as it is issued (on the main thread, in the order of the calls); the
// work of one path runs in that order on its own queue. A write in pieces is
// numbered by its first piece, so a write of the same path issued between its
// first and last piece lands first; the write in pieces then lands only if no
// write issued after it has landed meanwhile, and is otherwise dropped (its
// file is what the later write replaced anyway).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/common/result.hpp"
#include "shell/permissions/fs_scope.hpp"

namespace penmoor::files {

class StagedWrites {
 public:
  // At most this many writes in pieces are open at once; a new one beyond it
  // gives up the one that waited longest for its next piece (a page that went
  // away in the middle of a write sends no more).
  static constexpr size_t kMaxOpen = 32;

  // The first piece: opens the file beside the target with `bytes` in it and
  // gives the write's name, which every later piece carries. `seq` is the
  // call's number; `mode` (>= 0) narrows the file's bits, as a whole write's.
  Result<std::string> begin(const Place& at, const std::string& bytes, int mode, uint64_t seq);
  // A later piece, the `index`-th, appended. A piece of a write that is not
  // open (never begun, finished, given up or failed) fails; one that names
  // another path, or is not the next piece, fails and gives the write up.
  Status append(const Place& at, const std::string& stage, uint64_t index, const std::string& bytes);
  // The last piece, under the same rules: appended, flushed, and the file
  // renamed over the target (or dropped, when a write issued later has landed
  // meanwhile).
  Status finish(const Place& at, const std::string& stage, uint64_t index, const std::string& bytes);
  // Gives the write up (the page's cancel, or a piece of it refused before it
  // reached its path's queue): its file beside the target is removed once no
  // piece of it is being written. A write not open is left alone.
  void give_up(const std::string& stage);
  // A whole write of `path`, numbered `seq`, has landed.
  void landed(const std::string& path, uint64_t seq);
  // How many writes in pieces are open (tests).
  size_t open() const;

  struct Open;

 private:
  std::shared_ptr<Open> take(const Place& at, const std::string& stage, uint64_t index, Status* why);
  void forget(std::map<std::string, std::shared_ptr<Open>>::iterator it);
  void close(const std::shared_ptr<Open>& w);

  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<Open>> open_;  // by the write's name
  // Per path with writes in pieces open: how many, and the number of the last write that landed there.
  struct PathState {
    int open = 0;
    uint64_t landed = 0;
  };
  std::map<std::string, PathState> paths_;
  uint64_t touches_ = 0;
};

}  // namespace penmoor::files
