/*
 * Checks glob patterns in two steps: a pattern is parsed first, and only a pattern that parsed is
 * matched against a text. One table pairs patterns and texts with the expected verdict, the other
 * holds patterns the parse itself must refuse.
 */
#include <gtest/gtest.h>

#include "shell/permissions/glob.hpp"

using penmoor::Glob;

TEST(Glob, MatchesTheWayScopesNeedIt) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"ma*", "main", true},
      {"m?in", "main", true},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[a-c]x", "bx", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"**", "a/b/c", true},
      {"**", "", true},
      {"a/**", "a/b/c.json", true},
      {"a/**", "a", true},  // "**" may stand for no level at all
      {"*", "a/b", false},  // "*" stays within one level
      {"a/*/c", "a/b/c", true},
      {"a/*/c", "a/b/x/c", false},
      {"a/**/c", "a/c", true},
      {"a/**/c", "a/b/x/c", true},
      {"Penmoor Backups/**", "Penmoor Backups/penmoor-backup-2026-01-02.json", true},
      {"*.json", "x.json", true},
      {"*.json", "x.json.tmp", false},
  };
  for (const auto& c : cases) {
    auto g = Glob::parse(c.pattern);
    ASSERT_TRUE(g) << c.pattern << ": " << g.error();
    EXPECT_EQ(g->matches(c.text), c.match) << c.pattern << " vs " << c.text;
  }
}

TEST(Glob, RefusesPatternsThatDoNotParse) {
  // Refused are an unclosed class, a backslash with nothing to escape, "**" sharing a level with
  // other characters, and a range that runs backwards.
  for (const char* bad : {"[main", "main\\", "a**", "**b/c", "[z-a]"}) {
    EXPECT_FALSE(Glob::parse(bad)) << bad;
  }
}
