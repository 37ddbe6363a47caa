// The build root's checks: the lexical containment test by both systems' rules, and the three
// refusals in their order with the volume's free space faked at the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "app/rootcheck.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/tmp.h"

// Inside or the folder itself: by whole elements (a sibling that begins alike is not inside),
// without regard to case on Windows only, and never inside a volume's root.
TEST(RootCheck, InsideFor) {
  struct Case {
    bool win;
    const char* folder;
    const char* p;
    bool inside;
  } cases[] = {
      {false, "/games/Quillon", "/games/Quillon/build", true},
      {false, "/games/Quillon", "/games/Quillon/a/b", true},
      {false, "/games/Quillon", "/games/Quillon", true},
      {false, "/games/Quillon", "/games/Quillon2", false},
      {false, "/games/Quillon", "/games/Quillon2/build", false},
      {false, "/games/Quillon", "/games", false},
      {false, "/games/Quillon", "/games/quillon/build", false},
      {false, "/", "/home/player/recomp", false},
      {false, "/", "/", false},
      {true, "D:\\Games\\Quillon", "D:\\Games\\Quillon\\build", true},
      {true, "D:\\Games\\Quillon", "d:\\GAMES\\quillon\\build", true},
      {true, "D:\\Games\\\xc3\x89t\xc3\xa9", "D:\\Games\\\xc3\xa9T\xc3\x89\\build", true},  // Été, éTÉ
      {true, "D:\\Games\\Quillon", "D:\\Games\\Quillon", true},
      {true, "D:\\Games\\Quillon", "D:\\Games\\Quillon CD", false},
      {true, "D:\\Games\\Quillon", "E:\\Games\\Quillon\\build", false},
      {true, "D:\\", "D:\\recomp", false},
      {true, "D:\\", "D:\\", false},
      {true, "\\\\host\\share", "\\\\host\\share\\recomp", false},
      {true, "\\\\host\\share\\", "\\\\host\\share\\recomp", false},
      {true, "\\\\host\\share\\Quillon", "\\\\HOST\\share\\quillon\\build", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(insideFor(c.win, c.folder, c.p), c.inside) << (c.win ? "windows: " : "posix: ") << c.folder << " / " << c.p;
}

// This system's form: relative paths, ".." and separators cleaned before comparing; a bare
// drive stands for its root on Windows.
TEST(RootCheck, InsideFolderCleansAndMakesAbsolute) {
  TempDir t;
  std::string game = t / "Quillon CD";
  EXPECT_TRUE(insideFolder(game, game + pathSep + "x" + pathSep + ".." + pathSep + "build" + pathSep));
  EXPECT_TRUE(insideFolder(game + pathSep, game));
  EXPECT_FALSE(insideFolder(game, t / "Quillon CD2"));
  EXPECT_FALSE(insideFolder(game, game + pathSep + ".."));
  if (onWindows) {
    EXPECT_FALSE(insideFolder("C:", "C:\\recomp"));
    EXPECT_FALSE(insideFolder("C:\\", "C:\\recomp"));
  } else {
    EXPECT_FALSE(insideFolder("/", "/home/recomp"));
  }
}

namespace {

// The volume answers through the fake while it lives; every path asked for is kept.
struct FakeVolume {
  explicit FakeVolume(Result<Volume> answer) : answer_(std::move(answer)) {
    fakeVolumes([this](const std::string& p) -> Result<Volume> {
      std::lock_guard<std::mutex> lock(mu);
      asked.push_back(p);
      return answer_;
    });
  }
  ~FakeVolume() { fakeVolumes(nullptr); }
  std::mutex mu;
  std::vector<std::string> asked;

 private:
  Result<Volume> answer_;
};

const char* spaceReason =
    "The build needs about 1 GB free on %s; %s are free. Free some space or choose another folder with "
    "\"Change\xe2\x80\xa6\".";

}  // namespace

// The refusals in their order, the first that applies giving the reason: a root in the game
// folder before anything is made there (then not even the volume is asked); a root that cannot
// be written before its volume is asked; too little room last, counting the build folder's bytes.
TEST(RootCheck, RefusalsInTheirOrder) {
  TempDir t;
  std::string game = t / "Quillon CD", root = t / "root", dir = join({root, "quillon-recomp"});
  put(join({game, "FILE0001.EXE"}), "MZ");
  const std::string vol = onWindows ? "Q:\\" : "/mnt/q";

  {
    FakeVolume fake(Volume{vol, 0});
    std::string inside = join({game, "build"});
    EXPECT_EQ(rootRefusal(inside, join({inside, "quillon-recomp"}), game),
              "The build folder is inside the game folder, which is never changed. Choose another one with "
              "\"Change\xe2\x80\xa6\".");
    EXPECT_FALSE(isDir(inside)) << "the root was made in the game folder";
    EXPECT_TRUE(fake.asked.empty());

    put(t / "in the way");
    std::string r = rootRefusal(t / "in the way", join({t / "in the way", "quillon-recomp"}), game);
    EXPECT_EQ(r.rfind("The build folder " + (t / "in the way") + " cannot be written: ", 0), 0u) << r;
    EXPECT_TRUE(fake.asked.empty()) << "the volume was asked before the root was proved writable";

    EXPECT_EQ(rootRefusal(root, dir, game), strf(spaceReason, vol.c_str(), "0.0 MB"));
    EXPECT_TRUE(isDir(root)) << "the root was not made";
    ASSERT_EQ(fake.asked.size(), 1u);
    EXPECT_EQ(fake.asked[0], root);
  }
  // The build folder's bytes count with the free space; files elsewhere in the root do not.
  put(join({dir, "a.bin"}));
  std::filesystem::resize_file(std::filesystem::u8path(join({dir, "a.bin"})), 300000000);
  put(join({root, "tarnwick", "b.bin"}));
  std::filesystem::resize_file(std::filesystem::u8path(join({root, "tarnwick", "b.bin"})), 600000000);
  {
    FakeVolume fake(Volume{vol, 700000000});
    EXPECT_EQ(rootRefusal(root, dir, game), "");
  }
  {
    FakeVolume fake(Volume{vol, 699999999});
    EXPECT_EQ(rootRefusal(root, dir, game), strf(spaceReason, vol.c_str(), "699.9 MB"));
  }
  // Plenty of room, or a volume that cannot be asked: no refusal.
  {
    FakeVolume fake(Volume{vol, 5000000000});
    EXPECT_EQ(rootRefusal(root, dir, game), "");
  }
  {
    FakeVolume fake(Error("statvfs: no such volume"));
    EXPECT_EQ(rootRefusal(root, dir, game), "");
  }
}
