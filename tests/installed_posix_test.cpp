// The search of the launchers' records on Linux, in a home laid out by each launcher as it lays
// it out: Steam (every app of every root's libraries), Wine prefixes with the registry files Wine 8
// wrote and its dosdevices links, Heroic (native and Flatpak), legendary, Lutris (data, config and
// Flatpak folders) and Bottles, with the words each finding shows; then the order of the sources,
// and the bounds that keep a broken, huge or hostile home from holding the search up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "base/path.h"
#include "core/detect.h"
#include "core/installed.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

using Found = std::pair<std::string, std::string>;

Manifest quillon() {
  Manifest m;
  m.Game.Name = "Quillon (CD)";
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  return m;
}

// A home folder of its own (HOME, with the XDG folders at their defaults), and the launchers'
// files laid out in it.
class LauncherHome {
 public:
  LauncherHome()
      : home_("HOME", t.path()), config_("XDG_CONFIG_HOME", std::nullopt), data_("XDG_DATA_HOME", std::nullopt) {}

  std::string operator/(const std::string& rel) const { return t / rel; }

  // A fixture file (tests/fixtures/...) at rel in this home, its /home/deck made this home.
  void lay(const std::string& fixture, const std::string& rel) {
    std::string text = slurp(join({FIXTURES_DIR, fixture}));
    for (size_t at = 0; (at = text.find("/home/deck", at)) != std::string::npos; at += t.path().size())
      text.replace(at, 10, t.path());
    put(t / rel, text);
  }
  // A Wine prefix at rel as Wine makes one: drive_c and the dosdevices links c: (to ../drive_c)
  // and z: (to z, by default the root); with registry, Wine's own system.reg and user.reg of the
  // fixtures.
  std::string prefix(const std::string& rel, bool registry = false, const std::string& z = "/") {
    std::string p = t / rel;
    EXPECT_FALSE(makeDirs(join({p, "drive_c", "windows"})));
    EXPECT_FALSE(makeDirs(join({p, "dosdevices"})));
    EXPECT_EQ(::symlink("../drive_c", join({p, "dosdevices", "c:"}).c_str()), 0);
    EXPECT_EQ(::symlink(z.c_str(), join({p, "dosdevices", "z:"}).c_str()), 0);
    if (registry) {
      lay("wine/system.reg", rel + "/system.reg");
      lay("wine/user.reg", rel + "/user.reg");
    }
    return p;
  }
  // A Steam root at rel whose library list names lib (a path in this home).
  void steam(const std::string& rel, const std::string& lib) {
    put(t / (rel + "/steamapps/libraryfolders.vdf"),
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + (t / lib) + "\"\n\t}\n}\n");
  }
  // The game's proof file in the folder rel; the folder.
  std::string game(const std::string& rel) {
    put(t / (rel + "/FILE0001.EXE"));
    return t / rel;
  }

  TempDir t;

 private:
  ScopedEnv home_, config_, data_;
};

// Each source on its own, laid out as its launcher writes it, finds the game with its words.
TEST(LinuxLaunchers, EachSourceFindsTheGame) {
  const struct {
    const char* name;
    std::function<std::string(LauncherHome&)> lay;  // lays the source out; the game's folder
    std::function<std::string(LauncherHome&)> how;
  } cases[] = {
      {"every app of a Flatpak Steam's library",
       [](LauncherHome& h) {
         h.steam(".var/app/com.valvesoftware.Steam/.local/share/Steam", "SteamLibrary");
         put(h / "SteamLibrary/steamapps/common/Alpha/alpha.exe");
         return h.game("SteamLibrary/steamapps/common/Quillon Gold");
       },
       [](LauncherHome&) { return "Found in your Steam library"; }},
      {"GOG's 32-bit key in ~/.wine's system.reg",
       [](LauncherHome& h) {
         h.prefix(".wine", true);
         return h.game(".wine/drive_c/GOG Games/Quillon");
       },
       [](LauncherHome&) { return "Found among your installed programs"; }},
      {"GOG's 64-bit key, its path escaped by Wine",
       [](LauncherHome& h) {
         h.prefix(".wine", true);
         return h.game(".wine/drive_c/GOG Games/\xC3\x89lan d'\xC3\xA9t\xC3\xA9");
       },
       [](LauncherHome&) { return "Found among your installed programs"; }},
      {"an Uninstall key's InstallLocation with its trailing backslash",
       [](LauncherHome& h) {
         h.prefix(".wine", true);
         return h.game(".wine/drive_c/Program Files (x86)/Quillon");
       },
       [](LauncherHome&) { return "Found among your installed programs"; }},
      {"an Uninstall key in Unicode beyond the first plane",
       [](LauncherHome& h) {
         h.prefix(".wine", true);
         return h.game(".wine/drive_c/Spiele/Quillon \xE2\x80\x93 \xC3\x89" "dition \xE7\x94\xB0\xE4\xB8\xAD \xF0\x9F\x98\x80");
       },
       [](LauncherHome&) { return "Found among your installed programs"; }},
      {"user.reg's Uninstall key on the drive z: maps to",
       [](LauncherHome& h) {
         h.prefix(".wine", true, h.t.path());
         return h.game("Games/Quillon User");
       },
       [](LauncherHome&) { return "Found among your installed programs"; }},
      {"Heroic's GOG store",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/gog_store/installed.json", ".config/heroic/gog_store/installed.json");
         return h.game("Games/Heroic/Quillon \xE2\x80\x93 \xC3\x89" "dition");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"Flatpak Heroic's GOG store",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/gog_store/installed.json",
               ".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json");
         return h.game("Games/Heroic/Tarnwick");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"Heroic's legendary",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/legendaryConfig/legendary/installed.json",
               ".config/heroic/legendaryConfig/legendary/installed.json");
         return h.game("Games/Heroic/Quillon Epic");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"legendary's own list",
       [](LauncherHome& h) {
         h.lay("launchers/legendary/installed.json", ".config/legendary/installed.json");
         return h.game("Games/legendary/Quillon");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"a game added to Heroic by hand",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/sideload_apps/library.json", ".config/heroic/sideload_apps/library.json");
         return h.game("Games/Quillon CD");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"a game added to Heroic by hand before it kept the folder",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/sideload_apps/library.json", ".config/heroic/sideload_apps/library.json");
         return h.game("Games/Old Quillon");
       },
       [](LauncherHome&) { return "Found in your Heroic library"; }},
      {"Lutris's game file, its exe wrapped by PyYAML",
       [](LauncherHome& h) {
         h.lay("launchers/lutris/quillon-demo-1700000003.yml", ".local/share/lutris/games/quillon-demo-1700000003.yml");
         return h.game("Games/quillon-demo/drive_c/Program Files (x86)/Brenvik Interactive/Quillon Demo Version 1.2 Final");
       },
       [](LauncherHome&) { return "Found in your Lutris library"; }},
      {"an older Lutris's game file, its exe quoted and escaped",
       [](LauncherHome& h) {
         h.lay("launchers/lutris/quillon-gold-1700000000.yml", ".config/lutris/games/quillon-gold-1700000000.yml");
         return h.game("Games/quillon-gold-edition/drive_c/Program Files (x86)/Quillon \xE2\x80\x93 \xC3\x89" "dition Dor\xC3\xA9" "e de Luxe");
       },
       [](LauncherHome&) { return "Found in your Lutris library"; }},
      {"Flatpak Lutris's game file",
       [](LauncherHome& h) {
         h.lay("launchers/lutris/quillon-demo-1700000003.yml",
               ".var/app/net.lutris.Lutris/data/lutris/games/quillon-demo-1700000003.yml");
         return h.game("Games/quillon-demo/drive_c/Program Files (x86)/Brenvik Interactive/Quillon Demo Version 1.2 Final");
       },
       [](LauncherHome&) { return "Found in your Lutris library"; }},
      {"~/.wine's Program Files",
       [](LauncherHome& h) {
         h.prefix(".wine");
         return h.game(".wine/drive_c/Program Files/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / ".wine"); }},
      {"two levels under ~/.wine's GOG Games",
       [](LauncherHome& h) {
         h.prefix(".wine");
         put(h / ".wine/drive_c/GOG Games/Brenvik/readme.txt");
         return h.game(".wine/drive_c/GOG Games/Brenvik/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / ".wine"); }},
      {"a bottle of Bottles",
       [](LauncherHome& h) {
         h.prefix(".local/share/bottles/bottles/Games");
         return h.game(".local/share/bottles/bottles/Games/drive_c/Program Files (x86)/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / ".local/share/bottles/bottles/Games"); }},
      {"a bottle of Flatpak Bottles",
       [](LauncherHome& h) {
         h.prefix(".var/app/com.usebottles.bottles/data/bottles/bottles/Quillon");
         return h.game(".var/app/com.usebottles.bottles/data/bottles/bottles/Quillon/drive_c/GOG Games/Quillon");
       },
       [](LauncherHome& h) {
         return "Found in the Wine prefix " + (h / ".var/app/com.usebottles.bottles/data/bottles/bottles/Quillon");
       }},
      {"a Proton prefix in a Steam library's compatdata",
       [](LauncherHome& h) {
         h.steam(".local/share/Steam", "SteamLibrary");
         h.prefix("SteamLibrary/steamapps/compatdata/2290240/pfx");
         return h.game("SteamLibrary/steamapps/compatdata/2290240/pfx/drive_c/Program Files (x86)/Quillon");
       },
       [](LauncherHome& h) {
         return "Found in the Wine prefix " + (h / "SteamLibrary/steamapps/compatdata/2290240/pfx");
       }},
      {"the prefix a Heroic game's settings name",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/GamesConfig/1207658930.json", ".config/heroic/GamesConfig/1207658930.json");
         h.prefix("Games/Heroic/Prefixes/default/Quillon");
         return h.game("Games/Heroic/Prefixes/default/Quillon/drive_c/GOG Games/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / "Games/Heroic/Prefixes/default/Quillon"); }},
      {"a Heroic game's Proton prefix, named from the home",
       [](LauncherHome& h) {
         h.lay("launchers/heroic/GamesConfig/Fortnite.json", ".config/heroic/GamesConfig/Fortnite.json");
         h.prefix("Games/Heroic/Prefixes/Fortnite/pfx");
         return h.game("Games/Heroic/Prefixes/Fortnite/pfx/drive_c/Program Files/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / "Games/Heroic/Prefixes/Fortnite/pfx"); }},
      {"a prefix in the folder Heroic's settings name for them",
       [](LauncherHome& h) {
         put(h / ".var/app/com.heroicgameslauncher.hgl/config/heroic/config.json",
             "{\n  \"defaultSettings\": {\n    \"defaultWinePrefixDir\": \"" + (h / "Prefixes elsewhere") +
                 "\"\n  },\n  \"version\": \"v0\"\n}");
         h.prefix("Prefixes elsewhere/Quillon");
         return h.game("Prefixes elsewhere/Quillon/drive_c/Program Files (x86)/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / "Prefixes elsewhere/Quillon"); }},
      {"a prefix in Heroic's folder of prefixes without its settings",
       [](LauncherHome& h) {
         h.prefix("Games/Heroic/Prefixes/Quillon");
         return h.game("Games/Heroic/Prefixes/Quillon/drive_c/Program Files/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / "Games/Heroic/Prefixes/Quillon"); }},
      {"the prefix of a Lutris game, named from the home",
       [](LauncherHome& h) {
         h.lay("launchers/lutris/brenvik-1700000002.yml", ".local/share/lutris/games/brenvik-1700000002.yml");
         h.prefix("Games/brenvik");
         return h.game("Games/brenvik/drive_c/Program Files/Quillon");
       },
       [](LauncherHome& h) { return "Found in the Wine prefix " + (h / "Games/brenvik"); }},
  };
  for (const auto& c : cases) {
    LauncherHome h;
    std::string want = c.lay(h);
    Manifest m = quillon();
    EXPECT_EQ(m.findGame(), (Found{want, c.how(h)})) << c.name;
  }
}

// With the game in every source, the first source in order finds it; with it gone from there,
// the next one.
TEST(LinuxLaunchers, SourcesInOrder) {
  LauncherHome h;
  h.steam(".local/share/Steam", "SteamLibrary");
  h.prefix(".wine", true);
  h.lay("launchers/heroic/gog_store/installed.json", ".config/heroic/gog_store/installed.json");
  h.lay("launchers/lutris/quillon-demo-1700000003.yml", ".local/share/lutris/games/quillon-demo-1700000003.yml");
  h.prefix("Games/quillon-demo");
  const std::pair<std::string, std::string> order[] = {
      {h.game("SteamLibrary/steamapps/common/Quillon"), "Found in your Steam library"},
      {h.game(".wine/drive_c/GOG Games/Quillon"), "Found among your installed programs"},
      {h.game("Games/Heroic/Tarnwick"), "Found in your Heroic library"},
      {h.game("Games/quillon-demo/drive_c/Program Files (x86)/Brenvik Interactive/Quillon Demo Version 1.2 Final"),
       "Found in your Lutris library"},
      {h.game(".wine/drive_c/Program Files/Quillon"), "Found in the Wine prefix " + (h / ".wine")},
  };
  Manifest m = quillon();
  for (const auto& [dir, how] : order) {
    EXPECT_EQ(m.findGame(), (Found{dir, how}));
    removeAll(join({dir, "FILE0001.EXE"}));
  }
  EXPECT_EQ(m.findGame(), (Found{"", ""}));
}

// Records are read once per search, and none at all without files to look for (every folder
// would pass for the game).
TEST(LinuxLaunchers, EachRecordReadOnceAndNoneWithoutFiles) {
  LauncherHome h;
  h.prefix(".wine", true);
  h.lay("launchers/heroic/gog_store/installed.json", ".config/heroic/gog_store/installed.json");
  h.lay("launchers/lutris/brenvik-1700000002.yml", ".local/share/lutris/games/brenvik-1700000002.yml");
  h.lay("launchers/lutris/quillon-demo-1700000003.yml", ".config/lutris/games/quillon-demo-1700000003.yml");
  h.prefix("Games/brenvik");
  std::mutex mu;
  std::multiset<std::string> opened;
  watchFileStatus([&](const std::string& p) {
    std::lock_guard<std::mutex> lock(mu);
    opened.insert(p);
  });
  Manifest m = quillon();
  InstalledStats stats;
  EXPECT_EQ(findInstalled(m, &stats), (Found{"", ""}));
  m.Game.Files = {};
  EXPECT_EQ(m.findGame(), (Found{"", ""}));
  watchFileStatus(nullptr);
  for (const char* rel : {".wine/system.reg", ".wine/user.reg", ".config/heroic/gog_store/installed.json",
                          ".local/share/lutris/games/brenvik-1700000002.yml",
                          ".config/lutris/games/quillon-demo-1700000003.yml"})
    EXPECT_EQ(opened.count(h / rel), 1u) << rel;
  EXPECT_EQ(stats.files, 5u);
  EXPECT_GT(stats.folders, 0u);
}

// A record naming a relative folder would be taken from the installer's own current folder: it
// is passed over, even where that folder holds the game.
TEST(LinuxLaunchers, RelativePathsInRecordsArePassedOver) {
  LauncherHome h;
  put(h / ".config/heroic/sideload_apps/library.json",
      "{\"games\": [{\"folder_name\": \"Quillon\"}, {\"install\": {\"executable\": \"Quillon/FILE0001.EXE\"}}]}");
  put(h / ".config/heroic/gog_store/installed.json", "{\"installed\": [{\"install_path\": \"./Quillon\"}]}");
  h.lay("launchers/lutris/tarnwick-1700000001.yml", ".local/share/lutris/games/tarnwick-1700000001.yml");
  put(h / ".local/share/lutris/games/rel.yml", "game:\n  exe: Quillon/FILE0001.EXE\n  prefix: Games\n");
  h.game("cwd/Quillon");
  put(h / "cwd/tarnwick.sh");
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(::chdir((h / "cwd").c_str()), 0);
  Manifest m = quillon();
  Found got = m.findGame();
  ASSERT_EQ(::chdir(was), 0);
  EXPECT_EQ(got, (Found{"", ""}));
}

// A home full of folders stops the search at its bound; links that loop, a FIFO in a record's
// place and a record past its size cap do no harm.
TEST(LinuxLaunchers, BoundedOverHugeAndHostileHomes) {
  {
    LauncherHome h;
    h.prefix(".wine");
    for (int i = 0; i < 5000; i++) ASSERT_FALSE(makeDirs(h / (".wine/drive_c/Program Files/App " + std::to_string(i))));
    h.prefix(".local/share/bottles/bottles/Later");
    h.game(".local/share/bottles/bottles/Later/drive_c/Program Files/Quillon");
    InstalledStats stats;
    EXPECT_EQ(findInstalled(quillon(), &stats), (Found{"", ""}));
    EXPECT_EQ(stats.folders, maxFoldersTested);
  }
  {
    LauncherHome h;
    h.prefix(".wine");
    ASSERT_FALSE(makeDirs(h / ".wine/drive_c/Program Files"));
    ASSERT_EQ(::symlink("..", (h / ".wine/drive_c/Program Files/Up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (h / ".wine/drive_c/Program Files/Self").c_str()), 0);
    ASSERT_EQ(::symlink("Loop", (h / ".wine/drive_c/Program Files/Loop").c_str()), 0);
    ASSERT_EQ(::mkfifo((h / ".wine/system.reg").c_str(), 0600), 0);
    ASSERT_FALSE(makeDirs(h / ".config/heroic/gog_store"));
    ASSERT_EQ(::mkfifo((h / ".config/heroic/gog_store/installed.json").c_str(), 0600), 0);
    std::string want = h.game(".wine/drive_c/Program Files/Zed/Quillon");
    EXPECT_EQ(findInstalled(quillon()), (Found{want, "Found in the Wine prefix " + (h / ".wine")}));
  }
  {
    // Heroic's store padded past the cap of a record file: read up to the cap, it no longer
    // parses and names nothing; just under the cap it is read whole.
    LauncherHome h;
    auto store = [&](size_t pad) {
      return "{\"pad\": \"" + std::string(pad, 'x') + "\", \"installed\": [{\"install_path\": \"" +
             (h / "Games/Quillon") + "\"}]}";
    };
    h.game("Games/Quillon");
    put(h / ".config/heroic/gog_store/installed.json", store(maxRecordBytes));
    InstalledStats stats;
    EXPECT_EQ(findInstalled(quillon(), &stats), (Found{"", ""}));
    EXPECT_EQ(stats.bytes, maxRecordBytes);
    put(h / ".config/heroic/gog_store/installed.json", store(maxRecordBytes - store(0).size()));
    EXPECT_EQ(findInstalled(quillon()), (Found{h / "Games/Quillon", "Found in your Heroic library"}));
  }
}

// A folder whose name is not UTF-8 is passed over, with a line in the program log, as the other
// sources do; the next one that holds the game is taken.
TEST(LinuxLaunchers, FoldersNotInUtf8ArePassedOver) {
  LauncherHome h;
  ScopedEnv config("XDG_CONFIG_HOME", h / "config");
  h.prefix(".wine");
  h.game(".wine/drive_c/Program Files/A\xe9");
  std::string good = h.game(".wine/drive_c/Program Files/B");
  EXPECT_EQ(findInstalled(quillon()), (Found{good, "Found in the Wine prefix " + (h / ".wine")}));
  std::string log = slurp(h / "config/vostrel/launcher.log");
  EXPECT_NE(log.find("passed over the game folder " + (h / ".wine/drive_c/Program Files/A\\xe9")), std::string::npos)
      << log;
}

}  // namespace
