// Steam on Linux: the usual Steam folders in a temporary home, their library lists, and
// findGame's search order through them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/path.h"
#include "core/detect.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

class SteamHome : public ::testing::Test {
 protected:
  SteamHome() : home_("HOME", t.path()) {}

  // A Steam root at home/rel whose library list names the given folders.
  std::string root(const std::string& rel, const std::vector<std::string>& libs) {
    std::string r = t / rel;
    std::string vdf = "\"libraryfolders\"\n{\n";
    for (size_t i = 0; i < libs.size(); i++)
      vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libs[i] + "\"\n\t}\n";
    vdf += "}\n";
    put(join({r, "steamapps", "libraryfolders.vdf"}), vdf);
    return r;
  }
  void game(const std::string& lib, const std::string& name) {
    put(join({lib, "steamapps", "common", name, "FILE0001.EXE"}));
  }

  TempDir t;
  ScopedEnv home_;
};

TEST_F(SteamHome, LibrariesInSearchOrderWithRepeats) {
  std::string lib1 = t / "lib1", lib2 = t / "lib2";
  std::string native = root(".local/share/Steam", {t / ".local/share/Steam", lib1});
  ASSERT_FALSE(makeDirs(t / ".steam"));
  ASSERT_EQ(::symlink(native.c_str(), (t / ".steam/steam").c_str()), 0);
  std::string flatpak = root(".var/app/com.valvesoftware.Steam/.local/share/Steam", {lib2});
  std::string snap = t / "snap/steam/common/.local/share/Steam";
  ASSERT_FALSE(makeDirs(snap));  // a root without a library list still counts

  EXPECT_EQ(steamLibraries(), (std::vector<std::string>{
                                  t / ".steam/steam", native, lib1,  // through the link
                                  native, native, lib1,              // the folder itself
                                  flatpak, lib2,                     //
                                  snap}));
}

TEST_F(SteamHome, FindGameTakesTheFirstLibraryThatHoldsIt) {
  std::string lib1 = t / "lib1", lib2 = t / "lib 2";
  root(".local/share/Steam", {lib1, lib2});
  Manifest m;
  m.Game.Files = {"FILE0001.EXE"};
  m.Game.Steam = "Quillon";

  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));

  game(lib2, "Quillon");
  EXPECT_EQ(m.findGame(),
            (std::pair<std::string, std::string>{join({lib2, "steamapps", "common", "Quillon"}),
                                                 "Found in your Steam library"}));
  game(lib1, "Quillon");
  EXPECT_EQ(m.findGame().first, join({lib1, "steamapps", "common", "Quillon"}));

  // Without a Steam name the game is still found among every installed app, in the same order;
  // registry values read as empty here.
  m.Game.Steam = "";
  m.Game.Registry = {"HKCU\\Software\\Quillon\\Path"};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{join({lib1, "steamapps", "common", "Quillon"}),
                                                               "Found in your Steam library"}));
}

// A library whose folder name is not UTF-8 (made under another encoding): the game there is
// passed over with a line in the program log saying why, since the saved state (JSON text) could
// only hold it with its bytes replaced, naming another folder at the next start. A library after
// it that holds the game is taken.
TEST_F(SteamHome, FindGamePassesOverAFolderWhosePathIsNotUtf8) {
  ScopedEnv config("XDG_CONFIG_HOME", t / "config");
  std::string bad = t / "r\xe9p", good = t / "lib";
  root(".local/share/Steam", {bad, good});
  Manifest m;
  m.Game.Files = {"FILE0001.EXE"};
  m.Game.Steam = "Quillon";
  game(bad, "Quillon");
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
  std::string log = slurp(t / "config/vostrel/launcher.log");
  EXPECT_NE(log.find(" passed over the game folder " + t / "r\\xe9p/steamapps/common/Quillon" +
                     ": its path is not valid UTF-8 text, which the saved state cannot hold\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\xe9'), std::string::npos) << "the raw byte in the log";

  game(good, "Quillon");
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{join({good, "steamapps", "common", "Quillon"}),
                                                               "Found in your Steam library"}));
}

}  // namespace
