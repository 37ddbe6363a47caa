// Game detection: hasFile and isGame against real folders, filesText, the library-list reader on
// a real libraryfolders.vdf, and findGame without anything to search.
#include <gtest/gtest.h>

#include "base/os.h"
#include "base/path.h"
#include "core/detect.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

Manifest withFiles(std::vector<std::string> files) {
  Manifest m;
  m.Game.Files = std::move(files);
  return m;
}

struct FileCase {
  std::vector<const char*> files;    // made in the folder ("x/" makes a folder x)
  const char* entry;
  bool want;
  bool windowsWant;  // where the file system's case rules differ
};

// The Part's edge cases: which entries a folder satisfies.
TEST(HasFile, EntriesAgainstRealFolders) {
  const FileCase cases[] = {
      {{"FILE0001.EXE"}, "FILE0001.EXE|file0001.exe", true, true},
      {{"file0001.exe"}, "FILE0001.EXE|file0001.exe", true, true},
      {{"File0001.Exe"}, "FILE0001.EXE|file0001.exe", false, true},  // the file system decides
      {{"FILE0001.EXE/"}, "FILE0001.EXE|file0001.exe", false, false},
      {{"game.exe"}, "*.EXE", true, true},
      {{"GAME.EXE"}, "*.exe", true, true},
      {{"X.EXE/"}, "*.EXE", false, false},
      {{"sub/game.exe"}, "*.EXE", false, false},
      {{"sub/game.exe"}, "sub/*.exe", false, false},  // patterns never look into sub-folders
      {{"DATA/GAME.DAT"}, "DATA/GAME.DAT", true, true},
      {{"DATA/GAME.DAT"}, "DATA\\GAME.DAT", true, true},
      {{"a.exe"}, "", false, false},
      {{"a.exe"}, "|", false, false},
      {{"a.exe"}, "b.exe||a.exe", true, true},
      {{"a.exe"}, "b.exe|c.exe", false, false},
      {{"file0001.exe"}, "FILE000?.EXE", true, true},
      {{"game.\xC3\xA9xe"}, "*.\xC3\x89XE", true, true},             // É matches é
      {{"\xD0\xB6\xD1\x83\xD0\xBA.DAT"}, "\xD0\x96*.dat", true, true},  // Ж matches ж
      {{"[.exe"}, "[.exe", false, false},                             // malformed: nothing
      {{"a.exe"}, "[a-c].exe", true, true},
      {{"d.exe"}, "[^a-c].exe", true, true},
  };
  for (const FileCase& c : cases) {
    TempDir t;
    for (const char* f : c.files) {
      std::string p = f;
      if (p.back() == '/') ASSERT_FALSE(makeDirs(t / p.substr(0, p.size() - 1)));
      else put(t / p);
    }
    EXPECT_EQ(hasFile(t.path(), c.entry), onWindows ? c.windowsWant : c.want) << "entry " << c.entry;
  }
}

TEST(IsGame, EveryEntryMustHold) {
  TempDir t;
  put(t / "FILE0001.EXE");
  put(t / "DATA/MAIN.DAT");

  EXPECT_TRUE(withFiles({"FILE0001.EXE|file0001.exe", "DATA/*.dat|DATA/MAIN.DAT"}).isGame(t.path()));
  EXPECT_FALSE(withFiles({"FILE0001.EXE", "MISSING.DAT"}).isGame(t.path()));
  EXPECT_FALSE(withFiles({"MISSING.DAT", "FILE0001.EXE"}).isGame(t.path()));

  // The empty folder text is never a game folder; a missing one is when nothing is required.
  EXPECT_FALSE(withFiles({}).isGame(""));
  EXPECT_FALSE(withFiles({"FILE0001.EXE"}).isGame(""));
  EXPECT_TRUE(withFiles({}).isGame(t / "does-not-exist"));
  EXPECT_FALSE(withFiles({"FILE0001.EXE"}).isGame(t / "does-not-exist"));
}

TEST(FilesText, NamesTheRequiredFiles) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"FILE0001.EXE|file0001.exe"}, "FILE0001.EXE"},
      {{"A.EXE|a.exe|B.EXE", "DATA/*.DAT"}, "A.EXE or B.EXE and DATA/*.DAT"},
      {{"X.EXE", "x.exe"}, "X.EXE and x.exe"},
      {{"X.EXE|x.exe|X.EXE"}, "X.EXE"},
      {{"\xC3\x89T\xC3\x89.EXE|\xC3\xA9t\xC3\xA9.exe"}, "\xC3\x89T\xC3\x89.EXE"},
      {{}, ""},
  };
  for (auto& [files, want] : cases) EXPECT_EQ(withFiles(files).filesText(), want);
}

TEST(VdfPath, ReadsARealLibraryList) {
  std::string text = slurp(fixturePath("steam/libraryfolders.vdf"));
  EXPECT_EQ(vdfPath(text), (std::vector<std::string>{"C:\\\\Program Files (x86)\\\\Steam", "D:\\\\SteamLibrary",
                                                     "E:\\\\Spiele\\\\Steam Bibliothek"}));
}

TEST(VdfPath, MatchesOnlyTheExactForm) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"\"path\" \"/a\"", {"/a"}},
      {"\"path\"\n\t \"E:\\\\Games\"", {"E:\\\\Games"}},
      {"\"path\"\"x\"", {}},                  // white space is required
      {"\"path\"  \"\"  \"path\" \"y\"", {"y"}},  // an empty value is no match
      {"\"Path\" \"x\"", {}},                 // exact case
      {"\"path\" \"unclosed", {}},
      {"\"path\" x \"path\" \"z\"", {"z"}},
      {"\"path\" \"multi\nline\"", {"multi\nline"}},
      {"\"path\" \"a\"\"path\" \"b\"", {"a", "b"}},
  };
  for (auto& [text, want] : cases) EXPECT_EQ(vdfPath(text), want) << text;
}

TEST(RegSpec, SplitIntoRootKeyAndValue) {
  struct Case {
    const char* path;
    bool ok;
    const char *root, *key, *value;
  } cases[] = {
      {"HKCU\\Software\\Valve\\Steam\\SteamPath", true, "HKCU", "Software\\Valve\\Steam", "SteamPath"},
      {"HKLM\\Value", true, "HKLM", "", "Value"},
      {"HKCU\\Key\\", true, "HKCU", "Key", ""},
      {"\\V", true, "", "", "V"},
      {"NoBackslash", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    auto s = parseRegSpec(c.path);
    ASSERT_EQ(s.has_value(), c.ok) << c.path;
    if (!s) continue;
    EXPECT_EQ(s->root, c.root);
    EXPECT_EQ(s->key, c.key);
    EXPECT_EQ(s->value, c.value);
  }
  // Without a registry (and for any name with no backslash) every value is empty.
  if (!onWindows) {
    EXPECT_EQ(regValue("HKCU\\Software\\Valve\\Steam\\SteamPath"), "");
  }
  EXPECT_EQ(regValue("NoBackslash"), "");
}

TEST(FindGame, NothingToSearchFindsNothing) {
  Manifest m = withFiles({"FILE0001.EXE|file0001.exe"});
  auto [dir, how] = m.findGame();
  EXPECT_EQ(dir, "");
  EXPECT_EQ(how, "");
}

}  // namespace
