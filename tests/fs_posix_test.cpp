// Permissions on POSIX systems: what the installer makes gets the mode it asks for less the
// process's umask, also where a mode is set after the file was made (a file written over, an
// unpacked file, the state file and desktop entries written beside and renamed); and links met
// when a tree is removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/path.h"
#include "core/fetch.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t m) : old_(::umask(m)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// The permission bits in octal, as people write them ("0644"); "missing" when p is not there.
std::string mode(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return "missing";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", unsigned(st.st_mode & 07777));
  return buf;
}

TEST(Modes, HonourTheUmask) {
  for (mode_t mask : {mode_t(022), mode_t(077), mode_t(027), mode_t(0)}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    ScopedUmask um(mask);
    auto want = [&](int m) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04o", unsigned(m & ~int(mask)));
      return std::string(buf);
    };
    TempDir t;

    // The saved state, made and then saved over.
    App a;
    a.stateFile = t / "cfg/vostrel/quillon-recomp.json";
    a.state.Root = "r";
    a.save();
    EXPECT_EQ(mode(a.stateFile), want(0644));
    EXPECT_EQ(mode(t / "cfg/vostrel"), want(0755));
    a.save();
    EXPECT_EQ(mode(a.stateFile), want(0644));

    // A file written beside and renamed over, with an executable mode (desktop entries).
    ASSERT_FALSE(replaceFile(t / "entry.desktop", "[Desktop Entry]\n", 0755));
    EXPECT_EQ(mode(t / "entry.desktop"), want(0755));

    // A mode set after creation.
    put(t / "set");
    ASSERT_FALSE(setMode(t / "set", 0755));
    EXPECT_EQ(mode(t / "set"), want(0755));

    // Unpacking, new files and files written over (whose modes are set after writing).
    std::string zip = t / "src.zip";
    put(zip, makeZip({zfile("top/run", "#!", 0755), zfile("top/data", "d", 0644)}));
    for (int pass = 0; pass < 2; pass++) {
      ASSERT_FALSE(unzip(zip, t / "out"));
      EXPECT_EQ(mode(t / "out/run"), want(0755)) << "pass " << pass;
      EXPECT_EQ(mode(t / "out/data"), want(0644)) << "pass " << pass;
    }
  }
}

// Links inside the tree are removed, never followed: what they point at stays whole, and so does
// a folder reached through a link given as the tree itself.
TEST(RemoveTree, LinksAreRemovedNotFollowed) {
  TempDir t;
  put(t / "outside/keep.txt", "keep");
  put(t / "tree/file", "x");
  ASSERT_EQ(::symlink((t / "outside").c_str(), (t / "tree/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink((t / "outside/keep.txt").c_str(), (t / "tree/filelink").c_str()), 0);
  ASSERT_EQ(::symlink((t / "nowhere").c_str(), (t / "tree/dangling").c_str()), 0);
  ASSERT_EQ(::symlink((t / "outside").c_str(), (t / "toplink").c_str()), 0);
  EXPECT_EQ(removeTree(t / "tree").message(), "");
  EXPECT_EQ(removeTree(t / "toplink").message(), "");
  struct stat st;
  EXPECT_NE(::lstat((t / "tree").c_str(), &st), 0);
  EXPECT_NE(::lstat((t / "toplink").c_str(), &st), 0);
  EXPECT_EQ(slurp(t / "outside/keep.txt"), "keep");
}

}  // namespace
