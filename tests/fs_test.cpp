// Removing a folder tree (removeTree): nested folders and files, names outside ASCII, files
// marked read-only, a path that is not there, and a plain file given instead of a folder.
// Replacing a file (replaceFile) that another program holds open for a moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/path.h"
#include "platform/fs.h"
#include "support/tmp.h"

TEST(RemoveTree, RemovesEverythingBelow) {
  TempDir tmp;
  const std::string root = tmp / "tree";
  for (const char* f : {"a.txt", "sub/b.bin", "sub/deeper/c", "sub/deeper/still/d", "\xc3\xa9t\xc3\xa9/\xce\xb1.txt"})
    put(join({root, f}), "data");
  ASSERT_EQ(makeDirs(join({root, "empty", "folders"})).message(), "");
  ASSERT_EQ(removeTree(root).message(), "");
  EXPECT_FALSE(isDir(root));
  EXPECT_FALSE(fileExists(root));
  // The folder above is untouched.
  EXPECT_TRUE(isDir(tmp.path()));
}

// A file that may not be written (read-only on Windows) goes all the same: the tree is ours.
TEST(RemoveTree, ReadOnlyFilesAndFolders) {
  TempDir tmp;
  const std::string root = tmp / "tree";
  put(join({root, "ro.txt"}), "x");
  put(join({root, "sub", "ro2.txt"}), "y");
  ASSERT_EQ(setMode(join({root, "ro.txt"}), 0444).message(), "");
  ASSERT_EQ(setMode(join({root, "sub", "ro2.txt"}), 0444).message(), "");
  EXPECT_EQ(removeTree(root).message(), "");
  EXPECT_FALSE(isDir(root));
}

TEST(RemoveTree, MissingPathIsNoError) {
  TempDir tmp;
  EXPECT_EQ(removeTree(tmp / "not-there").message(), "");
  EXPECT_EQ(removeTree(tmp / "not-there/below").message(), "");
}

TEST(RemoveTree, PlainFile) {
  TempDir tmp;
  put(tmp / "file.txt", "x");
  EXPECT_EQ(removeTree(tmp / "file.txt").message(), "");
  EXPECT_FALSE(fileExists(tmp / "file.txt"));
}

// A file that another program holds open for a moment (reading it, sharing it fully) is still
// replaced: on Windows the rename waits for the hold to end instead of failing, so that a saved
// state is never lost to a reader. The hold here is a third of a second.
TEST(ReplaceFile, WhileAnotherProgramHoldsItOpen) {
  TempDir tmp;
  const std::string p = tmp / "state.json";
  ASSERT_FALSE(writeFile(p, "old"));
  std::atomic<bool> opened{false};
  bool held = false;
  std::thread reader([&] {
    auto f = File::open(p, File::Read);
    held = f.ok();
    opened = true;
    if (held) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  while (!opened) std::this_thread::yield();
  if (!held) {
    reader.join();
    FAIL() << "the file could not be opened for reading";
  }
  Error e = replaceFile(p, "new");
  reader.join();
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(p), "new");
  // Nothing left beside it.
  auto l = listDir(tmp.path());
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(l->size(), 1u);
}
