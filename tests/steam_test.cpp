// "Add to Steam" against a Steam installation of the test's own (support/steamhome.h: found
// through HOME on Linux, through the real registry's SteamPath on Windows): two accounts, a
// shortcuts.vdf laid out by the test's own encoder and read back by its own decoder
// (support/vdfref.h), damaged files, Steam running as a real process of that name, a second
// press, the account that loginusers.vdf names, and the done screen's button.
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/steam.h"
#include "base/path.h"
#include "core/shortcuts.h"
#include "core/steam.h"
#include "gfx/font.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/wine.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/run.h"
#include "support/screen.h"
#include "support/steamhome.h"
#include "support/tmp.h"
#include "support/vdfref.h"

namespace {

const std::string first = "111111", second = "222222";

// SteamID64 of an account, as loginusers.vdf names it.
std::string steamId(const std::string& account) { return std::to_string(76561197960265728ULL + std::stoull(account)); }

// The id by Steam's rule, computed here on its own: CRC-32 of the quoted program and the name,
// top bit set.
uint32_t idOf(const std::string& exe, const std::string& name) {
  std::string s = "\"" + exe + "\"" + name;
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()))) | 0x80000000u;
}

// The width and height a PNG's header gives; 0 × 0 for anything else.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 | uint32_t(uint8_t(png[at + 2])) << 8 |
           uint32_t(uint8_t(png[at + 3]));
  };
  return {be(16), be(20)};
}

std::string readOr(const std::string& p, const std::string& missing = "<missing>") {
  auto t = readFile(p);
  return t.ok() ? *t : missing;
}

// A shortcut as Steam itself writes one, with fields this installer never writes (a float, a
// 64-bit number, a name it does not know) and a tag.
std::string notepadEntry(const std::string& key) {
  return vdf::map(key, {vdf::i32("appid", int32_t(0x9a1b2c3d)), vdf::str("AppName", "Notepad"),
                        vdf::str("Exe", "\"C:\\Windows\\notepad.exe\""), vdf::str("StartDir", "\"C:\\Windows\\\""),
                        vdf::str("icon", ""), vdf::str("ShortcutPath", ""), vdf::str("LaunchOptions", "-x"),
                        vdf::i32("IsHidden", 0), vdf::i32("AllowDesktopConfig", 1), vdf::i32("AllowOverlay", 1),
                        vdf::i32("OpenVR", 0), vdf::i32("Devkit", 0), vdf::str("DevkitGameID", ""),
                        vdf::i32("DevkitOverrideAppID", 0), vdf::i32("LastPlayTime", 1700000000),
                        vdf::str("FlatpakAppID", ""), vdf::f32("Zoom", 1.5f), vdf::u64("Big", 0x0102030405060708ULL),
                        vdf::str("SortAs", "notepad"), vdf::map("tags", {vdf::str("0", "favorite")})});
}

class SteamAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    steam = std::make_unique<FakeSteam>(tmp / "steam");
    for (int i = 0; i < 3; i++) {
      auto f = builtinFont(i);
      ASSERT_TRUE(f.ok());
      w.fonts[size_t(i)] = *f;
    }
    w.accent = rgb(47, 168, 79);
    dir = join({tmp / "build", "quillon-recomp"});
    const std::string e = onWindows ? ".cmd" : ".sh";
    w.launchers = {join({dir, "Skarrow 2 (recomp)" + e}), join({dir, "Velmire (recomp)" + e})};
    names = {"Skarrow 2", "Velmire"};
  }

  std::string file(const std::string& account) { return join({steam->config(account), "shortcuts.vdf"}); }
  std::string grid(const std::string& account) { return join({steam->config(account), "grid"}); }
  // The two accounts' folders, as Steam leaves them after each signed in once.
  void twoAccounts() {
    ASSERT_TRUE(makeDirs(join({steam->root(), "userdata", first})).ok());
    ASSERT_TRUE(makeDirs(join({steam->root(), "userdata", second})).ok());
  }
  void loginUsers(const std::string& text) { put(join({steam->root(), "config", "loginusers.vdf"}), text); }

  // What an entry written for launcher i must hold, field by field, in Steam's order.
  void expectEntry(const vdf::Node& e, const std::string& key, size_t i, const std::string& account) {
    SCOPED_TRACE("entry " + key + " of " + account);
    EXPECT_EQ(e.key, key);
    const uint32_t id = idOf(w.launchers[i], names[i]);
    const std::string icon = join({grid(account), std::to_string(id) + "_icon.png"});
    struct Want {
      const char* key;
      uint8_t type;
      std::string text;
      int64_t number;
    } want[] = {
        {"appid", 2, "", int64_t(int32_t(id))},
        {"AppName", 1, names[i], 0},
        {"Exe", 1, "\"" + w.launchers[i] + "\"", 0},
        {"StartDir", 1, "\"" + dir + "\"", 0},
        {"icon", 1, icon, 0},
        {"ShortcutPath", 1, "", 0},
        {"LaunchOptions", 1, "", 0},
        {"IsHidden", 2, "", 0},
        {"AllowDesktopConfig", 2, "", 1},
        {"AllowOverlay", 2, "", 1},
        {"OpenVR", 2, "", 0},
        {"Devkit", 2, "", 0},
        {"DevkitGameID", 1, "", 0},
        {"DevkitOverrideAppID", 2, "", 0},
        {"LastPlayTime", 2, "", 0},
        {"FlatpakAppID", 1, "", 0},
        {"tags", 0, "", 0},
    };
    ASSERT_EQ(e.fields.size(), std::size(want)) << vdf::dump({e});
    for (size_t f = 0; f < std::size(want); f++) {
      const vdf::Node& n = e.fields[f];
      EXPECT_EQ(n.key, want[f].key);
      EXPECT_EQ(n.type, want[f].type) << n.key;
      EXPECT_EQ(n.text, want[f].text) << n.key;
      EXPECT_EQ(n.number, want[f].number) << n.key;
    }
    EXPECT_TRUE(e.fields.back().fields.empty()) << "tags";
  }

  // Every picture of every game in the account's grid folder, at Steam's sizes.
  void expectPictures(const std::string& account) {
    for (size_t i = 0; i < w.launchers.size(); i++) {
      const std::string id = std::to_string(idOf(w.launchers[i], names[i]));
      const std::pair<const char*, std::pair<uint32_t, uint32_t>> pics[] = {
          {"p.png", {600, 900}}, {".png", {920, 430}}, {"_hero.png", {1920, 620}}, {"_icon.png", {256, 256}}};
      for (const auto& [suffix, size] : pics) {
        std::string p = join({grid(account), id + suffix});
        EXPECT_EQ(pngSize(readOr(p)), size) << p;
      }
    }
  }

  TempDir tmp;
  std::unique_ptr<FakeSteam> steam;
  SteamWork w;
  std::string dir;
  std::vector<std::string> names;
};

// The id of a shortcut that Steam made itself, as its own files name the artwork.
TEST(ShortcutId, AsSteamComputesIt) {
  EXPECT_EQ(shortcutId("\"C:\\Games\\The Outer Worlds\\TheOuterWorlds.exe\"", "The Outer Worlds"), 2361552855u);
  EXPECT_EQ(shortcutId("", ""), 0x80000000u);
}

// Two accounts, neither named as the last one signed in: both get both games. The first
// account's file, which Steam wrote with one shortcut of its own, keeps that entry byte for byte
// in its place and gains two entries after it; its old bytes are the backup. The second account
// had no file and gets a new one. Each gets the four pictures.
TEST_F(SteamAdd, TwoAccountsKeepWhatIsThereAndGainTheGames) {
  twoAccounts();
  loginUsers("\"users\"\n{\n\t\"" + steamId(first) + "\"\n\t{\n\t\t\"AccountName\"\t\t\"one\"\n\t\t\"MostRecent\"\t\t\"0\"\n\t}\n\t\"" +
             steamId(second) + "\"\n\t{\n\t\t\"AccountName\"\t\t\"two\"\n\t\t\"MostRecent\"\t\t\"0\"\n\t}\n}\n");
  const std::string before = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
  put(file(first), before);

  EXPECT_EQ(addToSteam(w), "Added to Steam: 2 games. Start Steam to see them.");

  const std::string after = readOr(file(first));
  std::vector<vdf::Node> entries = vdf::shortcuts(after);
  ASSERT_EQ(entries.size(), 3u) << vdf::dump(vdf::decode(after));
  const std::vector<vdf::Node> old = vdf::shortcuts(before);
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(entries[0].begin, old[0].begin);
  EXPECT_EQ(after.substr(entries[0].begin, entries[0].end - entries[0].begin), before.substr(old[0].begin, old[0].end - old[0].begin))
      << "Steam's own entry changed";
  expectEntry(entries[1], "1", 0, first);
  expectEntry(entries[2], "2", 1, first);
  EXPECT_EQ(readOr(file(first) + ".bak"), before);

  const std::string made = readOr(file(second));
  entries = vdf::shortcuts(made);
  ASSERT_EQ(entries.size(), 2u) << vdf::dump(vdf::decode(made));
  expectEntry(entries[0], "0", 0, second);
  expectEntry(entries[1], "1", 1, second);
  EXPECT_FALSE(fileExists(file(second) + ".bak")) << "a backup of a file that was not there";

  expectPictures(first);
  expectPictures(second);
}

// A second press finds both games there: nothing is added, the files stay as the first press
// left them, and the backup still holds the file from before the first.
TEST_F(SteamAdd, SecondPressAddsNothing) {
  twoAccounts();
  const std::string before = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
  put(file(first), before);
  ASSERT_EQ(addToSteam(w), steamAddedNotice(2));
  const std::string once = readOr(file(first)), onceSecond = readOr(file(second));

  EXPECT_EQ(addToSteam(w), steamAddedNotice(2));
  EXPECT_EQ(readOr(file(first)), once);
  EXPECT_EQ(readOr(file(second)), onceSecond);
  EXPECT_EQ(vdf::shortcuts(readOr(file(first))).size(), 3u);
  EXPECT_EQ(readOr(file(first) + ".bak"), before);
}

// A shortcut of the same program made earlier (by hand, or by an older installer, with the key
// names an older Steam wrote) is the game's own: it is updated where it is, its launch options,
// tags, play time and unknown fields kept, and only the other game is added.
TEST_F(SteamAdd, SameProgramIsUpdatedInPlace) {
  twoAccounts();
  loginUsers("\"users\" { \"" + steamId(first) + "\" { \"MostRecent\" \"1\" } }");
  const std::string quoted = "\"" + w.launchers[1] + "\"";
  put(file(first), vdf::file({vdf::map("shortcuts", {
                                                         notepadEntry("0"),
                                                         vdf::map("1", {vdf::str("appname", "Velmire old"), vdf::str("exe", quoted),
                                                                        vdf::str("StartDir", "\"elsewhere\""),
                                                                        vdf::str("LaunchOptions", "--windowed"),
                                                                        vdf::i32("LastPlayTime", 1700000001),
                                                                        vdf::str("Custom", "kept"),
                                                                        vdf::map("tags", {vdf::str("0", "Recomps")})}),
                                                     })}));

  ASSERT_EQ(addToSteam(w), steamAddedNotice(2));
  const std::vector<vdf::Node> entries = vdf::shortcuts(readOr(file(first)));
  ASSERT_EQ(entries.size(), 3u) << vdf::dump(vdf::decode(readOr(file(first))));
  const vdf::Node& mine = entries[1];
  EXPECT_EQ(mine.key, "1");
  const uint32_t id = idOf(w.launchers[1], "Velmire");
  std::vector<std::string> keys;
  for (const vdf::Node& n : mine.fields) keys.push_back(n.key);
  ASSERT_EQ(keys, (std::vector<std::string>{"appname", "exe", "StartDir", "LaunchOptions", "LastPlayTime", "Custom", "tags", "appid", "icon"}));
  EXPECT_EQ(mine.at("appname")->text, "Velmire");
  EXPECT_EQ(mine.at("exe")->text, quoted);
  EXPECT_EQ(mine.at("StartDir")->text, "\"" + dir + "\"");
  EXPECT_EQ(mine.at("LaunchOptions")->text, "--windowed");
  EXPECT_EQ(mine.at("LastPlayTime")->number, 1700000001);
  EXPECT_EQ(mine.at("Custom")->text, "kept");
  ASSERT_EQ(mine.at("tags")->fields.size(), 1u);
  EXPECT_EQ(mine.at("tags")->fields[0].text, "Recomps");
  EXPECT_EQ(mine.at("appid")->number, int64_t(int32_t(id)));
  EXPECT_EQ(mine.at("icon")->text, join({grid(first), std::to_string(id) + "_icon.png"}));
  expectEntry(entries[2], "2", 0, first);
}

// Pictures already in the grid folder (the player's own choice in Steam, which may be a JPEG)
// are never replaced; only the missing ones are drawn.
TEST_F(SteamAdd, PicturesThereAreKept) {
  twoAccounts();
  loginUsers("\"users\" { \"" + steamId(first) + "\" { \"MostRecent\" \"1\" } }");
  const std::string id = std::to_string(idOf(w.launchers[0], names[0]));
  put(join({grid(first), id + "p.jpg"}), "the player's portrait");
  put(join({grid(first), id + "_hero.png"}), "the player's hero");
  ASSERT_EQ(addToSteam(w), steamAddedNotice(2));
  EXPECT_EQ(readOr(join({grid(first), id + "p.jpg"})), "the player's portrait");
  EXPECT_FALSE(fileExists(join({grid(first), id + "p.png"})));
  EXPECT_EQ(readOr(join({grid(first), id + "_hero.png"})), "the player's hero");
  EXPECT_EQ(pngSize(readOr(join({grid(first), id + ".png"}))), (std::pair<uint32_t, uint32_t>{920, 430}));
  EXPECT_EQ(pngSize(readOr(join({grid(first), id + "_icon.png"}))), (std::pair<uint32_t, uint32_t>{256, 256}));
}

// loginusers.vdf names the account last signed in (its keys in the case an older Steam wrote):
// only that account's shortcuts change, also when its folder is not there yet.
TEST_F(SteamAdd, OnlyTheAccountLastSignedIn) {
  struct Case {
    const char* what;
    std::string account;
  } cases[] = {{"a folder of its own", second}, {"no folder yet", "333333"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeAll(join({steam->root(), "userdata"}));
    twoAccounts();
    const std::string kept = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
    put(file(first), kept);
    loginUsers("// written by Steam\n\"users\"\n{\n\t\"" + steamId(first) + "\"\n\t{\n\t\t\"mostrecent\"\t\t\"0\"\n\t}\n\t\"" +
               steamId(c.account) + "\"\n\t{\n\t\t\"AccountName\"\t\t\"the \\\"second\\\" one\"\n\t\t\"mostrecent\"\t\t\"1\"\n\t}\n}\n");
    ASSERT_EQ(addToSteam(w), steamAddedNotice(2));
    EXPECT_EQ(readOr(file(first)), kept);
    EXPECT_FALSE(fileExists(file(first) + ".bak"));
    EXPECT_FALSE(isDir(grid(first)));
    EXPECT_EQ(vdf::shortcuts(readOr(file(c.account))).size(), 2u);
    expectPictures(c.account);
  }
}

// A file that cannot be taken is left as it is and named with the reason; nothing is written
// for any account, pictures included.
TEST_F(SteamAdd, AFileThatCannotBeTakenStopsEverything) {
  const std::string good = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
  std::string deep;
  for (int i = 0; i < 40; i++) deep = std::string(1, '\0') + "d" + std::string(1, '\0') + deep;
  deep = std::string(1, '\0') + "shortcuts" + std::string(1, '\0') + deep + std::string(41, '\x08');
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 3), "damaged at byte " + std::to_string(good.size() - 3) + ": the file ends before its list of fields does"},
      {"cut inside a name", good.substr(0, 20), "damaged at byte 15: the file ends inside a text"},
      {"a field of wide text", vdf::file({vdf::map("shortcuts", {std::string("\x05") + "w" + std::string(1, '\0')})}),
       "damaged at byte 11: a field of unknown type 0x05"},
      {"bytes after its end", good + "x", "damaged at byte " + std::to_string(good.size()) + ": 1 more bytes after the end of the file's list"},
      {"another list", vdf::file({vdf::map("screenshots", {})}), "it holds no list of shortcuts"},
      {"nested too deep", deep, "maps nested deeper than 32 levels"},
      {"too large", good + std::string(17u << 20, 'x'), "it is larger than 16 MB"},
  };
  // The damaged file is the second account's: the first one's, read before it, must not have
  // been written meanwhile.
  auto nothingWritten = [&] {
    EXPECT_EQ(readOr(file(first)), good) << "the first account's file was changed";
    EXPECT_FALSE(fileExists(file(first) + ".bak"));
    EXPECT_FALSE(fileExists(file(second) + ".bak"));
    EXPECT_FALSE(isDir(grid(first)));
    EXPECT_FALSE(isDir(grid(second)));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeAll(join({steam->root(), "userdata"}));
    twoAccounts();
    put(file(first), good);
    put(file(second), c.bytes);
    std::string notice = addToSteam(w);
    EXPECT_EQ(notice.rfind("Could not add to Steam: " + file(second) + ": ", 0), 0u) << notice;
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    EXPECT_TRUE(readOr(file(second)) == c.bytes) << "the damaged file was changed";
    nothingWritten();
  }

  // A folder where the file should be.
  removeAll(join({steam->root(), "userdata"}));
  twoAccounts();
  put(file(first), good);
  ASSERT_TRUE(makeDirs(file(second)).ok());
  EXPECT_EQ(addToSteam(w), "Could not add to Steam: " + file(second) + ": it is a folder");
  nothingWritten();
}

// A place that cannot be written (a file where the grid folder goes) is named with the system's
// reason; the pictures come first, so the shortcuts are still as they were.
TEST_F(SteamAdd, AWriteThatFailsIsNamed) {
  twoAccounts();
  const std::string before = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
  put(file(first), before);
  put(grid(first), "a file in the folder's place");
  const std::string notice = addToSteam(w);
  EXPECT_EQ(notice.rfind("Could not add to Steam: " + grid(first) + ": ", 0), 0u) << notice;
  EXPECT_GT(notice.size(), ("Could not add to Steam: " + grid(first) + ": ").size()) << "no reason given";
  EXPECT_EQ(readOr(file(first)), before);
  EXPECT_FALSE(fileExists(file(first) + ".bak"));
  EXPECT_FALSE(fileExists(file(second)));
}

// While Steam runs nothing is written: Steam is a real process of that name, whose id Steam's
// record names. A live process of another name, Steam's process once it has ended, and the 0
// that Steam leaves on its way out all mean that Steam does not run.
TEST_F(SteamAdd, NothingIsWrittenWhileSteamRuns) {
  twoAccounts();
  const std::string before = vdf::file({vdf::map("shortcuts", {notepadEntry("0")})});
  put(file(first), before);
  Started client({installTool("fakesetup", tmp / "bin", "steam"), "sleep:120000"});
  Started other({installTool("fakesetup", tmp / "bin", "notsteam"), "sleep:120000"});
  const long long pid = client.pid();
  ASSERT_NE(pid, 0) << "the stand-in for Steam did not start: " << client.endNote();
  ASSERT_NE(other.pid(), 0) << "the other program did not start: " << other.endNote();
  ASSERT_FALSE(client.ended()) << "the stand-in for Steam ended: " << client.endNote();
  ASSERT_FALSE(other.ended()) << "the other program ended: " << other.endNote();

  steam->runningAs(pid);
  EXPECT_TRUE(steamRuns());
  EXPECT_EQ(addToSteam(w), "Close Steam, then press \"Add to Steam\" again: Steam rewrites its shortcuts when it closes.");
  EXPECT_EQ(readOr(file(first)), before);
  EXPECT_FALSE(fileExists(file(second)));
  EXPECT_FALSE(isDir(grid(first)));

  steam->runningAs(other.pid());
  EXPECT_FALSE(steamRuns()) << "a process of another name";
  (void)client.wait(0);
  ASSERT_TRUE(eventually([&] { return !processAlive(pid); }));
  steam->runningAs(pid);
  EXPECT_FALSE(steamRuns()) << "Steam's process has ended";
  steam->runningAs(0);
  EXPECT_FALSE(steamRuns());
  EXPECT_EQ(addToSteam(w), steamAddedNotice(2));
}

// Steam installed but never signed in to, or not there at all: the player is told to sign in
// first, and nothing is written.
TEST_F(SteamAdd, NoAccountYet) {
  put(join({steam->root(), onWindows ? "steam.exe" : "steam.sh"}), "client");
  ASSERT_TRUE(steamRoot().has_value());
  EXPECT_EQ(clean(*steamRoot()), clean(steam->root()));
  EXPECT_EQ(addToSteam(w), "Steam has no account on this computer yet. Start Steam and sign in first.");

  // Folder 0 is no account, nor is a file.
  ASSERT_TRUE(makeDirs(join({steam->root(), "userdata", "0"})).ok());
  put(join({steam->root(), "userdata", "12345"}));
  EXPECT_EQ(steamAccounts(steam->root()), std::vector<std::string>{});
  EXPECT_EQ(addToSteam(w), steamNoAccountNotice);
  EXPECT_FALSE(isDir(join({steam->root(), "userdata", "0", "config"})));

  steam->uninstall();
  EXPECT_FALSE(steamRoot().has_value());
  EXPECT_FALSE(steamOffered());
  EXPECT_EQ(addToSteam(w), steamNoAccountNotice);
}

// The button is offered where Steam is installed, never under Wine (whose registry and folders
// are the prefix's, wherever the player's Steam is).
TEST_F(SteamAdd, OfferedWhereSteamIsUnlessUnderWine) {
  EXPECT_EQ(runningUnderWine(), onWindows && hasEnv("WINEPREFIX"));
  EXPECT_FALSE(steamOffered()) << "an empty Steam folder is no installation";
  twoAccounts();
  EXPECT_EQ(steamOffered(), !runningUnderWine());
}

// The done screen's button: shown only when offered, below the three others, which stay where
// they are. A press runs on a task (the UI thread asks the disk nothing); a second press while it
// runs does nothing; the notice arrives with the answer.
class SteamButton : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    steam = std::make_unique<FakeSteam>(tmp / "steam");
    ASSERT_TRUE(makeDirs(join({steam->root(), "userdata", first})).ok());
    a.run.screen = Screen::done;
    a.doneDir = a.repoDir();
    a.launchers = {join({a.repoDir(), "Velmire (recomp).cmd"})};
  }
  void TearDown() override { watchFileStatus(nullptr); }
  std::unique_ptr<FakeSteam> steam;
};

TEST_F(SteamButton, ShownOnlyWhenOfferedBelowTheOthers) {
  screen();
  EXPECT_EQ(textOp(f, "Add to Steam"), nullptr);
  ASSERT_EQ(a.paint.nextHits.size(), 4u);

  a.steamShown = true;
  screen();
  const Op* t = textOp(f, "Add to Steam");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->face, a.paint.face(15, FontKind::regular));
  ASSERT_EQ(a.paint.nextHits.size(), 5u);
  for (size_t i = 1; i < 5; i++) {
    const Hit::Rect& r = a.paint.nextHits[i].r;
    EXPECT_EQ(r.minX, 614);
    EXPECT_EQ(r.maxX, 864);
    EXPECT_EQ(r.minY, int64_t(196 + 54 * (i - 1)));
    EXPECT_EQ(r.maxY, int64_t(238 + 54 * (i - 1)));
  }
  EXPECT_EQ(a.paint.nextHits[4].id, "steam");
}

TEST_F(SteamButton, APressRunsOnATaskOnceAtATime) {
  // The press's reads of Steam's files, held at loginusers.vdf until the test lets them on.
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::set<std::thread::id> tasks;  // the threads that read loginusers.vdf
    std::thread::id ui = std::this_thread::get_id();
    bool onUi = false;
  };
  auto g = std::make_shared<Gate>();
  const std::string root = clean(steam->root());
  watchFileStatus([g, root](const std::string& p) {
    std::unique_lock<std::mutex> lock(g->mu);
    if (clean(p).rfind(root, 0) == 0 && std::this_thread::get_id() == g->ui) g->onUi = true;
    if (p.find("loginusers.vdf") == std::string::npos) return;
    g->tasks.insert(std::this_thread::get_id());
    g->cv.wait(lock, [&] { return g->open; });
  });

  a.steamShown = true;
  whole();
  click(739, 379);
  EXPECT_TRUE(a.steaming);
  whole();
  click(739, 379);  // while the first press waits
  {
    std::lock_guard<std::mutex> lock(g->mu);
    g->open = true;
  }
  g->cv.notify_all();
  ASSERT_TRUE(eventually([&] {
    a.tick(Input{});
    return !a.steaming;
  }));
  EXPECT_EQ(a.msg, steamAddedNotice(1));
  std::lock_guard<std::mutex> lock(g->mu);
  EXPECT_EQ(g->tasks.size(), 1u) << "the second press ran too";
  EXPECT_FALSE(g->onUi) << "Steam's files were read on the UI thread";
}

// At start-up with an earlier build the check runs beside the window: the done screen that the
// launchers open offers the button where Steam is installed (never under Wine).
TEST_F(SteamButton, AskedAtStartUpOnATask) {
  a.launchers.clear();
  a.run.screen = Screen::start;
  put(join({a.repoDir(), onWindows ? "Quillon (recomp).cmd" : "Quillon (recomp).sh"}));
  a.manifest.Play = "Quillon*";
  State st;
  st.Root = a.state.Root;
  a.stateFile = tmp / "state/quillon-recomp.json";
  put(a.stateFile, encodeState(st));
  a.stateDue = true;
  std::thread::id ui = std::this_thread::get_id();
  auto onUi = std::make_shared<std::atomic<bool>>(false);
  const std::string root = clean(steam->root());
  watchFileStatus([onUi, ui, root](const std::string& p) {
    if (std::this_thread::get_id() == ui && clean(p).rfind(root, 0) == 0) *onUi = true;
  });
  a.scan();
  ASSERT_TRUE(eventually([&] {
    runLater(a);
    return a.run.screen == Screen::done && !a.checking;
  }));
  EXPECT_EQ(a.steamShown, !runningUnderWine());
  EXPECT_FALSE(*onUi) << "Steam's folder was asked on the UI thread";
}

}  // namespace
