// The file-system service's own work: atomic replacement and per-path order.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <map>
#include <thread>
#include <vector>

#include "shell/bridge/router.hpp"
#include "shell/common/serial_executor.hpp"
#include "shell/services/beneath.hpp"
#include "shell/services/fs_service.hpp"

namespace fs = std::filesystem;
using namespace penmoor;

namespace {

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/penmoor-files-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    chmod(dir.c_str(), 0700);
    fs::remove_all(dir);
  }
  std::string dir;
};

}  // namespace

TEST_F(Files, AWriteReplacesTheWholeFileAndLeavesNothingBeside) {
  std::string p = dir + "/doc.json";
  ASSERT_TRUE(files::write_atomically(p, "{\"v\":1, \"long\": \"" + std::string(100000, 'x') + "\"}", -1));
  ASSERT_TRUE(files::write_atomically(p, "{\"v\":2}", -1));
  EXPECT_EQ(slurp(p), "{\"v\":2}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Files, AFailedWriteKeepsWhatWasThere) {
  std::string p = dir + "/doc.json";
  ASSERT_TRUE(files::write_atomically(p, "kept", -1));
  chmod(dir.c_str(), 0500);  // the folder refuses new files, as a full disk would
  if (geteuid() != 0) {
    EXPECT_FALSE(files::write_atomically(p, "lost", -1));
    EXPECT_EQ(slurp(p), "kept");
  }
  chmod(dir.c_str(), 0700);
  EXPECT_FALSE(files::write_atomically(dir + "/missing/doc.json", "x", -1));
  EXPECT_EQ(slurp(p), "kept");
}

TEST_F(Files, PermissionBitsAreKeptOrSetAsAsked) {
  std::string p = dir + "/backup.json";
  ASSERT_TRUE(files::write_atomically(p, "a", 0600));
  struct stat st {};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(files::write_atomically(p, "b", -1));  // an existing file keeps its bits
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Files, AWriteThroughALinkReplacesItsTargetNotTheLink) {
  std::string target = dir + "/real.json", link = dir + "/link.json";
  ASSERT_TRUE(files::write_atomically(target, "old", -1));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  auto resolved = resolve_path(link);
  ASSERT_TRUE(resolved);
  ASSERT_TRUE(files::write_atomically(*resolved, "new", -1));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(target), "new");
}

TEST_F(Files, RemovingALinkLeavesItsTarget) {
  fs::create_directories(dir + "/keep");
  std::ofstream(dir + "/keep/a.txt") << "a";
  ASSERT_EQ(symlink((dir + "/keep").c_str(), (dir + "/link").c_str()), 0);
  ASSERT_TRUE(files::remove(dir + "/link", true));
  EXPECT_TRUE(fs::exists(dir + "/keep/a.txt"));
  EXPECT_FALSE(files::remove(dir + "/keep", false));  // not empty
  EXPECT_TRUE(files::remove(dir + "/keep", true));
  EXPECT_FALSE(fs::exists(dir + "/keep"));
}

TEST_F(Files, ListingAndDetails) {
  fs::create_directories(dir + "/sub");
  ASSERT_TRUE(files::write_atomically(dir + "/a.json", "12345", -1));
  ASSERT_EQ(symlink("a.json", (dir + "/l.json").c_str()), 0);
  auto list = files::read_dir(dir);
  ASSERT_TRUE(list);
  std::map<std::string, Json> by_name;
  for (const auto& e : *list) by_name[e["name"]] = e;
  EXPECT_EQ(by_name.size(), 3u);
  EXPECT_TRUE(by_name["sub"]["isDirectory"].get<bool>());
  EXPECT_TRUE(by_name["a.json"]["isFile"].get<bool>());
  EXPECT_TRUE(by_name["l.json"]["isSymlink"].get<bool>());
  auto st = files::stat(place_of(dir + "/a.json"), nullptr);
  ASSERT_TRUE(st);
  EXPECT_EQ((*st)["size"], 5);
  EXPECT_GT((*st)["mtime"].get<double>(), 1e12);
}

TEST_F(Files, FilesAreTheOwnersOnlyAndThePageCannotWidenTheirBits) {
  struct Case {
    int asked;
    mode_t got;
  };
  const Case cases[] = {{-1, 0600}, {0600, 0600}, {0644, 0600}, {04777, 0600}, {0400, 0400}, {02755, 0600}};
  for (const auto& c : cases) {
    std::string p = dir + "/m.json";
    ASSERT_TRUE(files::write_atomically(p, "x", c.asked));
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.got) << std::oct << c.asked;
    chmod(p.c_str(), 0600);
  }
  ASSERT_TRUE(files::make_dir(dir + "/sub/deeper", true));
  struct stat st {};
  ASSERT_EQ(stat((dir + "/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Files, TheStartSweepRemovesOnlyThisProgramsLeftoversAndMakesTheFolderPrivate) {
  chmod(dir.c_str(), 0755);
  const char* leftovers[] = {".doc.json.penmoor-Ab12Cd", ".shared-document-v5_x.json.penmoor-000000"};
  const char* kept[] = {"doc.json", ".doc.json.penmoor-abc", ".doc.json.penmoor-Ab12C!", "doc.json.penmoor-Ab12Cd",
                        ".other-tmp-Ab12Cd"};
  for (auto n : leftovers) std::ofstream(dir + "/" + n) << "half";
  for (auto n : kept) std::ofstream(dir + "/" + n) << "whole";
  chmod((dir + "/doc.json").c_str(), 0644);
  fs::create_directories(dir + "/.folder.penmoor-Ab12Cd");  // not a file: left alone
  files::protect_folder(dir, true);
  for (auto n : leftovers) EXPECT_FALSE(fs::exists(dir + "/" + n)) << n;
  for (auto n : kept) EXPECT_TRUE(fs::exists(dir + "/" + n)) << n;
  EXPECT_TRUE(fs::exists(dir + "/.folder.penmoor-Ab12Cd"));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(stat((dir + "/doc.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

static void race_links_against_writes(const std::string& base) {
  std::string inside = base + "/data", outside = base + "/outside";
  fs::create_directories(inside + "/race");
  fs::create_directories(outside);
  std::ofstream(outside + "/secret.json") << "secret";
  std::ofstream(outside + "/gone.json") << "must stay";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    std::string real = inside + "/race", parked = inside + "/race-real", link = inside + "/race-link";
    symlink(outside.c_str(), link.c_str());
    while (!stop) {
      rename(real.c_str(), parked.c_str());
      rename(link.c_str(), real.c_str());  // now a link to outside
      std::this_thread::yield();
      rename(real.c_str(), link.c_str());
      rename(parked.c_str(), real.c_str());
    }
  });
  int written = 0, refused = 0;
  for (int i = 0; i < 10000; ++i) {
    Place at{inside, "race/secret.json"};
    auto w = files::write_atomically(at, "overwritten " + std::to_string(i), -1);
    (w ? written : refused)++;
    auto r = files::read_bytes(at);
    if (r) {
      EXPECT_NE(*r, "secret");
    }
    (void)files::remove(Place{inside, "race/gone.json"}, false);
  }
  stop = true;
  swapper.join();
  EXPECT_GT(written, 0);
  EXPECT_EQ(slurp(outside + "/secret.json"), "secret");
  EXPECT_EQ(slurp(outside + "/gone.json"), "must stay");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
  std::cout << base << ": written "  << written
            << ", refused " << refused << "\n";
}

// A link swapped in after the scope check must never carry a write, read or
// removal out of the trusted folder.
TEST_F(Files, ALinkSwappedInAfterTheCheckNeverLeadsOutside) {
  for (bool walk : {false, true}) {
    beneath::use_component_walk(walk);
    race_links_against_writes(dir + (walk ? "/walk" : "/kernel"));
  }
  beneath::use_component_walk(false);
}

TEST(SerialExecutor, RunsOnePathsWorkInTheOrderGivenAndOthersAlongside) {
  std::string dir = fs::temp_directory_path() / "penmoor-order-XXXXXX";
  dir = mkdtemp(dir.data());
  std::string p = dir + "/doc.json";
  std::atomic<int> other_done{0};
  {
    SerialExecutor ex(4);
    for (int i = 0; i < 200; ++i) {
      ex.submit(p, [p, i] { (void)files::write_atomically(p, std::to_string(i), -1); });
      ex.submit(dir + "/other-" + std::to_string(i % 7), [&] { ++other_done; });
    }
  }  // waits for the queued work
  EXPECT_EQ(slurp(p), "199");
  EXPECT_EQ(other_done.load(), 200);
  fs::remove_all(dir);
}

// The page tells a record that is not there from one it failed to read by the
// code alone, so only a missing path may carry it.
TEST_F(Files, OnlyAPathThatIsNotThereIsNotFound) {
  auto missing = files::read_bytes(dir + "/never.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_code(), kNotFound);
  auto no_folder = files::read_bytes(dir + "/no-folder/never.json");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error_code(), kNotFound);
  EXPECT_EQ(files::remove(dir + "/never.json", false).error_code(), kNotFound);

  auto folder = files::read_bytes(dir);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error_code(), "");
  std::string p = dir + "/locked.json";
  ASSERT_TRUE(files::write_atomically(p, "kept", -1));
  chmod(p.c_str(), 0);
  if (geteuid() != 0) {
    auto locked = files::read_bytes(p);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error_code(), "") << locked.error();
  }

  std::string sent;
  Reply reply([&](const std::string& envelope) { sent = envelope; });
  reply.settle(Result<Json>(Error{"gone", kNotFound}));
  EXPECT_EQ(Json::parse(sent), (Json{{"err", "gone"}, {"code", "NotFound"}}));
  Reply plain([&](const std::string& envelope) { sent = envelope; });
  plain.fail("refused");
  EXPECT_EQ(Json::parse(sent), (Json{{"err", "refused"}}));
}

TEST_F(Files, AReadOverTheLimitIsRefusedBeforeAByteIsRead) {
  // a sparse file past the service's limit: refused at once, without reading or holding it
  std::string huge = dir + "/huge.txt";
  {
    std::ofstream make(huge);
  }
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(files::kMaxReadBytes + 1)), 0);
  auto refused = files::read_bytes(huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error_code(), files::kTooLarge);
  EXPECT_NE(refused.error().find("larger than 256 MiB"), std::string::npos) << refused.error();

  // at the limit a file is read whole; one byte over it is not
  std::string p = dir + "/small.txt";
  ASSERT_TRUE(files::write_atomically(p, std::string(4096, 'x'), -1));
  auto whole = files::read_bytes(p, 4096);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 4096u);
  auto over = files::read_bytes(p, 4095);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error_code(), files::kTooLarge);
}

TEST_F(Files, AWritePastTheFileSizeLimitFailsAndKeepsTheEarlierCopy) {
  std::string p = dir + "/doc.json";
  ASSERT_TRUE(files::write_atomically(p, "kept", -1));
  // In a child of its own, as the program runs: the signal ignored, the limit
  // set, then a write larger than the limit.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files::ignore_file_size_signal();
    struct rlimit lim {
      64 * 1024, 64 * 1024
    };
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
    Status s = files::write_atomically(p, std::string(1 << 20, 'x'), -1);
    if (s) _exit(1);
    _exit(s.error().find("File too large") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the write ended the process with signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded; 2: it failed with another message; 3: no limit";
  EXPECT_EQ(slurp(p), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary is left beside it";
}

// A file read a piece at a time, as the page reads a large one.
TEST_F(Files, APieceIsTheBytesOfItsRangeAndNamesTheWholeFile) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 256);
  std::string p = dir + "/all-bytes.bin";
  ASSERT_TRUE(files::write_atomically(p, bytes, -1));
  struct Case {
    uint64_t offset, length;
    std::string want;
  };
  const Case cases[] = {
      {0, 1000, bytes},                // the whole file in one piece
      {0, 5000, bytes},                // asking past the end gives what is there
      {0, 1, bytes.substr(0, 1)},      // one byte
      {256, 256, bytes.substr(256, 256)},
      {999, 10, bytes.substr(999)},    // the last byte alone
      {1000, 10, ""},                  // at the end: none, which ends the read
  };
  std::string version;
  for (const auto& c : cases) {
    auto piece = files::read_piece(p, c.offset, c.length, version);
    ASSERT_TRUE(piece) << c.offset << "+" << c.length << ": " << piece.error();
    EXPECT_EQ(piece->bytes, c.want) << c.offset << "+" << c.length;
    EXPECT_EQ(piece->size, 1000u);
    if (version.empty()) version = piece->version;
    EXPECT_EQ(piece->version, version) << "an unchanged file keeps its version";
  }
  // the pieces of a read, joined, are the file
  std::string joined;
  for (uint64_t at = 0; at < 1000; at += 300) joined += files::read_piece(p, at, 300, version)->bytes;
  EXPECT_EQ(joined, bytes);

  // an empty file is one empty piece
  ASSERT_TRUE(files::write_atomically(dir + "/empty.txt", "", -1));
  auto empty = files::read_piece(dir + "/empty.txt", 0, 100, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, 0u);
  EXPECT_EQ(empty->bytes, "");
}

TEST_F(Files, APiecePastTheEndOrOfAFileThatCannotBeReadFails) {
  std::string p = dir + "/small.txt";
  ASSERT_TRUE(files::write_atomically(p, "0123456789", -1));
  auto past = files::read_piece(p, 11, 5, "");
  ASSERT_FALSE(past);
  EXPECT_NE(past.error().find("past its end"), std::string::npos) << past.error();

  // the same refusals as a whole read: nothing there, a folder, a link, too large
  auto missing = files::read_piece(dir + "/never.txt", 0, 10, "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_code(), kNotFound);
  EXPECT_FALSE(files::read_piece(dir, 0, 10, ""));
  ASSERT_EQ(symlink(p.c_str(), (dir + "/link.txt").c_str()), 0);
  EXPECT_FALSE(files::read_piece(dir + "/link.txt", 0, 10, ""));
  auto over = files::read_piece(p, 0, 1, "", 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error_code(), files::kTooLarge);
}

// Whatever happens to the file between two pieces, the next one fails as
// changed rather than handing out the bytes of another file.
TEST_F(Files, APieceOfAFileThatChangedSinceTheFirstFails) {
  struct Change {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Change changes[] = {
      {"replaced by a write of the same size", [](const std::string& p) { ASSERT_TRUE(files::write_atomically(p, std::string(4096, 'b'), -1)); }},
      {"rewritten in place, same size, at once",
       [](const std::string& p) {
         int fd = open(p.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         std::string b(4096, 'c');
         ASSERT_EQ(pwrite(fd, b.data(), b.size(), 0), 4096);
         close(fd);
       }},
      {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
      {"cut short", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 100), 0); }},
      {"removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }},
  };
  for (const auto& change : changes) {
    std::string p = dir + "/changing.txt";
    ASSERT_TRUE(files::write_atomically(p, std::string(4096, 'a'), -1));
    // changed just before the first piece too: a change right after it may
    // fall in the same tick of the file clock
    int fd = open(p.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "a", 1, 0), 1);
    close(fd);
    auto first = files::read_piece(p, 0, 1024, "");
    ASSERT_TRUE(first) << first.error();
    change.make(p);
    auto next = files::read_piece(p, 1024, 1024, first->version);
    ASSERT_FALSE(next) << change.what << ": a piece of the changed file came back";
    if (std::string(change.what) != "removed") {
      EXPECT_EQ(next.error_code(), files::kChanged) << change.what << ": " << next.error();
    }
    unlink(p.c_str());
  }
}


// ---- a long text written in pieces ----------------------------------------------------

namespace {

size_t entries(const std::string& dir) { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }

}  // namespace

// Until its last piece the file is what it was, with one file beside it; then
// the whole text is there and nothing beside it.
TEST_F(Files, AWriteInPiecesLandsWholeWithItsLastPieceAndNotBefore) {
  Place at = place_of(dir + "/doc.json");
  ASSERT_TRUE(files::write_atomically(at, "old", -1));
  files::StagedWrites staged;
  auto name = staged.begin(at, "AB", 0400, 1);
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(slurp(at.path()), "old");
  EXPECT_EQ(entries(dir), 2u);
  ASSERT_TRUE(staged.append(at, *name, 1, "CD"));
  EXPECT_EQ(slurp(at.path()), "old");
  ASSERT_TRUE(staged.finish(at, *name, 2, "EF"));
  EXPECT_EQ(slurp(at.path()), "ABCDEF");
  EXPECT_EQ(entries(dir), 1u);
  EXPECT_EQ(staged.open(), 0u);
  struct stat st {};
  ASSERT_EQ(stat(at.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u) << "the bits asked for with the first piece";
  EXPECT_FALSE(staged.append(at, *name, 3, "more")) << "a finished write takes no more pieces";
}

// Writes of one path land in the order they were issued (their numbers), whatever
// the order their last pieces come in: a write in pieces whose file a later
// write replaced meanwhile is dropped.
TEST_F(Files, WritesInPiecesAndWholeOnesEndAsIfTheyLandedInTheOrderIssued) {
  struct Step {
    char what;  // 'b' begin, 'f' finish, 'w' whole write
    int write;  // which write (its number is its issue order)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string expect;
  } cases[] = {
      {"a whole write issued while one in pieces was on its way wins", {{'b', 1}, {'w', 2}, {'f', 1}}, "2"},
      {"one in pieces issued after a whole write wins", {{'w', 1}, {'b', 2}, {'f', 2}}, "2"},
      {"two in pieces, finished in order", {{'b', 1}, {'b', 2}, {'f', 1}, {'f', 2}}, "2"},
      {"two in pieces, the later finished first", {{'b', 1}, {'b', 2}, {'f', 2}, {'f', 1}}, "2"},
      {"a whole write after both", {{'b', 1}, {'b', 2}, {'f', 2}, {'f', 1}, {'w', 3}}, "3"},
  };
  for (const auto& c : cases) {
    Place at = place_of(dir + "/doc.json");
    ASSERT_TRUE(files::write_atomically(at, "0", -1));
    files::StagedWrites staged;
    std::map<int, std::string> names;
    for (const auto& s : c.steps) {
      std::string text = std::to_string(s.write);
      if (s.what == 'w') {
        ASSERT_TRUE(files::write_atomically(at, text, -1));
        staged.landed(at.path(), s.write);
      } else if (s.what == 'b') {
        auto name = staged.begin(at, text, -1, s.write);
        ASSERT_TRUE(name) << c.name;
        names[s.write] = *name;
      } else {
        ASSERT_TRUE(staged.finish(at, names[s.write], 1, "")) << c.name;
      }
    }
    EXPECT_EQ(slurp(at.path()), c.expect) << c.name;
    EXPECT_EQ(entries(dir), 1u) << c.name << ": nothing left beside the file";
    EXPECT_EQ(staged.open(), 0u) << c.name;
  }
}

// A write lands only as every one of its pieces in turn: a piece that is not
// the next one (one before it went missing, or came again), that names another
// file, or that the shell refused before it got here gives the write up, and
// no later piece lands anything.
TEST_F(Files, APieceThatIsNotTheNextOneGivesTheWriteUpAndLeavesTheFileAsItWas) {
  Place at = place_of(dir + "/doc.json");
  Place other = place_of(dir + "/other.json");
  struct Case {
    const char* name;
    std::function<Status(files::StagedWrites&, const std::string&)> wrong;
    const char* says;
  } cases[] = {
      {"the piece before it went missing", [&](auto& w, auto& n) { return w.append(at, n, 3, "x"); }, "piece 3 came where piece 2 was due"},
      {"the last piece with one missing", [&](auto& w, auto& n) { return w.finish(at, n, 3, "x"); }, "piece 3 came where piece 2 was due"},
      {"a piece that came again", [&](auto& w, auto& n) { return w.append(at, n, 1, "x"); }, "piece 1 came where piece 2 was due"},
      {"a piece naming another file", [&](auto& w, auto& n) { return w.append(other, n, 2, "x"); }, "another file"},
      {"a piece refused on its way", [&](auto& w, auto& n) {
         w.give_up(n);
         return w.append(at, n, 2, "x");
       }, "not under way"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(files::write_atomically(at, "kept", -1));
    files::StagedWrites staged;
    auto name = staged.begin(at, "half", -1, 1);
    ASSERT_TRUE(name);
    ASSERT_TRUE(staged.append(at, *name, 1, " more"));
    Status wrong = c.wrong(staged, *name);
    ASSERT_FALSE(wrong) << c.name;
    EXPECT_NE(wrong.error().find(c.says), std::string::npos) << c.name << ": " << wrong.error();
    EXPECT_EQ(staged.open(), 0u) << c.name << ": the write is given up";
    EXPECT_FALSE(staged.append(at, *name, 2, "!")) << c.name << ": the next piece in turn";
    EXPECT_FALSE(staged.finish(at, *name, 2, "!")) << c.name << ": the last piece in turn";
    EXPECT_EQ(slurp(at.path()), "kept") << c.name;
    EXPECT_FALSE(fs::exists(other.path())) << c.name;
    EXPECT_EQ(entries(dir), 1u) << c.name << ": the file alone, nothing beside it";
  }

  files::StagedWrites staged;
  EXPECT_FALSE(staged.append(at, "no-such-write", 1, "x")) << "a write that never began";
  auto name = staged.begin(at, "half", -1, 1);
  ASSERT_TRUE(name);
  staged.give_up(*name);
  EXPECT_FALSE(staged.finish(at, *name, 1, "!")) << "given up";
  EXPECT_EQ(slurp(at.path()), "kept");
  EXPECT_EQ(entries(dir), 1u) << "the file alone, nothing beside it";
  EXPECT_FALSE(staged.begin(place_of(dir + "/missing/doc.json"), "x", -1, 2)) << "a folder that is not there";
}

TEST_F(Files, APieceTheDiskRefusesGivesTheWriteUp) {
  Place at = place_of(dir + "/doc.json");
  ASSERT_TRUE(files::write_atomically(at, "kept", -1));
  // A piece the disk refuses (past the file-size limit, in a child as the program runs).
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files::ignore_file_size_signal();
    struct rlimit lim {
      64 * 1024, 64 * 1024
    };
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
    files::StagedWrites mine;
    auto n = mine.begin(at, std::string(1000, 'x'), -1, 3);
    if (!n) _exit(4);
    Status s = mine.append(at, *n, 1, std::string(1 << 20, 'x'));
    if (s) _exit(1);
    if (mine.finish(at, *n, 2, "end")) _exit(5);  // the failed write is over
    _exit(s.error().find("File too large") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the piece was written; 2: another message; 3: no limit; 4: no start; 5: went on";
  EXPECT_EQ(slurp(at.path()), "kept");
  EXPECT_EQ(entries(dir), 1u) << "nothing left beside it";
}

// A page that went away in the middle of writes sends no more pieces: past the
// limit of open writes, the one that waited longest is given up.
TEST_F(Files, PastTheLimitOfOpenWritesTheLongestWaitingIsGivenUp) {
  files::StagedWrites staged;
  std::vector<std::string> names;
  for (size_t i = 0; i <= files::StagedWrites::kMaxOpen; ++i) {
    Place at = place_of(dir + "/f" + std::to_string(i) + ".json");
    if (i == 2) {
      ASSERT_TRUE(staged.append(place_of(dir + "/f0.json"), names[0], 1, "+"));  // f0 moves on after f1 began
    }
    auto name = staged.begin(at, "x", -1, i + 1);
    ASSERT_TRUE(name) << i;
    names.push_back(*name);
  }
  EXPECT_EQ(staged.open(), files::StagedWrites::kMaxOpen);
  EXPECT_FALSE(staged.finish(place_of(dir + "/f1.json"), names[1], 1, "")) << "the one that waited longest";
  ASSERT_TRUE(staged.finish(place_of(dir + "/f0.json"), names[0], 2, "!"));
  EXPECT_EQ(slurp(dir + "/f0.json"), "x+!");
  EXPECT_EQ(entries(dir), files::StagedWrites::kMaxOpen) << "f0, and the files beside of the 31 still open";
}
