// Glob patterns for window labels and path scopes: "*" and "?" stay within one
// path level, "**" (a whole level) spans any number of levels, "[...]" is a
// character class ("!" or "^" negates), "\" escapes the next character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/common/result.hpp"

namespace penmoor {

class Glob {
 public:
  static Result<Glob> parse(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

  struct Token {
    enum Kind { Literal, AnyChar, AnyRun, Class } kind;
    char ch = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;
  };
  struct Level {
    bool globstar = false;
    std::vector<Token> tokens;
  };

 private:
  std::string pattern_;
  std::vector<Level> levels_;
};

}  // namespace penmoor
