/*
 * Compiles a pattern into levels, one for each part between slashes, and matches text that is
 * split the same way. levels_match pairs the levels and handles "**"; level_matches compares the
 * characters of one level. As the split comes first, a wildcard within a level never sees a "/".
 * The whole text has to match, byte by byte, not just a part of it.
 */
#include "shell/permissions/glob.hpp"

namespace penmoor {
namespace {

std::vector<std::string_view> split_levels(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // i runs one past the last character so that the last level is pushed too: "" gives one empty
  // level, "a/" gives "a" and an empty one. The views point into s and last only as long as its
  // characters do.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '/') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool class_matches(const Glob::Token& t, char c) {
  bool in = false;
  for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
  return in != t.negated;
}

bool level_matches(const std::vector<Glob::Token>& toks, size_t ti, std::string_view s, size_t si) {
  // Iterative wildcard match with one back-tracking point for the last "*".
  size_t star_t = std::string::npos, star_s = 0;
  while (si < s.size()) {
    if (ti < toks.size()) {
      const auto& t = toks[ti];
      if (t.kind == Glob::Token::AnyRun) {
        star_t = ti++;
        star_s = si;
        continue;
      }
      bool one = (t.kind == Glob::Token::AnyChar) || (t.kind == Glob::Token::Literal && t.ch == s[si]) ||
                 (t.kind == Glob::Token::Class && class_matches(t, s[si]));
      if (one) {
        ++ti;
        ++si;
        continue;
      }
    }
    // With "a*b" against "axbb", "*" first takes nothing; each mismatch comes back here and gives
    // it one more character, first "x", then "xb", until the last "b" ends both sides.
    if (star_t == std::string::npos) return false;
    ti = star_t + 1;
    si = ++star_s;
  }
  while (ti < toks.size() && toks[ti].kind == Glob::Token::AnyRun) ++ti;
  return ti == toks.size();
}

bool levels_match(const std::vector<Glob::Level>& pat, size_t pi, const std::vector<std::string_view>& txt,
                  size_t ti) {
  if (pi == pat.size()) return ti == txt.size();
  if (pat[pi].globstar) {
    for (size_t k = ti; k <= txt.size(); ++k)
      if (levels_match(pat, pi + 1, txt, k)) return true;
    return false;
  }
  if (ti == txt.size()) return false;
  return level_matches(pat[pi].tokens, 0, txt[ti], 0) && levels_match(pat, pi + 1, txt, ti + 1);
}

}  // namespace

Result<Glob> Glob::parse(std::string_view pattern) {
  Glob g;
  g.pattern_ = std::string(pattern);
  for (auto part : split_levels(pattern)) {
    Level level;
    if (part == "**") {
      level.globstar = true;
      g.levels_.push_back(std::move(level));
      continue;
    }
    for (size_t i = 0; i < part.size(); ++i) {
      char c = part[i];
      Token t{Token::Literal};
      if (c == '\\') {
        if (i + 1 >= part.size()) return fail("invalid pattern \"" + g.pattern_ + "\": dangling escape");
        t.ch = part[++i];
      } else if (c == '*') {
        if (i + 1 < part.size() && part[i + 1] == '*')
          return fail("invalid pattern \"" + g.pattern_ + "\": \"**\" must be a whole path level");
        t.kind = Token::AnyRun;
      } else if (c == '?') {
        t.kind = Token::AnyChar;
      } else if (c == '[') {
        t.kind = Token::Class;
        size_t j = i + 1;
        if (j < part.size() && (part[j] == '!' || part[j] == '^')) {
          t.negated = true;
          ++j;
        }
        bool closed = false;
        // A "]" in first place is an ordinary member, so "[]a]" matches "]" or "a".
        bool first = true;
        for (; j < part.size(); ++j) {
          if (part[j] == ']' && !first) {
            closed = true;
            break;
          }
          first = false;
          char lo = part[j];
          if (lo == '\\' && j + 1 < part.size()) lo = part[++j];
          char hi = lo;
          // A "-" just before the closing bracket is a plain character: "[a-]" holds "a" and "-".
          if (j + 2 < part.size() && part[j + 1] == '-' && part[j + 2] != ']') {
            j += 2;
            hi = part[j];
            if (hi == '\\' && j + 1 < part.size()) hi = part[++j];
            if (hi < lo) return fail("invalid pattern \"" + g.pattern_ + "\": reversed range");
          }
          t.ranges.emplace_back(lo, hi);
        }
        if (!closed) return fail("invalid pattern \"" + g.pattern_ + "\": unclosed \"[\"");
        // Leaves i on the "]"; the loop's own step moves past it.
        i = j;
      } else {
        t.ch = c;
      }
      level.tokens.push_back(std::move(t));
    }
    g.levels_.push_back(std::move(level));
  }
  return g;
}

bool Glob::matches(std::string_view text) const {
  return levels_match(levels_, 0, split_levels(text), 0);
}

}  // namespace penmoor
