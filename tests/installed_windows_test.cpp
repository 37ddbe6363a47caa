// The search of the launchers' records on Windows, through the real registry (Wine's, under
// Wine): the views and subkey lists it reads, GOG's keys in both views, Epic's manifests with
// %ProgramData% pointed at a folder of the test's, the installed programs (HKLM in both views,
// HKCU), every app of a Steam library that the registry names, and the order of the sources. Every
// key the tests write is removed again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/path.h"
#include "core/installed.h"
#include "core/manifest.h"
#include "platform/registry.h"
#include "platform/win.h"
#include "support/proc.h"
#include "support/regkeys.h"
#include "support/tmp.h"

namespace {

using Found = std::pair<std::string, std::string>;

const std::wstring gogGames = L"SOFTWARE\\GOG.com\\Games";
const std::wstring uninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

Manifest quillon() {
  Manifest m;
  m.Game.Name = "Quillon (CD)";
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  return m;
}

// The keys of the tests' own (subkeys named RecompTest*), removed when the test ends; GOG's key
// itself too when the test made it. %ProgramData% points at a folder of the test's, so that no
// Epic manifest of the machine's is read.
class WindowsLaunchers : public ::testing::Test {
 protected:
  WindowsLaunchers() : programData_("ProgramData", t / "ProgramData") {}
  void SetUp() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
      gogHad_[view == KEY_WOW64_64KEY] = regKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com", view);
    steamPath_ = regValue("HKCU\\Software\\Valve\\Steam\\SteamPath");
  }
  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      for (const wchar_t* sub : {L"RecompTest1", L"RecompTest2"}) {
        removeRegKey(HKEY_LOCAL_MACHINE, gogGames + L"\\" + sub, view);
        removeRegKey(HKEY_LOCAL_MACHINE, uninstall + L"\\" + sub, view);
      }
      if (!gogHad_[view == KEY_WOW64_64KEY]) removeRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com", view);
    }
    removeRegKey(HKEY_CURRENT_USER, uninstall + L"\\RecompTest1");
    if (steamPath_.empty()) RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath");
    else setRegText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", toWide(steamPath_));
  }

  // The game's proof file in the folder rel of the test's folder; the folder.
  std::string game(const std::string& rel) {
    put(t / (rel + "/FILE0001.EXE"));
    return t / rel;
  }
  // An Epic manifest as the launcher writes it, naming folder.
  void epic(const std::string& folder) {
    std::string item = slurp(join({FIXTURES_DIR, "launchers", "epic", "3C5A1B0E4D2F4A6B8C9D0E1F2A3B4C5D.item"}));
    std::string escaped;
    for (char c : folder) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string was = "C:\\\\Program Files\\\\Epic Games\\\\Quillon";
    for (size_t at = 0; (at = item.find(was, at)) != std::string::npos; at += escaped.size())
      item.replace(at, was.size(), escaped);
    put(t / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/3C5A1B0E4D2F4A6B8C9D0E1F2A3B4C5D.item", item);
  }

  TempDir t;

 private:
  ScopedEnv programData_;
  bool gogHad_[2] = {false, false};
  std::string steamPath_;
};

// Both views of HKLM and the subkeys of a key, as GOG's and the Uninstall keys are read.
TEST_F(WindowsLaunchers, ViewsAndSubkeys) {
  setRegText(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", L"path", L"C:\\Thirty-two", REG_SZ, KEY_WOW64_32KEY);
  setRegText(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest2", L"path", L"C:\\Sixty-four", REG_SZ, KEY_WOW64_64KEY);
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\GOG.com\\Games\\RecompTest1\\path", RegView::bits32), "C:\\Thirty-two");
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\GOG.com\\Games\\RecompTest1\\path", RegView::bits64), "");
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\GOG.com\\Games\\RecompTest2\\path", RegView::bits64), "C:\\Sixty-four");
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\GOG.com\\Games\\RecompTest2\\path", RegView::own), "C:\\Sixty-four");
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\RecompTest1\\path", RegView::own), "C:\\Thirty-two");

  auto has = [](const std::vector<std::string>& v, const char* name) {
    return std::find(v.begin(), v.end(), name) != v.end();
  };
  auto in32 = regSubkeys("HKLM", "SOFTWARE\\GOG.com\\Games", RegView::bits32, 100);
  auto in64 = regSubkeys("HKLM", "SOFTWARE\\GOG.com\\Games", RegView::bits64, 100);
  EXPECT_TRUE(has(in32, "RecompTest1") && !has(in32, "RecompTest2"));
  EXPECT_TRUE(has(in64, "RecompTest2") && !has(in64, "RecompTest1"));
  EXPECT_EQ(regSubkeys("HKLM", "SOFTWARE\\GOG.com\\Games", RegView::bits32, 0).size(), 0u);
  EXPECT_TRUE(regSubkeys("HKLM", "SOFTWARE\\RecompNoSuchKey", RegView::bits64, 100).empty());
  EXPECT_TRUE(regSubkeys("hklm", "SOFTWARE\\GOG.com\\Games", RegView::bits32, 100).empty());
}

// Each Windows source on its own finds the game with its words.
TEST_F(WindowsLaunchers, EachSourceFindsTheGame) {
  {
    std::string dir = game("GOG Games/Quillon");
    setRegText(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", L"path", toWide(dir), REG_SZ, KEY_WOW64_32KEY);
    EXPECT_EQ(findInstalled(quillon()), (Found{dir, "Found in your GOG library"})) << "GOG, 32-bit view";
    removeRegKey(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", KEY_WOW64_32KEY);
    setRegText(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", L"path", toWide(dir) + L"\\", REG_SZ, KEY_WOW64_64KEY);
    EXPECT_EQ(findInstalled(quillon()), (Found{dir, "Found in your GOG library"})) << "GOG, 64-bit view";
    removeRegKey(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", KEY_WOW64_64KEY);
  }
  {
    std::string dir = game("Epic Games/Quillon");
    epic(dir);
    EXPECT_EQ(findInstalled(quillon()), (Found{dir, "Found in your Epic Games library"}));
    removeAll(t / "ProgramData");
  }
  const struct {
    HKEY root;
    REGSAM view;
    const char* name;
  } programs[] = {
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM, 64-bit view"},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKLM, 32-bit view"},
      {HKEY_CURRENT_USER, 0, "HKCU"},
  };
  for (const auto& p : programs) {
    std::string dir = game(std::string("Programs/") + p.name);
    // As Inno Setup writes it: a trailing backslash; some installers quote it.
    setRegText(p.root, uninstall + L"\\RecompTest1", L"InstallLocation", L"\"" + toWide(dir) + L"\\\"", REG_SZ, p.view);
    EXPECT_EQ(findInstalled(quillon()), (Found{dir, "Found among your installed programs"})) << p.name;
    removeRegKey(p.root, uninstall + L"\\RecompTest1", p.view);
  }
}

// Every app of a Steam library that Steam's own registry value leads to.
TEST_F(WindowsLaunchers, EveryAppOfASteamLibrary) {
  std::string steam = t / "Steam";
  std::string lib = t / "Library Two";
  std::string doubled;
  for (char c : lib) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  put(join({steam, "steamapps", "libraryfolders.vdf"}),
      "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + doubled + "\"\n\t}\n}\n");
  setRegText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", toWide(steam));
  put(join({steam, "steamapps", "common", "Other", "other.exe"}));
  std::string dir = game("Library Two/steamapps/common/Quillon Gold");
  EXPECT_EQ(findInstalled(quillon()), (Found{dir, "Found in your Steam library"}));
}

// With the game in every source, GOG's record is taken first, then Epic's, then the installed
// programs'.
TEST_F(WindowsLaunchers, SourcesInOrder) {
  std::string gog = game("GOG Games/Quillon"), epicDir = game("Epic Games/Quillon"), installed = game("Quillon");
  setRegText(HKEY_LOCAL_MACHINE, uninstall + L"\\RecompTest1", L"InstallLocation", toWide(installed), REG_SZ,
             KEY_WOW64_64KEY);
  epic(epicDir);
  setRegText(HKEY_LOCAL_MACHINE, gogGames + L"\\RecompTest1", L"path", toWide(gog), REG_SZ, KEY_WOW64_32KEY);
  EXPECT_EQ(findInstalled(quillon()), (Found{gog, "Found in your GOG library"}));
  removeAll(join({gog, "FILE0001.EXE"}));
  EXPECT_EQ(findInstalled(quillon()), (Found{epicDir, "Found in your Epic Games library"}));
  removeAll(join({epicDir, "FILE0001.EXE"}));
  EXPECT_EQ(findInstalled(quillon()), (Found{installed, "Found among your installed programs"}));
}

// A relative InstallLocation would be taken from the installer's current folder: passed over, even
// where that folder holds the game; so is a share on the network.
TEST_F(WindowsLaunchers, RelativeAndNetworkPathsArePassedOver) {
  game("cwd/Quillon");
  setRegText(HKEY_LOCAL_MACHINE, uninstall + L"\\RecompTest1", L"InstallLocation", L"Quillon", REG_SZ, KEY_WOW64_64KEY);
  setRegText(HKEY_LOCAL_MACHINE, uninstall + L"\\RecompTest2", L"InstallLocation", L"\\\\recomp-no-such-host\\share",
             REG_SZ, KEY_WOW64_64KEY);
  wchar_t was[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, was), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(toWide(t / "cwd").c_str()));
  Found got = findInstalled(quillon());
  ASSERT_TRUE(SetCurrentDirectoryW(was));
  EXPECT_EQ(got, (Found{"", ""}));
}

}  // namespace
