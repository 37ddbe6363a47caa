// The platform layer's parts of the build root's checks: the write probe, the bytes of a tree,
// the volume and its free space as the system tells them, and the mount table's reading.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/os.h"
#include "base/path.h"
#include "core/lower.h"
#include "platform/fs.h"
#include "support/tmp.h"

namespace {

std::vector<std::string> names(const std::string& d) {
  std::vector<std::string> out;
  auto l = listDir(d);
  if (l.ok())
    for (const DirEntry& e : *l) out.push_back(e.name);
  return out;
}

}  // namespace

// The probe makes the folder with its parents and leaves nothing in it; a failure is told in the
// system's words alone, without an operation or a path.
TEST(Volume, ProbeWritable) {
  TempDir t;
  std::string deep = t / "a/b/c";
  Error e = probeWritable(deep);
  EXPECT_FALSE(e) << e.message();
  EXPECT_TRUE(isDir(deep));
  EXPECT_TRUE(names(deep).empty()) << "the probe was left behind";
  put(join({deep, "keep.txt"}), "x");
  e = probeWritable(deep);
  EXPECT_FALSE(e) << e.message();
  EXPECT_EQ(names(deep), std::vector<std::string>{"keep.txt"});

  put(t / "file");
  for (std::string bad : {t / "file", join({t / "file", "sub"})}) {
    Error f = probeWritable(bad);
    ASSERT_TRUE(f) << bad;
    EXPECT_FALSE(f.message().empty());
    EXPECT_EQ(f.message().find(t.path()), std::string::npos) << f.message();
    EXPECT_EQ(f.message().find("mkdir"), std::string::npos) << f.message();
    if (!onWindows) {
      EXPECT_EQ(f.message(), bad == t / "file" ? "File exists" : "Not a directory");
    }
  }
}

// The files' sizes below a folder, nested folders included; links are not followed; a missing
// folder holds nothing.
TEST(Volume, TreeBytes) {
  TempDir t;
  EXPECT_EQ(treeBytes(t / "missing"), 0u);
  put(t / "tree/a.txt", std::string(10, 'a'));
  put(t / "tree/sub/b.txt", std::string(200, 'b'));
  put(t / "tree/sub/deeper/c.txt", std::string(3000, 'c'));
  put(t / "tree/empty.txt");
  put(t / "tree/sub/big.bin");
  std::filesystem::resize_file(std::filesystem::u8path(t / "tree/sub/big.bin"), 5000000000);  // sparse
  EXPECT_EQ(treeBytes(t / "tree"), 3210u + 5000000000u);
  put(t / "outside/big.txt", std::string(100000, 'o'));
  std::error_code ec;
  std::filesystem::create_directory_symlink(std::filesystem::u8path(t / "outside"),
                                            std::filesystem::u8path(t / "tree/link"), ec);
  if (!ec) {
    EXPECT_EQ(treeBytes(t / "tree"), 3210u + 5000000000u) << "a link to a folder was followed";
  }
}

// The real volume of a folder: a mount point or drive root that holds it, with some room free.
TEST(Volume, SystemVolume) {
  TempDir t;
  auto v = systemVolume(t.path());
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_GT(v->free, 0u);
  if (onWindows) {
    ASSERT_GE(v->path.size(), 3u) << v->path;
    EXPECT_EQ(v->path.back(), '\\') << v->path;
    EXPECT_EQ(v->path.find("\\\\?\\"), std::string::npos) << v->path;
    EXPECT_EQ(lower(t.path()).rfind(lower(v->path), 0), 0u) << v->path << " / " << t.path();
  } else {
    ASSERT_FALSE(v->path.empty());
    EXPECT_EQ(v->path[0], '/');
    EXPECT_TRUE(v->path == "/" || t.path() == v->path || t.path().rfind(v->path + "/", 0) == 0)
        << v->path << " / " << t.path();
  }
  // Without a fake, volumeOf is the system's answer.
  auto w = volumeOf(t.path());
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->path, v->path);
}

// The mount table: the longest mount point that holds the path, by whole elements; escaped
// spaces; lines that are not mounts are passed over.
TEST(Volume, MountPointIn) {
  const std::string table =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 28 8:17 / /media/player/QUILLON\\040CD ro,relatime - iso9660 /dev/sr0 ro\n"
      "41 28 8:1 / /home rw - ext4 /dev/sda1 rw\n"
      "42 41 8:2 / /home/player/games rw - ext4 /dev/sda2 rw\n"
      "43 41 8:3 / /home/player/games rw - ext4 /dev/sda3 rw\n"
      "garbage\n"
      "\n"
      "44 28 0:50 / relative rw - tmpfs tmpfs rw";
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/home/player/recomp", "/home"},
      {"/home", "/home"},
      {"/homework/x", "/"},
      {"/home/player/games/quillon", "/home/player/games"},
      {"/media/player/QUILLON CD/build", "/media/player/QUILLON CD"},
      {"/media/player/QUILLON", "/"},
      {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(mountPointIn(table, c.path), c.want) << c.path;
  EXPECT_EQ(mountPointIn("", "/x"), "");
  EXPECT_EQ(mountPointIn("41 28 8:1 / /home rw - ext4 /dev/sda1 rw", "/srv"), "");
}
