/*
 * Walks an absolute path one component at a time, with a queue of parts still to visit and a
 * prefix already settled. A symbolic link puts its target's parts back at the front of the queue,
 * so links inside targets pass through the same loop. The lexical routine shares the splitter but
 * works on the text alone.
 */
#include "shell/permissions/path_resolve.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <vector>

namespace penmoor {
namespace {

// The loop runs one step past the end to flush the last component; empty runs are skipped, so
// "/a//b/" gives "a", "b".
std::deque<std::string> components(std::string_view path) {
  std::deque<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) out.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// With `cur` empty, erase(0) leaves it empty, so ".." cannot climb above "/".
void pop_level(std::string& cur) {
  auto slash = cur.rfind('/');
  cur.erase(slash == std::string::npos ? 0 : slash);
}

constexpr int kMaxLinks = 40;

}  // namespace

Result<std::string> resolve_path(std::string_view path, FinalLink final_link) {
  if (path.empty() || path.front() != '/') return fail("path is not absolute: " + std::string(path));
  if (path.find('\0') != std::string_view::npos) return fail("path holds a NUL character");

  std::deque<std::string> pending = components(path);
  std::string cur;  // resolved so far, without a trailing "/"; empty means "/"
  int links = 0;
  while (!pending.empty()) {
    std::string comp = std::move(pending.front());
    pending.pop_front();
    if (comp == ".") continue;
    if (comp == "..") {
      pop_level(cur);
      continue;
    }
    std::string candidate = cur + "/" + comp;
    struct stat st {};
    bool last = pending.empty();
    if (lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && (!last || final_link == FinalLink::Follow)) {
      // Counted over the whole walk, so a link to itself ends in an error at the 41st step.
      if (++links > kMaxLinks) return fail("too many symbolic links: " + std::string(path));
      std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      ssize_t n;
      // A read that fills the buffer may be cut short, so it is repeated until a byte is left
      // over.
      while ((n = readlink(candidate.c_str(), buf.data(), buf.size())) == static_cast<ssize_t>(buf.size()))
        buf.resize(buf.size() * 2);
      if (n < 0) return fail("cannot read link: " + candidate);
      std::string_view target(buf.data(), static_cast<size_t>(n));
      auto parts = components(target);
      // For "/a/l/c" with l -> "../x" the queue becomes "..", "x", "c" while `cur` is still "/a",
      // giving "/x/c".
      pending.insert(pending.begin(), parts.begin(), parts.end());
      if (!target.empty() && target.front() == '/') cur.clear();
      continue;
    }
    cur = std::move(candidate);
  }
  return cur.empty() ? std::string("/") : cur;
}

std::string normalize_lexically(std::string_view path) {
  bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> out;
  for (auto& comp : components(path)) {
    if (comp == ".") continue;
    if (comp == "..") {
      // A relative path keeps the ".." it cannot cancel: "a/../../b" gives "../b".
      if (!out.empty() && out.back() != "..") out.pop_back();
      else if (!absolute) out.push_back(comp);
      continue;
    }
    out.push_back(comp);
  }
  std::string s = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) s += '/';
    s += out[i];
  }
  if (s.empty()) s = ".";
  return s;
}

}  // namespace penmoor
