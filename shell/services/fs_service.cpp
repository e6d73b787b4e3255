#include "shell/services/fs_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <algorithm>
#include <cstring>

#include <vector>

#include "shell/common/main_thread.hpp"
#include "shell/services/beneath.hpp"

namespace penmoor {
namespace files {
namespace {

using beneath::Fd;

// A path that is not there is its own outcome, so that the page can tell a
// record that does not exist from one it failed to read.
Error os_error(const std::string& what, const std::string& path, int err = errno) {
  return Error{what + " " + path + ": " + std::strerror(err), err == ENOENT ? kNotFound : ""};
}

// Folders the program makes are the owner's alone, and so is every file it writes.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Removes `name` inside the folder `dirfd`, a folder with all it holds; links are removed, never followed.
int remove_at(int dirfd, const std::string& name, bool recursive) {
  struct stat st {};
  if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirfd, name.c_str(), 0);
  if (recursive) {
    int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    DIR* d = fdopendir(fd);
    if (!d) {
      close(fd);
      return -1;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    int rc = 0;
    for (const auto& n : names)
      if ((rc = remove_at(::dirfd(d), n, true)) != 0) break;
    int err = errno;
    closedir(d);
    if (rc != 0) {
      errno = err;
      return -1;
    }
  }
  return unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
}

std::string random_suffix() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, 'X');
  for (auto& c : s) c = alphabet[g_random_int_range(0, 62)];
  return s;
}

Error too_large(const std::string& path, uint64_t limit) {
  return Error{"cannot read " + path + ": the file is larger than " + std::to_string(limit >> 20) + " MiB, more than this program reads",
               kTooLarge};
}

Result<Json> details(const struct stat& st, bool is_symlink) {
  double mtime = static_cast<double>(st.st_mtim.tv_sec) * 1000.0 + static_cast<double>(st.st_mtim.tv_nsec / 1000000);
  return Json{{"size", static_cast<uint64_t>(st.st_size)}, {"isDirectory", S_ISDIR(st.st_mode) != 0},
              {"isFile", S_ISREG(st.st_mode) != 0},        {"isSymlink", is_symlink},
              {"mtime", mtime}};
}

}  // namespace

Result<bool> exists(const Place& at) {
  std::string leaf;
  Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
  if (!dir) return false;
  struct stat st {};
  return fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status make_dir(const Place& at, bool recursive) {
  if (!recursive) {
    std::string leaf;
    Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
    if (!dir || mkdirat(dir.get(), leaf.c_str(), kFolderMode) != 0) return os_error("cannot create folder", at.path());
    return ok_status();
  }
  // The trusted folder itself may be missing (a fresh home): it is made as it is named.
  if (g_mkdir_with_parents(at.anchor.c_str(), kFolderMode) != 0) return os_error("cannot create folder", at.path());
  Fd cur(open(at.anchor.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!cur) return os_error("cannot create folder", at.path());
  size_t start = 0;
  while (start < at.rel.size()) {
    size_t slash = at.rel.find('/', start);
    std::string comp = at.rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? at.rel.size() : slash + 1;
    if (comp.empty()) continue;
    if (mkdirat(cur.get(), comp.c_str(), kFolderMode) != 0 && errno != EEXIST)
      return os_error("cannot create folder", at.path());
    Fd next(beneath::open_below(cur.get(), comp, O_PATH | O_DIRECTORY));
    if (!next) return os_error("cannot create folder", at.path());
    cur = std::move(next);
  }
  return ok_status();
}

Result<Json> read_dir(const Place& at) {
  Fd anchor(open(at.anchor.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  int fd = anchor ? beneath::open_below(anchor.get(), at.rel, O_RDONLY | O_DIRECTORY) : -1;
  if (fd < 0) return os_error("cannot read folder", at.path());
  DIR* d = fdopendir(fd);
  if (!d) {
    int err = errno;
    close(fd);
    return os_error("cannot read folder", at.path(), err);
  }
  Json out = Json::array();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    out.push_back({{"name", name}, {"isDirectory", type == DT_DIR}, {"isFile", type == DT_REG}, {"isSymlink", type == DT_LNK}});
  }
  closedir(d);
  return out;
}

namespace {

// Opens a file for reading from its trusted folder, following no link, and
// gives its details: only a regular file within the limit is read.
Result<Fd> open_to_read(const Place& at, uint64_t limit, struct stat* st) {
  std::string leaf;
  Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
  if (!dir) return os_error("cannot read", at.path());
  Fd fd(openat(dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return os_error("cannot read", at.path());
  if (fstat(fd.get(), st) != 0) return os_error("cannot read", at.path());
  if (!S_ISREG(st->st_mode)) return os_error("cannot read", at.path(), S_ISDIR(st->st_mode) ? EISDIR : EINVAL);
  if (static_cast<uint64_t>(st->st_size) > limit) return too_large(at.path(), limit);
  return fd;
}

// Which file this is and how it stands: any write to it moves its change time
// (which no program can set back), and a write that replaces it brings
// another inode.
std::string version_of(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

Error changed(const std::string& path) {
  return Error{"cannot read " + path + ": the file changed while it was read", kChanged};
}

// File times come from a clock that moves in ticks of a few milliseconds: a
// second write in the tick of the one before leaves the times as they were.
// A file changed this recently is looked at again once the tick is surely
// over, so that the version handed out tells every later write apart.
constexpr gint64 kTickMicros = 50 * 1000;
constexpr int kSettleTries = 4;
bool changed_just_now(const struct stat& st) {
  gint64 ctime = static_cast<gint64>(st.st_ctim.tv_sec) * G_USEC_PER_SEC + st.st_ctim.tv_nsec / 1000;
  return g_get_real_time() - ctime < kTickMicros;
}

}  // namespace

Result<std::string> read_bytes(const Place& at, uint64_t limit) {
  struct stat st {};
  auto opened = open_to_read(at, limit, &st);
  if (!opened) return Error{opened.error(), opened.error_code()};
  Fd fd = std::move(*opened);
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("cannot read", at.path());
    if (n == 0) break;
    // a file that grows while it is read is held to the same limit
    if (out.size() + static_cast<size_t>(n) > limit) return too_large(at.path(), limit);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Result<Piece> read_piece(const Place& at, uint64_t offset, uint64_t length, const std::string& expect, uint64_t limit) {
  struct stat st {};
  auto opened = open_to_read(at, limit, &st);
  if (!opened) return Error{opened.error(), opened.error_code()};
  Fd fd = std::move(*opened);
  for (int tries = 0; expect.empty() && changed_just_now(st) && tries < kSettleTries; ++tries) {
    g_usleep(static_cast<gulong>(kTickMicros));
    if (fstat(fd.get(), &st) != 0) return os_error("cannot read", at.path());
  }
  Piece piece;
  piece.version = version_of(st);
  piece.size = static_cast<uint64_t>(st.st_size);
  if (!expect.empty() && piece.version != expect) return changed(at.path());
  if (offset > piece.size) return Error{"cannot read " + at.path() + ": " + std::to_string(offset) + " is past its end"};
  uint64_t want = std::min(length, piece.size - offset);
  piece.bytes.resize(static_cast<size_t>(want));
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::pread(fd.get(), piece.bytes.data() + done, static_cast<size_t>(want) - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("cannot read", at.path());
    // shorter than it said: cut while it was read
    if (n == 0) return changed(at.path());
    done += static_cast<size_t>(n);
  }
  // A write during the read shows in the file's times now.
  struct stat after {};
  if (fstat(fd.get(), &after) != 0) return os_error("cannot read", at.path());
  if (version_of(after) != piece.version) return changed(at.path());
  return piece;
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

Status write_atomically(const Place& at, const std::string& bytes, int mode) {
  std::string leaf;
  Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
  if (!dir) return os_error("cannot write", at.path());
  std::string tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    tmp = "." + leaf + ".penmoor-" + random_suffix();
    fd = openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return os_error("cannot write", at.path());
  auto abandon = [&](int err) {
    close(fd);
    unlinkat(dir.get(), tmp.c_str(), 0);
    return Status(os_error("cannot write", at.path(), err));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    done += static_cast<size_t>(n);
  }
  // The page may narrow the bits, never widen them past the owner's read and write.
  mode_t bits = mode >= 0 ? static_cast<mode_t>(mode) & kFileMode : kFileMode;
  if (fchmod(fd, bits) != 0) return abandon(errno);
  if (fdatasync(fd) != 0) return abandon(errno);
  if (close(fd) != 0) {
    int err = errno;
    unlinkat(dir.get(), tmp.c_str(), 0);
    return os_error("cannot write", at.path(), err);
  }
  // The rename replaces a link at the name, never what it points at.
  if (renameat(dir.get(), tmp.c_str(), dir.get(), leaf.c_str()) != 0) {
    int err = errno;
    unlinkat(dir.get(), tmp.c_str(), 0);
    return os_error("cannot write", at.path(), err);
  }
  // The new name must reach the disk too, or a power loss could bring back the old file.
  if (fsync(dir.get()) != 0 && errno != EINVAL) return os_error("cannot write", at.path());
  return ok_status();
}

Status remove(const Place& at, bool recursive) {
  std::string leaf;
  Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
  if (!dir || remove_at(dir.get(), leaf, recursive) != 0) return os_error("cannot remove", at.path());
  fsync(dir.get());
  return ok_status();
}

Result<Json> stat(const Place& at, bool* is_symlink) {
  std::string leaf;
  Fd dir(beneath::open_parent(at.anchor, at.rel, &leaf));
  struct stat st {};
  if (!dir || fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return os_error("cannot read details of", at.path());
  if (is_symlink) *is_symlink = S_ISLNK(st.st_mode);
  return details(st, S_ISLNK(st.st_mode));
}

void protect_folder(const std::string& folder, bool files_too) {
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return;
  struct stat st {};
  if (fstat(dir.get(), &st) != 0 || st.st_uid != geteuid()) return;
  if ((st.st_mode & 07777) != kFolderMode) fchmod(dir.get(), kFolderMode);
  DIR* d = fdopendir(dup(dir.get()));
  if (!d) return;
  std::vector<std::string> leftovers;
  std::vector<std::string> loose;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (beneath::is_temporary_name(name)) leftovers.push_back(name);
    else if (files_too && (st.st_mode & 077) != 0 && st.st_uid == geteuid()) loose.push_back(name);
  }
  closedir(d);
  // What a write left behind when the program or the machine stopped in the middle.
  for (const auto& name : leftovers) unlinkat(dir.get(), name.c_str(), 0);
  for (const auto& name : loose) {
    Fd f(openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (f && fstat(f.get(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(f.get(), st.st_mode & 0700 & ~0111);
  }
  if (!leftovers.empty()) fsync(dir.get());
}

// Path forms, for the tests and the start-up sweep.
Result<bool> exists(const std::string& path) { return exists(place_of(path)); }
Status make_dir(const std::string& path, bool recursive) { return make_dir(place_of(path), recursive); }
Result<Json> read_dir(const std::string& path) { return read_dir(place_of(path)); }
Result<std::string> read_bytes(const std::string& path, uint64_t limit) { return read_bytes(place_of(path), limit); }
Result<Piece> read_piece(const std::string& path, uint64_t offset, uint64_t length, const std::string& expect,
                         uint64_t limit) {
  return read_piece(place_of(path), offset, length, expect, limit);
}
Status write_atomically(const std::string& path, const std::string& bytes, int mode) {
  return write_atomically(place_of(path), bytes, mode);
}
Status remove(const std::string& path, bool recursive) { return remove(place_of(path), recursive); }

}  // namespace files

namespace {

std::string valid_utf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

Json base64(const std::string& bytes) {
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  Json out = std::string(b64);
  g_free(b64);
  return out;
}

// A whole number of bytes, at least `least`.
Result<uint64_t> arg_count(const Json& args, const char* name, uint64_t least) {
  const std::string bad = std::string("invalid argument \"") + name + "\"";
  if (!args.contains(name)) return fail("missing argument \"" + std::string(name) + "\"");
  const Json& v = args[name];
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n >= least) return n;
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    if (d >= static_cast<double>(least) && d <= 9007199254740991.0 && d == static_cast<double>(static_cast<uint64_t>(d)))
      return static_cast<uint64_t>(d);
  }
  return fail(bad);
}

}  // namespace

void FsService::start(ShellEnv& env, Router& router) {
  scope_ = env.fs_scope;
  // A write past the process's file-size limit then fails with its error (and
  // its temporary is removed) instead of the signal ending the program.
  files::ignore_file_size_signal();
  workers_ = std::make_unique<SerialExecutor>(4);

  // Before the page runs: the program's folders are made private, and what an
  // interrupted write left beside its file is swept away.
  const Folders& f = env.folders;
  files::protect_folder(f.app_data, true);
  files::protect_folder(f.cache, false);
  for (const auto& backups : {f.home + "/Library/Mobile Documents/com~apple~CloudDocs/Penmoor Backups",
                              f.document + "/Penmoor Backups"})
    files::protect_folder(backups, true);

  using Work = std::function<Result<Json>(const Place& place, const Json& args)>;
  using NumberedWork = std::function<Result<Json>(const Place& place, const Json& args, uint64_t call)>;
  using Refused = std::function<void(const Json& args)>;
  // Each operation: the path is resolved and checked on the main thread, in
  // the order of the calls; the work then runs on the path's own queue,
  // starting from the folder the scope trusts and following no link, and the
  // answer's text is made there too (a file's bytes can be megabytes long):
  // the main thread only hands it over. `refused` hears of a call refused
  // before it reached the queue.
  auto add_numbered = [this, &router](const std::string& op, FinalLink link, NumberedWork work, Refused refused = nullptr) {
    router.add(op, [this, op, link, work, refused](const Json& args, Reply reply) {
      auto path = arg_string(args, "path");
      auto place = path ? scope_->locate(op, *path, link) : Result<Place>(Error{path.error()});
      if (!place) {
        if (refused) refused(args);
        return reply.fail(place.error());
      }
      workers_->submit(place->path(), [op, work, args, reply, at = *place, call = ++calls_]() mutable {
        std::string envelope;
        try {
          envelope = Reply::envelope_of(work(at, args, call));
        } catch (const std::exception& e) {
          // out of memory for a large file, for one: the call still settles
          envelope = Reply::envelope_of(Error{op + " " + at.path() + ": " + e.what()});
        }
        run_on_main([reply, envelope = std::move(envelope)]() mutable { reply.send_text(std::move(envelope)); });
      });
    });
  };
  auto add = [&add_numbered](const std::string& op, FinalLink link, Work work) {
    add_numbered(op, link, [work](const Place& p, const Json& a, uint64_t) { return work(p, a); });
  };
  auto status = [](Status s) -> Result<Json> {
    if (!s) return Error{s.error(), s.error_code()};
    return Json();
  };

  add("fs.exists", FinalLink::Follow, [](const Place& p, const Json&) -> Result<Json> {
    auto r = files::exists(p);
    if (!r) return Error{r.error(), r.error_code()};
    return Json(*r);
  });
  add("fs.mkdir", FinalLink::Follow, [status](const Place& p, const Json& a) {
    return status(files::make_dir(p, arg_bool(a, "recursive")));
  });
  add("fs.readDir", FinalLink::Follow, [](const Place& p, const Json&) { return files::read_dir(p); });
  add("fs.readTextFile", FinalLink::Follow, [](const Place& p, const Json&) -> Result<Json> {
    auto bytes = files::read_bytes(p);
    if (!bytes) return Error{bytes.error(), bytes.error_code()};
    return Json(valid_utf8(*bytes));
  });
  // The bytes as base64; with `offset` and `length`, one piece of them as
  // { data, size, version }, and with `expect` (an earlier piece's version)
  // only while the file is still that one. Every piece is a call of its own,
  // checked against the scope as a whole read is.
  add("fs.readFile", FinalLink::Follow, [](const Place& p, const Json& a) -> Result<Json> {
    if (!a.contains("offset") && !a.contains("length") && !a.contains("expect")) {
      auto bytes = files::read_bytes(p);
      if (!bytes) return Error{bytes.error(), bytes.error_code()};
      return base64(*bytes);
    }
    auto offset = arg_count(a, "offset", 0);
    if (!offset) return Error{offset.error()};
    auto length = arg_count(a, "length", 1);
    if (!length) return Error{length.error()};
    std::string expect;
    if (a.contains("expect")) {
      if (!a["expect"].is_string() || a["expect"].get_ref<const std::string&>().empty()) return fail("invalid argument \"expect\"");
      expect = a["expect"].get<std::string>();
    }
    auto piece = files::read_piece(p, *offset, *length, expect);
    if (!piece) return Error{piece.error(), piece.error_code()};
    return Json{{"data", base64(piece->bytes)}, {"size", piece->size}, {"version", piece->version}};
  });
  // A whole text, or with `part` one piece of a long one (see staged_writes.hpp):
  // "first" (answers { stage }, the name the later pieces carry), "more" and
  // "last" (each with its `index`, the first piece being 0), or "cancel".
  // Every piece is a call of its own, checked against the scope as a whole
  // write is, and must name the same file; a piece refused for any reason
  // gives its write up.
  auto stage_of = [](const Json& a) -> std::string {
    if (!a.is_object() || !a.contains("part") || !a["part"].is_string() || a["part"] == "first") return {};
    return a.contains("stage") && a["stage"].is_string() ? a["stage"].get<std::string>() : std::string();
  };
  add_numbered(
      "fs.writeTextFile", FinalLink::Follow,
      [status, stage_of, staged = staged_](const Place& p, const Json& a, uint64_t call) -> Result<Json> {
        auto refuse = [&](const std::string& why) -> Result<Json> {
          std::string stage = stage_of(a);
          if (!stage.empty()) staged->give_up(stage);
          return fail(why);
        };
        if (!a.contains("text") || !a["text"].is_string()) return refuse("missing argument \"text\"");
        int mode = a.contains("mode") && a["mode"].is_number_integer() ? a["mode"].get<int>() : -1;
        if (mode > 07777) return refuse("invalid file mode");
        const std::string& text = a["text"].get_ref<const std::string&>();
        if (!a.contains("part")) {
          Status written = files::write_atomically(p, text, mode);
          if (written) staged->landed(p.path(), call);
          return status(written);
        }
        auto part = arg_string(a, "part");
        if (!part) return Error{part.error()};
        if (*part == "first") {
          auto name = staged->begin(p, text, mode, call);
          if (!name) return Error{name.error(), name.error_code()};
          return Json{{"stage", *name}};
        }
        auto stage = arg_string(a, "stage");
        if (!stage) return Error{stage.error()};
        if (*part == "cancel") {
          staged->give_up(*stage);
          return Json();
        }
        if (*part != "more" && *part != "last") return refuse("invalid argument \"part\"");
        auto index = arg_count(a, "index", 1);
        if (!index) return refuse(index.error());
        if (*part == "more") return status(staged->append(p, *stage, *index, text));
        return status(staged->finish(p, *stage, *index, text));
      },
      [staged = staged_, stage_of](const Json& a) {
        std::string stage = stage_of(a);
        if (!stage.empty()) staged->give_up(stage);
      });
  // Removing a link removes the link, never what it points at.
  add("fs.remove", FinalLink::Keep, [status](const Place& p, const Json& a) {
    return status(files::remove(p, arg_bool(a, "recursive")));
  });
  // The details of a link are those of what it points at, when that lies inside the scope.
  add("fs.stat", FinalLink::Keep, [this](const Place& p, const Json&) -> Result<Json> {
    bool link = false;
    auto own = files::stat(p, &link);
    if (!own || !link) return own;
    auto target = scope_->locate("fs.stat", p.path(), FinalLink::Follow);
    if (!target) return fail("not allowed: fs.stat " + p.path());
    auto followed = files::stat(*target, nullptr);
    if (!followed) return followed;
    (*followed)["isSymlink"] = true;
    return followed;
  });
}

}  // namespace penmoor
