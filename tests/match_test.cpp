// Shell patterns under both systems' rules, Unicode lower-casing, and pattern expansion against
// a real folder tree.
#include <gtest/gtest.h>

#include "base/path.h"
#include "core/lower.h"
#include "core/match.h"
#include "support/tmp.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool posix;  // the result with POSIX rules
  bool win;    // the result with Windows rules
};

// Each row pins one rule; the two columns differ exactly where the backslash does.
TEST(Match, ShellRulesOnBothSystems) {
  const MatchCase cases[] = {
      {"*.exe", "game.exe", true, true},
      {"*.exe", "game.exe.bak", false, false},
      {"*", "", true, true},
      {"*", ".hidden", true, true},
      {"file000?.exe", "file0001.exe", true, true},
      {"file000?.exe", "file00011.exe", false, false},
      {"?", "\xC3\xA9", true, true},  // one code point, two bytes
      {"??", "\xC3\xA9", false, false},
      {"a*b*c", "axxbyyc", true, true},
      {"a*b", "abxb", true, true},
      {"*x", "xxx", true, true},
      {"*?", "", false, false},
      {"[a-c]x", "bx", true, true},
      {"[^a-c]x", "bx", false, false},
      {"[^a-c]x", "dx", true, true},
      {"[abc]", "b", true, true},
      {"[\xC3\xA9-\xC3\xAB]", "\xC3\xAA", true, true},  // a range of code points
      {"*.EXE", "game.exe", false, false},              // exact: callers lower-case
      // Separators are never matched by "*" or "?".
      {"a*", "a/b", false, false},
      {"a?b", "a/b", false, false},
      {"a*", "a\\b", true, false},
      {"a?b", "a\\b", true, false},
      // The backslash escapes elsewhere and is a plain separator on Windows.
      {"\\*", "*", true, false},
      {"\\*", "a", false, false},
      {"\\[x]", "[x]", true, false},
      {"[\\]]", "]", true, false},
      {"a\\b", "ab", true, false},
      // Malformed patterns match nothing, not even where the bad part is never reached.
      {"[", "[", false, false},
      {"[]", "]", false, false},
      {"[a-", "a", false, false},
      {"x[", "y", false, false},
      {"*[", "abc", false, false},
      {"[-a]", "-", false, false},
      {"a\\", "a", false, false},  // a dangling escape elsewhere; a literal separator on Windows
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchFor(false, c.pattern, c.name), c.posix) << "POSIX: " << c.pattern << " ~ " << c.name;
    EXPECT_EQ(matchFor(true, c.pattern, c.name), c.win) << "Windows: " << c.pattern << " ~ " << c.name;
  }
}

TEST(Match, MalformedAndMeta) {
  EXPECT_TRUE(validPatternFor(false, "[a-z]*.dat"));
  EXPECT_FALSE(validPatternFor(false, "ok*[bad"));
  EXPECT_FALSE(validPatternFor(false, "x\\"));
  EXPECT_TRUE(validPatternFor(true, "x\\"));
  EXPECT_TRUE(hasMetaFor(false, "a\\b"));
  EXPECT_FALSE(hasMetaFor(true, "a\\b"));
  EXPECT_TRUE(hasMetaFor(true, "C:\\x\\Q*"));
  EXPECT_FALSE(hasMetaFor(true, "C:\\x\\Q.cmd"));
}

// Case-blind detection depends on these mappings; a byte-wise ASCII lower-caser fails most rows.
TEST(Lower, UnicodeSimpleMappings) {
  const std::pair<const char*, const char*> cases[] = {
      {"FILE0001.EXE", "file0001.exe"},
      {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x98\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB8\xC3\xBE"},  // ÀÉÎØÞ
      {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},                                              // × ß unchanged
      {"\xC5\xB8\xC4\x80\xC4\xB9\xC5\xBD", "\xC3\xBF\xC4\x81\xC4\xBA\xC5\xBE"},              // ŸĀĹŽ
      {"\xC4\xB0", "i"},                                                                     // İ
      {"\xCE\x91\xCE\xA9\xCE\x86\xCE\xA3", "\xCE\xB1\xCF\x89\xCE\xAC\xCF\x83"},              // ΑΩΆΣ
      {"\xD0\x96\xD0\x81\xD0\x87\xD3\x90", "\xD0\xB6\xD1\x91\xD1\x97\xD3\x91"},              // ЖЁЇӐ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                                          // ẞ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                                      // fullwidth A
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                              // Deseret
      {"a\xFF" "B\xC3", "a\xFF" "b\xC3"},  // invalid bytes are kept
  };
  for (auto& [in, want] : cases) EXPECT_EQ(lower(in), want) << in;
  EXPECT_EQ(lowerRune(U'Z'), U'z');
  EXPECT_EQ(lowerRune(U'z'), U'z');
  EXPECT_EQ(lowerRune(0x212A), U'k');  // the Kelvin sign
}

class Glob : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"repo/Quillon (recomp).cmd", "repo/Quillon (recomp).exe", "repo/Quillon readme.txt",
                          "repo/quillon.cmd", "repo/sub1/a.sh", "repo/sub2/b.sh", "repo/sub2/c.txt"})
      put(t / f);
  }
  TempDir t;
};

TEST_F(Glob, ExpandsEveryElementWithCaseSignificant) {
  std::string r = t / "repo";
  EXPECT_EQ(glob(join({r, "Quillon*"})),
            (std::vector<std::string>{join({r, "Quillon (recomp).cmd"}), join({r, "Quillon (recomp).exe"}),
                                      join({r, "Quillon readme.txt"})}));
  EXPECT_EQ(glob(join({r, "sub?", "*.sh"})),
            (std::vector<std::string>{join({r, "sub1", "a.sh"}), join({r, "sub2", "b.sh"})}));
  EXPECT_EQ(glob(join({t.path(), "re*", "sub[2]", "*"})),
            (std::vector<std::string>{join({r, "sub2", "b.sh"}), join({r, "sub2", "c.txt"})}));
  // Folders are names too.
  EXPECT_EQ(glob(join({r, "sub*"})), (std::vector<std::string>{join({r, "sub1"}), join({r, "sub2"})}));
  // No metacharacters: the path itself when it exists.
  EXPECT_EQ(glob(join({r, "quillon.cmd"})), std::vector<std::string>{join({r, "quillon.cmd"})});
  EXPECT_TRUE(glob(join({r, "missing.cmd"})).empty());
  EXPECT_TRUE(glob(join({r, "Quillon[*"})).empty());
  EXPECT_TRUE(glob(join({t.path(), "nowhere", "*"})).empty());
}

}  // namespace
