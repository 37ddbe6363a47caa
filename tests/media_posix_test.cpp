// Discs and removable media on Linux, in a fake root (setMediaBase) with a mounts file of the
// test's own: the folders under /media/$USER, /run/media/$USER and /media, then iso9660 and udf
// mount points; findGame's place for them (after Steam, only when nothing matched before); and
// the start-up search that hands its result to the UI thread.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/path.h"
#include "core/detect.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "platform/media.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

class Media : public ::testing::Test {
 protected:
  Media() : user_("USER", "ana"), home_("HOME", t / "home") {
    setMediaBase(t / "root");
    put(t / "home/.keep");
    m.Game.Name = "Quillon (CD)";
    m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  }
  ~Media() override { setMediaBase(""); }

  std::string dir(const std::string& rel) {
    std::string d = t / rel;
    EXPECT_FALSE(makeDirs(d));
    return d;
  }
  void mounts(const std::string& text) { put(t / "root/proc/self/mounts", text); }
  void game(const std::string& d) { put(join({d, "FILE0001.EXE"}), "MZ"); }

  std::vector<std::string> roots() {
    std::vector<std::string> out;
    for (const Medium& md : media()) {
      EXPECT_EQ(md.root, md.where);
      out.push_back(md.root);
    }
    return out;
  }

  TempDir t;
  ScopedEnv user_, home_;
  Manifest m;
};

TEST_F(Media, NothingThereIsNothing) {
  EXPECT_TRUE(media().empty());
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
}

// The user's own media folders first, then the shared one (less the user's folder in it), then
// the disc file systems of the mounts table; each folder once; files and other file systems
// are no media.
TEST_F(Media, SearchOrder) {
  std::string b = dir("root/media/ana/B"), a = dir("root/media/ana/A");
  put(t / "root/media/ana/notes.txt");
  std::string usb = dir("root/run/media/ana/USB STICK");
  std::string cdrom = dir("root/media/cdrom");
  dir("root/run/media/bo/OTHER");  // another user's
  std::string spaced = dir("mnt/my disc"), dvd = dir("mnt/dvd");
  mounts("/dev/sda1 / ext4 rw,relatime 0 0\n"
         "/dev/sr0 " + t / "mnt/my\\040disc" + " iso9660 ro,nosuid,nodev 0 0\n"
         "/dev/sdb1 " + usb + " vfat rw 0 0\n"
         "/dev/sr1 " + dvd + " udf ro 0 0\n"
         "/dev/sr2 " + a + " iso9660 ro 0 0\n");
  EXPECT_EQ(roots(), (std::vector<std::string>{a, b, usb, cdrom, spaced, dvd}));
}

// Without $USER the name comes from the user database; only the shared folders are searched
// under a name that is not there.
TEST_F(Media, UserFoldersFollowTheUser) {
  std::string mine = dir("root/media/ana/DISC");
  {
    ScopedEnv other("USER", "bo");
    EXPECT_EQ(roots(), (std::vector<std::string>{t / "root/media/ana"}));
  }
  EXPECT_EQ(roots(), (std::vector<std::string>{mine}));
}

TEST_F(Media, FindGameLooksAtEachMediumAndOneLevelIn) {
  std::string a = dir("root/media/ana/A"), usb = dir("root/run/media/ana/USB");
  std::string disc = dir("mnt/QUILLON CD");
  mounts("/dev/sr0 " + t / "mnt/QUILLON\\040CD" + " iso9660 ro 0 0\n");
  put(join({a, "deeper", "down", "FILE0001.EXE"}));  // two levels in: not looked at
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));

  game(disc);
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{disc, "Found on the disc in " + disc}));

  // A copy of the files in a folder of a stick is found before the disc that comes later; two
  // levels in it is not.
  game(join({usb, "Games", "Quillon"}));
  EXPECT_EQ(m.findGame().first, disc);
  game(join({usb, "Quillon"}));
  EXPECT_EQ(m.findGame(),
            (std::pair<std::string, std::string>{join({usb, "Quillon"}), "Found on the disc in " + usb}));
}

// A game in a Steam library wins over the same game on a disc: media come last.
TEST_F(Media, SteamComesFirst) {
  std::string disc = dir("root/media/ana/QUILLON");
  game(disc);
  m.Game.Steam = "Quillon";
  std::string steam = t / "home/.local/share/Steam";
  put(join({steam, "steamapps", "libraryfolders.vdf"}), "\"libraryfolders\"\n{\n}\n");
  EXPECT_EQ(m.findGame().second, "Found on the disc in " + disc);
  game(join({steam, "steamapps", "common", "Quillon"}));
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{join({steam, "steamapps", "common", "Quillon"}),
                                                               "Found in your Steam library"}));
}

// Start-up's search runs beside the window: its result arrives as a pending action, and a folder
// that the user chose or dropped meanwhile stands.
TEST_F(Media, StartUpSearchArrivesThroughLater) {
  std::string disc = dir("root/media/ana/QUILLON");
  game(disc);
  App& a = shared();
  a.manifest = m;
  a.state = State{};
  a.found = "";
  a.scan();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.state.Game, disc);
  EXPECT_EQ(a.found, "Found on the disc in " + disc);

  std::string chosen = dir("chosen");
  game(chosen);
  a.state.Game = "";
  a.found = "";
  a.scan();
  a.state.Game = chosen;  // dropped on the window before the search ended
  a.found = "Chosen by you";
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.state.Game, chosen);
  EXPECT_EQ(a.found, "Chosen by you");
}

}  // namespace
