// Lexical path rules of both systems: cleaning, joining (with the bare-drive rule), last element,
// folder and extension.
#include <gtest/gtest.h>

#include "base/path.h"

struct PathCase {
  bool win;
  const char* in;
  const char* want;
};

// A wrong clean would let ".." escape a folder or leave doubled separators in saved paths.
TEST(Path, Clean) {
  const PathCase cases[] = {
      {false, "", "."},
      {false, "a//b/./c/", "a/b/c"},
      {false, "/a/b/../../..", "/"},
      {false, "a/../..", ".."},
      {false, "../a/../../b", "../../b"},
      {false, "a\\b", "a\\b"},  // a backslash is an ordinary character here
      {true, "a/b\\c", "a\\b\\c"},
      {true, "C:/x/../y/", "C:\\y"},
      // A bare drive is its current folder, and stays so; its root keeps the separator.
      {true, "C:", "C:."},
      {true, "d:", "d:."},
      {true, "C:.", "C:."},
      {true, "C:.\\", "C:."},
      {true, "C:\\", "C:\\"},
      {true, "d:/", "d:\\"},
      {true, "C:\\.", "C:\\"},
      {true, "C:..\\x", "C:..\\x"},
      // A relative path never turns into a drive: a\..\D: is a name in the current folder.
      {true, "a\\..\\D:", ".\\D:"},
      {true, ".\\D:\\x", ".\\D:\\x"},
      {true, "a/../D:x/y", ".\\D:x\\y"},
      {true, "a\\b:c", "a\\b:c"},
      {false, "a/../D:", "D:"},
      {true, "C:\\..\\..", "C:\\"},
      {true, "\\\\host\\share\\a\\..\\..", "\\\\host\\share\\"},
      {true, "dest\\top\\..", "dest"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanFor(c.win, c.in), c.want) << c.win << " " << c.in;
}

TEST(Path, Join) {
  EXPECT_EQ(joinFor(false, {"/home/u", "recomp", "quillon-recomp"}), "/home/u/recomp/quillon-recomp");
  EXPECT_EQ(joinFor(false, {"", "a", "", "b"}), "a/b");
  EXPECT_EQ(joinFor(false, {}), "");
  EXPECT_EQ(joinFor(true, {"C:\\Users\\u", "recomp"}), "C:\\Users\\u\\recomp");
  // The folder dialog gives "D:" for a drive root: the join means that root, not D:name.
  EXPECT_EQ(joinFor(true, {"D:", "quillon-recomp"}), "D:\\quillon-recomp");
  EXPECT_EQ(joinFor(true, {"D:\\", "x"}), "D:\\x");
  EXPECT_EQ(joinFor(true, {"dest", "a/../../x"}), "x");
}

// A bare drive read as its root, with Windows rules only; nothing else changes.
TEST(Path, DriveRoot) {
  const PathCase cases[] = {
      {true, "D:", "D:\\"},
      {true, "d:", "d:\\"},
      {true, "D:\\", "D:\\"},
      {true, "D:.", "D:."},  // written out as the current folder: taken at its word
      {true, "D:x", "D:x"},
      {true, "D:\\Games", "D:\\Games"},
      {true, "1:", "1:"},
      {true, "", ""},
      {true, "\\\\host\\share", "\\\\host\\share"},
      {false, "D:", "D:"},
      {false, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(driveRootFor(c.win, c.in), c.want) << c.win << " " << c.in;
  EXPECT_EQ(dirFor(true, "a\\..\\D:\\x"), ".\\D:");
}

TEST(Path, BaseDirExt) {
  EXPECT_EQ(baseFor(false, "/a/b/"), "b");
  EXPECT_EQ(baseFor(false, ""), ".");
  EXPECT_EQ(baseFor(false, "///"), "/");
  EXPECT_EQ(baseFor(true, "C:\\x\\Quillon (recomp).cmd"), "Quillon (recomp).cmd");
  EXPECT_EQ(dirFor(false, "/a/b/c.txt"), "/a/b");
  EXPECT_EQ(dirFor(false, "c.txt"), ".");
  EXPECT_EQ(dirFor(true, "C:\\a\\b"), "C:\\a");
  EXPECT_EQ(dirFor(true, "C:\\a"), "C:\\");
  EXPECT_EQ(ext("dir.v2/file"), "");
  EXPECT_EQ(ext("Quillon (recomp).cmd"), ".cmd");
  EXPECT_EQ(ext("a.tar.gz"), ".gz");
  EXPECT_EQ(baseSlash("brenvik/quillon-recomp/"), "quillon-recomp");
  EXPECT_EQ(baseSlash(""), ".");
  EXPECT_EQ(baseSlash("solo"), "solo");
}
