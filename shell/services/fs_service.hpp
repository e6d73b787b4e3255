// The file-system service: text files and folders inside the folder scope.
// Work runs on worker threads; the operations on one path run in the order
// the page issued them, and every write replaces its file atomically.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/common/serial_executor.hpp"
#include "shell/services/service.hpp"
#include "shell/services/staged_writes.hpp"

namespace penmoor {

class FsService : public NativeService {
 public:
  const char* name() const override { return "fs"; }
  void start(ShellEnv& env, Router& router) override;

 private:
  std::shared_ptr<FsScope> scope_;
  std::shared_ptr<files::StagedWrites> staged_ = std::make_shared<files::StagedWrites>();
  // Every call is numbered as it comes (on the main thread), so a write in
  // pieces knows which writes of its file were issued after it.
  uint64_t calls_ = 0;
  std::unique_ptr<SerialExecutor> workers_;
};

// The file operations themselves (also used by tests). Each takes the place
// the scope checked and opens it from its trusted folder without following a
// link; the path forms take the folder of the path as the trusted one.
namespace files {
// No file larger than this is read for the page: every record and backup the
// program writes is far smaller, and a read of gigabytes would hold gigabytes
// of memory on both sides of the bridge. A read over it fails as "TooLarge".
inline constexpr uint64_t kMaxReadBytes = uint64_t{256} << 20;
inline constexpr const char* kTooLarge = "TooLarge";

// A file read a piece at a time: each piece names the file as it was when the
// first piece was read (`version`: device, inode, size and change times), and
// a piece of a file that is no longer that one fails as "Changed", so the
// pieces never come back as a mix of two files.
inline constexpr const char* kChanged = "Changed";
struct Piece {
  std::string bytes;    // from `offset`, at most `length` of them; fewer only at the end
  uint64_t size = 0;    // the whole file's
  std::string version;  // to hand back with the next piece
};

Result<bool> exists(const Place& at);
Status make_dir(const Place& at, bool recursive);
Result<Json> read_dir(const Place& at);
Result<std::string> read_bytes(const Place& at, uint64_t limit = kMaxReadBytes);
// `length` bytes from `offset` (none at the end; past it, an error), when the file is still the
// `expect` version (none given: any). The same checks and limit as a whole read.
Result<Piece> read_piece(const Place& at, uint64_t offset, uint64_t length, const std::string& expect,
                         uint64_t limit = kMaxReadBytes);
// Writes beside the file (".NAME.penmoor-XXXXXX"), flushes, renames it over
// the file and flushes the folder. Files are the owner's only (0600); `mode`
// (>= 0) may narrow that, never widen it.
Status write_atomically(const Place& at, const std::string& bytes, int mode);
Status remove(const Place& at, bool recursive);
// Details of the thing itself (a link is not followed); `is_symlink` is set when given.
Result<Json> stat(const Place& at, bool* is_symlink);

Result<bool> exists(const std::string& path);
Status make_dir(const std::string& path, bool recursive);
Result<Json> read_dir(const std::string& path);
Result<std::string> read_bytes(const std::string& path, uint64_t limit = kMaxReadBytes);
Result<Piece> read_piece(const std::string& path, uint64_t offset, uint64_t length, const std::string& expect,
                         uint64_t limit = kMaxReadBytes);
Status write_atomically(const std::string& path, const std::string& bytes, int mode);
Status remove(const std::string& path, bool recursive);

// The file-size signal (SIGXFSZ) ignored for the whole process, so that a
// write past `ulimit -f` fails with EFBIG like any other failed write.
void ignore_file_size_signal();

// At start: the folder (when it exists and is the person's own) becomes 0700,
// leftover temporaries of this program's writes in it are removed, and with
// `files_too` its files lose every bit for others.
void protect_folder(const std::string& folder, bool files_too);
}  // namespace files

}  // namespace penmoor
