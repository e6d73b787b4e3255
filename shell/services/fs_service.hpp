// The file-system service: text files and folders inside the folder scope.
// Work runs on worker threads; the operations on one path run in the order
// the page issued them, and every write replaces its file atomically.
#pragma once

#include <memory>

#include "shell/common/serial_executor.hpp"
#include "shell/services/service.hpp"

namespace penmoor {

class FsService : public NativeService {
 public:
  const char* name() const override { return "fs"; }
  void start(ShellEnv& env, Router& router) override;

 private:
  std::shared_ptr<FsScope> scope_;
  std::unique_ptr<SerialExecutor> workers_;
};

// The file operations themselves, on resolved paths (also used by tests).
namespace files {
Result<bool> exists(const std::string& path);
Status make_dir(const std::string& path, bool recursive);
Result<Json> read_dir(const std::string& path);
Result<std::string> read_bytes(const std::string& path);
// Writes beside the file, flushes, then renames over it. `mode` < 0 keeps an
// existing file's permission bits (a new file gets the usual ones).
Status write_atomically(const std::string& path, const std::string& bytes, int mode);
Status remove(const std::string& path, bool recursive);
Result<Json> stat(const std::string& path, bool is_symlink);
}  // namespace files

}  // namespace penmoor
