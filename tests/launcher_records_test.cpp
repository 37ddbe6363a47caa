// The readers of the launchers' records, on files as each launcher writes them
// (tests/fixtures/launchers, tests/fixtures/wine) and on broken, cut-short and hostile ones:
// Wine's registry files and escapes, Windows paths through a prefix's drives, Heroic's, legendary's
// and Epic's JSON, and the form a record's folder is tested in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os.h"
#include "base/path.h"
#include "core/installed.h"
#include "core/records.h"
#include "core/wine.h"
#include "support/tmp.h"

// How gtest names a value in a failure.
void PrintTo(const RegString& r, std::ostream* os) { *os << "{" << r.key << ", " << r.text << "}"; }

namespace {

std::string fixture(const std::string& rel) { return slurp(join({FIXTURES_DIR, rel})); }

// The keys a search wants of a prefix's registry files.
const std::vector<WineWanted> programKeys = {
    {"Software\\GOG.com\\Games", "path"},
    {"Software\\Wow6432Node\\GOG.com\\Games", "path"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "InstallLocation"},
    {"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "InstallLocation"},
};


// Wine's escapes, as its reader takes them: the forms its writer uses (short and four-digit \x,
// surrogate pairs, \" and \\) and the others its reader accepts.
TEST(WineUnescape, ReadsWhatWineWrites) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"plain\"", "plain"},
      {"C:\\\\GOG Games\\\\\\xc9lan d'\\xe9t\\xe9\"", "C:\\GOG Games\\\xC3\x89lan d'\xC3\xA9t\xC3\xA9"},
      {"\\x00c9dition\"", "\xC3\x89" "dition"},      // four digits: a hex digit follows
      {"\\x7530\\x4e2d\"", "\xE7\x94\xB0\xE4\xB8\xAD"},  // 田中
      {"\\xd83d\\xde00\"", "\xF0\x9F\x98\x80"},          // a surrogate pair: one character
      {"\\xd83d!\"", "\xEF\xBF\xBD!"},                     // a lone surrogate
      {"\\xde00\\xd83d\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // the pair the wrong way round
      {"Quillon \\\"Gold\\\" \\\\ Edition\"", "Quillon \"Gold\" \\ Edition"},
      {"\\x12345\"", "\xE1\x88\xB4" "5"},  // at most four digits
      {"\\xg\"", "xg"},                    // \x without a digit is the letter
      {"\\101\\0\\7\"", std::string("A\0\a", 3)},
      {"\\a\\b\\e\\f\\n\\r\\t\\v\"", "\a\b\x1b\f\n\r\t\v"},
      {"\\[key\\]]", "[key]"},
      {"", std::nullopt},
      {"no end", std::nullopt},
      {"escaped end\\\"", std::nullopt},
      {"trailing backslash\\", std::nullopt},
  };
  for (const Case& c : cases) {
    size_t used = 0;
    std::string_view in(c.in);
    EXPECT_EQ(wineUnescape(in, in.starts_with("\\[") ? ']' : '"', &used), c.want) << c.in;
    if (c.want) {
      EXPECT_EQ(used, in.size()) << c.in << ": the end character is the last one read";
    }
  }
}

// The values of system.reg and user.reg as Wine 8 wrote them for `wine reg add` (GOG's keys in
// the 32-bit view and the 64-bit one, Uninstall keys with a trailing backslash, Unicode, an
// expandable string, a key nested one level too deep, a value of another type).
TEST(WineRegistry, ReadsTheWantedValuesOfWinesOwnFiles) {
  EXPECT_EQ(wineRegValues(fixture("wine/system.reg"), programKeys, 100),
            (std::vector<RegString>{
                {"Software\\GOG.com\\Games\\1207664643", "C:\\GOG Games\\\xC3\x89lan d'\xC3\xA9t\xC3\xA9"},
                {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Expanded", "%ProgramFiles%\\Expanded"},
                {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6F1B2C3D-0000-4A5B-9C8D-1E2F3A4B5C6D}",
                 "C:\\Spiele\\Quillon \xE2\x80\x93 \xC3\x89" "dition \xE7\x94\xB0\xE4\xB8\xAD \xF0\x9F\x98\x80"},
                {"Software\\Wow6432Node\\GOG.com\\Games\\1207658930", "C:\\GOG Games\\Quillon"},
                {"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon_is1",
                 "C:\\Program Files (x86)\\Quillon\\"},
            }));
  EXPECT_EQ(wineRegValues(fixture("wine/user.reg"), programKeys, 100),
            (std::vector<RegString>{
                {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuillonUser", "Z:\\Games\\Quillon User"},
                {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Relative", "Games\\Relative"},
            }));
}

TEST(WineRegistry, NamesAndKeysMatchWithoutRegardToCase) {
  const std::string reg = fixture("wine/system.reg");
  auto got = wineRegValues(reg, {{"SOFTWARE\\wow6432node\\gog.COM\\games", "PATH"}}, 100);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "C:\\GOG Games\\Quillon");
  // Keys spelt in another case, or with escapes Wine reads though it never writes them.
  std::string spelt = "WINE REGISTRY Version 2\n[SOFTWARE\\\\gog.com\\\\GAMES\\\\1] 1\n\"path\"=\"C:\\\\A\"\n"
                      "[Soft\\x0077are\\\\GOG.com\\\\Games\\\\2] 1\n\"path\"=\"C:\\\\B\"\n"
                      "[Software\\134GOG.com\\x5cGames\\\\3] 1\n\"path\"=\"C:\\\\C\"\n"
                      "[Softwara\\\\GOG.com\\\\Games\\\\4] 1\n\"path\"=\"C:\\\\D\"\n";
  EXPECT_EQ(wineRegValues(spelt, programKeys, 10),
            (std::vector<RegString>{{"SOFTWARE\\gog.com\\GAMES\\1", "C:\\A"},
                                    {"Software\\GOG.com\\Games\\2", "C:\\B"},
                                    {"Software\\GOG.com\\Games\\3", "C:\\C"}}));
  // The key's default value is the one named "".
  std::string def = "WINE REGISTRY Version 2\n[A\\\\B] 1\n@=\"default\"\n\"\"=\"not this\"\n";
  EXPECT_EQ(wineRegValues(def, {{"A", ""}}, 10), (std::vector<RegString>{{"A\\B", "default"}, {"A\\B", "not this"}}));
}

// What breaks a registry file, or comes in one another tool wrote: nothing is read from it that
// Wine would not read, and nothing else is harmed.
TEST(WineRegistry, BrokenAndCutShortFiles) {
  const std::string reg = fixture("wine/system.reg");
  std::string crlf;
  for (char c : reg) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto whole = wineRegValues(reg, programKeys, 100);
  EXPECT_EQ(wineRegValues(crlf, programKeys, 100), whole);
  EXPECT_EQ(wineRegValues(reg, programKeys, 2), (std::vector<RegString>(whole.begin(), whole.begin() + 2)));

  // Cut anywhere: the values before the cut and nothing invented after it.
  for (size_t cut = 0; cut < reg.size(); cut += 7) {
    auto part = wineRegValues(std::string_view(reg).substr(0, cut), programKeys, 100);
    ASSERT_LE(part.size(), whole.size()) << cut;
    EXPECT_EQ(part, std::vector<RegString>(whole.begin(), whole.begin() + long(part.size()))) << cut;
  }

  const std::pair<const char*, std::string> broken[] = {
      {"not a registry file", "REGEDIT4\n[Software\\GOG.com\\Games\\1]\n\"path\"=\"C:\\\\Q\"\n"},
      {"header on a later line", "\nWINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=\"C:\\\\Q\"\n"},
      {"key never closed", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1\n\"path\"=\"C:\\\\Q\"\n"},
      {"value never closed", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=\"C:\\\\Q\n"},
      {"no equals sign", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\" \"C:\\\\Q\"\n"},
      {"value before any key", "WINE REGISTRY Version 2\n\"path\"=\"C:\\\\Q\"\n"},
      {"another type", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=hex(1):43,00\n"},
      {"a list of strings", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=str(7):\"C:\\\\Q\"\n"},
      {"the parent key itself", "WINE REGISTRY Version 2\n[Software\\\\GOG.com\\\\Games]\n\"path\"=\"C:\\\\Q\"\n"},
  };
  for (auto& [why, text] : broken) EXPECT_TRUE(wineRegValues(text, programKeys, 100).empty()) << why;

  // Accepted as Wine's reader accepts them: white space around "=", "str:" and NULs in the text.
  std::string odd = "WINE REGISTRY Version 2\n  [Software\\\\GOG.com\\\\Games\\\\1] 1700000000\n"
                    "  \"path\" = str:\"C:\\\\Q\\0after\"\n";
  EXPECT_EQ(wineRegValues(odd, programKeys, 100), (std::vector<RegString>{{"Software\\GOG.com\\Games\\1", "C:\\Q"}}));
}

// A huge file of wanted keys, and a value of megabytes on one line: every one read, or as many
// as the limit allows.
TEST(WineRegistry, HugeFilesAreReadInOnePass) {
  std::string reg = "WINE REGISTRY Version 2\n";
  for (int i = 0; i < 100000; i++)
    reg += "[Software\\\\GOG.com\\\\Games\\\\" + std::to_string(i) + "] 1\n\"path\"=\"C:\\\\G\\\\" + std::to_string(i) + "\"\n";
  reg += "[Software\\\\GOG.com\\\\Games\\\\long] 1\n\"path\"=\"" + std::string(8 << 20, 'x') + "\"\n";
  EXPECT_EQ(wineRegValues(reg, programKeys, 4000).size(), 4000u);
  auto all = wineRegValues(reg, programKeys, 1000000);
  ASSERT_EQ(all.size(), 100001u);
  EXPECT_EQ(all.back().text.size(), size_t(8 << 20));
}

// Windows paths of a record, through a prefix whose c: is its drive_c and whose z: is the root.
TEST(WinePaths, MapThroughThePrefixsDrives) {
  WineDrives d;
  d['c' - 'a'] = "/home/deck/.wine/drive_c";
  d['z' - 'a'] = "/";
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\GOG Games\\Quillon", "/home/deck/.wine/drive_c/GOG Games/Quillon"},
      {"c:/GOG Games/Quillon/", "/home/deck/.wine/drive_c/GOG Games/Quillon"},
      {"C:\\Program Files (x86)\\Quillon\\", "/home/deck/.wine/drive_c/Program Files (x86)/Quillon"},
      {"C:", "/home/deck/.wine/drive_c"},
      {"C:\\", "/home/deck/.wine/drive_c"},
      {"C:\\a\\.\\b\\\\c", "/home/deck/.wine/drive_c/a/b/c"},
      {"C:\\..\\..\\..\\etc", "/home/deck/.wine/drive_c/etc"},  // ".." stops at the drive's root
      {"Z:\\home\\deck\\Games\\Quillon", "/home/deck/Games/Quillon"},
      {"Z:\\", "/"},
      {"\\\\?\\C:\\Quillon", "/home/deck/.wine/drive_c/Quillon"},
      {"D:\\Quillon", ""},  // a drive without a mapping
      {"\\\\server\\share\\Quillon", ""},
      {"\\\\.\\C:\\Quillon", ""},
      {"C:Quillon", ""},  // relative to the drive's current folder
      {"Games\\Relative", ""},
      {"%ProgramFiles%\\Expanded", ""},
      {"1:\\x", ""},
      {"", ""},
  };
  for (auto& [in, want] : cases) EXPECT_EQ(mapWinePath(in, d), want) << in;
}

// The JSON records as each launcher writes them: Heroic's stores (electron-store, tab-indented),
// its settings, legendary's list (Python's json, non-ASCII escaped) and an Epic manifest.
TEST(LauncherRecords, ReadTheLaunchersOwnFiles) {
  using Reader = std::vector<std::string> (*)(std::string_view);
  const struct {
    const char* file;
    Reader read;
    std::vector<std::string> want;
  } cases[] = {
      {"launchers/heroic/gog_store/installed.json", heroicGogFolders,
       {"/home/deck/Games/Heroic/Tarnwick", "/home/deck/Games/Heroic/Quillon \xE2\x80\x93 \xC3\x89" "dition"}},
      {"launchers/heroic/legendaryConfig/legendary/installed.json", legendaryFolders,
       {"/home/deck/Games/Heroic/Quillon Epic"}},
      {"launchers/legendary/installed.json", legendaryFolders,
       {"/home/deck/Games/legendary/Brenvik", "/home/deck/Games/legendary/Quillon"}},
      {"launchers/heroic/sideload_apps/library.json", heroicSideloadFolders,
       {"/home/deck/Games/Quillon CD", "/home/deck/Games/Old Quillon"}},
      {"launchers/heroic/GamesConfig/1207658930.json", heroicGamePrefixes,
       {"/home/deck/Games/Heroic/Prefixes/default/Quillon"}},
      {"launchers/heroic/GamesConfig/Fortnite.json", heroicGamePrefixes, {"~/Games/Heroic/Prefixes/Fortnite"}},
      {"launchers/heroic/config.json", heroicPrefixFolders, {"/home/deck/Games/Heroic/Prefixes"}},
      {"launchers/epic/3C5A1B0E4D2F4A6B8C9D0E1F2A3B4C5D.item", epicItemFolders,
       {"C:\\Program Files\\Epic Games\\Quillon"}},
  };
  for (const auto& c : cases) {
    std::string text = fixture(c.file);
    EXPECT_EQ(c.read(text), c.want) << c.file;
    // Cut short anywhere, a record names nothing (it no longer parses), or all it named when
    // only its last line break is gone.
    for (size_t cut = 0; cut < text.size(); cut += 13) {
      auto part = c.read(std::string_view(text).substr(0, cut));
      EXPECT_TRUE(part.empty() || part == c.want) << c.file << " cut at " << cut;
    }
  }
}

TEST(LauncherRecords, OtherShapesNameNothing) {
  using Reader = std::vector<std::string> (*)(std::string_view);
  const Reader readers[] = {epicItemFolders,       heroicGogFolders,   legendaryFolders,
                            heroicSideloadFolders, heroicGamePrefixes, heroicPrefixFolders};
  std::string deep(1 << 20, '[');
  std::string deepObjects;
  for (int i = 0; i < 200000; i++) deepObjects += "{\"a\":";
  const std::string inputs[] = {
      "",
      "null",
      "[]",
      "\"InstallLocation\"",
      "{\"InstallLocation\": 5, \"installed\": {}, \"games\": \"x\", \"defaultSettings\": []}",
      "{\"installed\": [1, null, {\"install_path\": 7}, {\"install_path\": \"\"}]}",
      "{\"games\": [{\"install\": {\"executable\": 3}}, {\"folder_name\": [\"/x\"]}]}",
      "{\"A\": \"not an object\", \"B\": {\"install_path\": {\"x\": 1}}, \"version\": \"v0\"}",
      "{\"InstallLocation\": \"C:\\\\x\" \"more\"}",
      "{\"InstallLocation\": \"\xff\xfe\"}",  // not UTF-8: not JSON
      deep,
      deepObjects,
  };
  for (const std::string& in : inputs)
    for (Reader r : readers) EXPECT_TRUE(r(in).empty()) << in.substr(0, 80);
}

// Nested past what any record needs, a field is dropped as it is parsed; the records' own depth
// stays readable.
TEST(LauncherRecords, DeepFieldsAreDroppedShallowOnesKept) {
  std::string nested = "{\"games\": [{\"install\": {\"executable\": \"/g/Q/FILE0001.EXE\", \"x\": [[[[[[[1]]]]]]]}}]}";
  EXPECT_EQ(heroicSideloadFolders(nested), (std::vector<std::string>{"/g/Q"}));
}

// The form a record's folder is tested in, by this system's rules.
TEST(LauncherRecords, RecordFolderKeepsAbsolutePathsOnly) {
  const struct {
    const char* in;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"/home/deck/Games/Quillon/", "/home/deck/Games/Quillon", ""},
      {"  \"/home/deck/Games/Quillon\"  ", "/home/deck/Games/Quillon", ""},
      {"/home/deck/Games/../Games/./Quillon", "/home/deck/Games/Quillon", ""},
      {"/", "/", ""},
      {"Games/Quillon", "", ""},
      {"~/Games/Quillon", "", ""},
      {"", "", ""},
      {"\"\"", "", ""},
      {"D:\\Games\\Quillon\\", "", "D:\\Games\\Quillon"},
      {"\"C:\\Program Files (x86)\\Quillon\\\"", "", "C:\\Program Files (x86)\\Quillon"},
      {"d:/Games/Quillon", "", "d:\\Games\\Quillon"},
      {"D:", "", "D:\\"},
      {"D:\\", "", "D:\\"},
      {"\\\\?\\D:\\Games\\Quillon", "", "D:\\Games\\Quillon"},
      {"\\\\server\\share\\Quillon", "", ""},
      {"\\\\?\\UNC\\server\\share", "", ""},
      {"D:Games", "", ""},
      {"Games\\Quillon", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(recordFolder(c.in), onWindows ? c.windows : c.posix) << c.in;
  EXPECT_EQ(recordFolder(std::string("/a\0b", 4)), "");
}

}  // namespace
