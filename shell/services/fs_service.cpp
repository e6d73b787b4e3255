#include "shell/services/fs_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/common/main_thread.hpp"

namespace penmoor {
namespace files {
namespace {

// A path that is not there is its own outcome, so that the page can tell a
// record that does not exist from one it failed to read.
Error os_error(const std::string& what, const std::string& path, int err = errno) {
  return Error{what + " " + path + ": " + std::strerror(err), err == ENOENT ? kNotFound : ""};
}

mode_t process_umask() {
  static const mode_t mask = [] {
    mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return mask;
}

Status remove_tree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return os_error("cannot remove", path);
  if (S_ISDIR(st.st_mode)) {
    DIR* d = opendir(path.c_str());
    if (!d) return os_error("cannot read folder", path);
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      auto s = remove_tree(path + "/" + name);
      if (!s) {
        closedir(d);
        return s;
      }
    }
    closedir(d);
    if (rmdir(path.c_str()) != 0) return os_error("cannot remove", path);
    return ok_status();
  }
  if (unlink(path.c_str()) != 0) return os_error("cannot remove", path);
  return ok_status();
}

}  // namespace

Result<bool> exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Status make_dir(const std::string& path, bool recursive) {
  mode_t mode = 0777 & ~process_umask();
  if (recursive) {
    if (g_mkdir_with_parents(path.c_str(), static_cast<int>(mode)) != 0) return os_error("cannot create folder", path);
    return ok_status();
  }
  if (mkdir(path.c_str(), mode) != 0) return os_error("cannot create folder", path);
  return ok_status();
}

Result<Json> read_dir(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) return os_error("cannot read folder", path);
  Json out = Json::array();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (lstat((path + "/" + name).c_str(), &st) == 0)
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    out.push_back({{"name", name}, {"isDirectory", type == DT_DIR}, {"isFile", type == DT_REG}, {"isSymlink", type == DT_LNK}});
  }
  closedir(d);
  return out;
}

Result<std::string> read_bytes(const std::string& path) {
  gchar* data = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &len, &err)) {
    Error out{err ? err->message : "cannot read " + path};
    if (err && g_error_matches(err, G_FILE_ERROR, G_FILE_ERROR_NOENT)) out.code = kNotFound;
    g_clear_error(&err);
    return out;
  }
  std::string out(data, len);
  g_free(data);
  return out;
}

Status write_atomically(const std::string& path, const std::string& bytes, int mode) {
  auto slash = path.rfind('/');
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string tmp = dir + "/." + path.substr(slash + 1) + ".penmoor-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return os_error("cannot write", path);
  auto abandon = [&](int err) {
    close(fd);
    unlink(tmp.c_str());
    return Status(os_error("cannot write", path, err));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    done += static_cast<size_t>(n);
  }
  struct stat old {};
  mode_t bits = mode >= 0                          ? static_cast<mode_t>(mode) & 07777
                : ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777
                                                  : 0666 & ~process_umask();
  if (fchmod(fd, bits) != 0) return abandon(errno);
  if (fdatasync(fd) != 0) return abandon(errno);
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return os_error("cannot write", path, err);
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return os_error("cannot write", path, err);
  }
  return ok_status();
}

Status remove(const std::string& path, bool recursive) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return os_error("cannot remove", path);
  if (S_ISDIR(st.st_mode)) {
    if (recursive) return remove_tree(path);
    if (rmdir(path.c_str()) != 0) return os_error("cannot remove", path);
    return ok_status();
  }
  if (unlink(path.c_str()) != 0) return os_error("cannot remove", path);
  return ok_status();
}

Result<Json> stat(const std::string& path, bool is_symlink) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return os_error("cannot read details of", path);
  double mtime = static_cast<double>(st.st_mtim.tv_sec) * 1000.0 + static_cast<double>(st.st_mtim.tv_nsec / 1000000);
  return Json{{"size", static_cast<uint64_t>(st.st_size)}, {"isDirectory", S_ISDIR(st.st_mode) != 0},
              {"isFile", S_ISREG(st.st_mode) != 0},        {"isSymlink", is_symlink},
              {"mtime", mtime}};
}

}  // namespace files

namespace {

std::string valid_utf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

}  // namespace

void FsService::start(ShellEnv& env, Router& router) {
  scope_ = env.fs_scope;
  workers_ = std::make_unique<SerialExecutor>(4);

  using Work = std::function<Result<Json>(const std::string& resolved, const Json& args)>;
  // Each operation: the path is resolved and checked on the main thread, in
  // the order of the calls; the work then runs on the path's own queue.
  auto add = [this, &router](const std::string& op, FinalLink link, Work work) {
    router.add(op, [this, op, link, work](const Json& args, Reply reply) {
      auto path = arg_string(args, "path");
      if (!path) return reply.fail(path.error());
      auto resolved = scope_->check(op, *path, link);
      if (!resolved) return reply.fail(resolved.error());
      workers_->submit(*resolved, [work, args, reply, key = *resolved]() mutable {
        auto result = work(key, args);
        run_on_main([reply, result = std::move(result)]() mutable { reply.settle(result); });
      });
    });
  };
  auto status = [](Status s) -> Result<Json> {
    if (!s) return Error{s.error(), s.error_code()};
    return Json();
  };

  add("fs.exists", FinalLink::Follow, [](const std::string& p, const Json&) -> Result<Json> {
    auto r = files::exists(p);
    if (!r) return Error{r.error(), r.error_code()};
    return Json(*r);
  });
  add("fs.mkdir", FinalLink::Follow, [status](const std::string& p, const Json& a) {
    return status(files::make_dir(p, arg_bool(a, "recursive")));
  });
  add("fs.readDir", FinalLink::Follow, [](const std::string& p, const Json&) { return files::read_dir(p); });
  add("fs.readTextFile", FinalLink::Follow, [](const std::string& p, const Json&) -> Result<Json> {
    auto bytes = files::read_bytes(p);
    if (!bytes) return Error{bytes.error(), bytes.error_code()};
    return Json(valid_utf8(*bytes));
  });
  add("fs.readFile", FinalLink::Follow, [](const std::string& p, const Json&) -> Result<Json> {
    auto bytes = files::read_bytes(p);
    if (!bytes) return Error{bytes.error(), bytes.error_code()};
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
    Json out = std::string(b64);
    g_free(b64);
    return out;
  });
  add("fs.writeTextFile", FinalLink::Follow, [status](const std::string& p, const Json& a) -> Result<Json> {
    if (!a.contains("text") || !a["text"].is_string()) return fail("missing argument \"text\"");
    int mode = a.contains("mode") && a["mode"].is_number_integer() ? a["mode"].get<int>() : -1;
    if (mode > 07777) return fail("invalid file mode");
    return status(files::write_atomically(p, a["text"].get_ref<const std::string&>(), mode));
  });
  // Removing a link removes the link, never what it points at.
  add("fs.remove", FinalLink::Keep, [status](const std::string& p, const Json& a) {
    return status(files::remove(p, arg_bool(a, "recursive")));
  });
  add("fs.stat", FinalLink::Keep, [this](const std::string& p, const Json&) -> Result<Json> {
    struct stat st {};
    bool link = lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::string target = p;
    if (link) {
      auto followed = resolve_path(p);
      if (!followed || !scope_->allows_resolved(*followed)) return fail("not allowed: fs.stat " + p);
      target = *followed;
    }
    return files::stat(target, link);
  });
}

}  // namespace penmoor
