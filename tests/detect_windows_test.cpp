// Game detection on Windows against the real registry: string types, views, roots, missing keys,
// findGame through a registry value and through a Steam library that the registry names.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/path.h"
#include "core/detect.h"
#include "core/manifest.h"
#include "platform/registry.h"
#include "platform/win.h"
#include "support/regkeys.h"
#include "support/tmp.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void TearDown() override {
    removeRegKey(HKEY_CURRENT_USER, L"Software\\RecompDetectTest");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, nullptr, L"RecompRootValue");
    removeRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RecompDetectTest32", KEY_WOW64_32KEY);
  }
};

TEST_F(Registry, ReadsStringValuesOnly) {
  const std::wstring key = L"Software\\RecompDetectTest";
  setRegText(HKEY_CURRENT_USER, key, L"Sz", L"C:\\Games\\Quillon \u00e9");
  setRegText(HKEY_CURRENT_USER, key, L"Expand", L"%SystemRoot%\\Quillon", REG_EXPAND_SZ);
  DWORD dw = 42;
  setRegValue(HKEY_CURRENT_USER, key, L"Dword", REG_DWORD, &dw, sizeof dw);
  const wchar_t nul[] = L"first\0second";
  setRegValue(HKEY_CURRENT_USER, key, L"Nul", REG_SZ, nul, sizeof nul);
  const wchar_t multi[] = L"a\0b\0";
  setRegValue(HKEY_CURRENT_USER, key, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  setRegText(HKEY_CURRENT_USER, key, L"", L"the default");
  setRegText(HKEY_CURRENT_USER, L"", L"RecompRootValue", L"at the root");

  const std::pair<const char*, std::string> cases[] = {
      {"HKCU\\Software\\RecompDetectTest\\Sz", "C:\\Games\\Quillon \xC3\xA9"},
      {"HKCU\\Software\\RecompDetectTest\\Expand", "%SystemRoot%\\Quillon"},  // not expanded
      {"HKCU\\Software\\RecompDetectTest\\Dword", ""},
      {"HKCU\\Software\\RecompDetectTest\\Multi", ""},
      {"HKCU\\Software\\RecompDetectTest\\Nul", "first"},
      {"HKCU\\Software\\RecompDetectTest\\", "the default"},
      {"HKCU\\Software\\RecompDetectTest\\Missing", ""},
      {"HKCU\\Software\\NoSuchKeyHere\\Sz", ""},
      {"hkcu\\Software\\RecompDetectTest\\Sz", ""},  // root names are exact
      {"HKEY_CURRENT_USER\\Software\\RecompDetectTest\\Sz", ""},
      {"HKCU\\RecompRootValue", "at the root"},  // a value of the root key itself
      {"RecompRootValue", ""},
      {"", ""},
  };
  for (auto& [path, want] : cases) EXPECT_EQ(regValue(path), want) << path;
}

// The 64-bit view is read; the 32-bit one only when the name says WOW6432Node.
TEST_F(Registry, SixtyFourBitViewUnlessNamed) {
  setRegText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RecompDetectTest32", L"InstallPath", L"C:\\Q32", REG_SZ, KEY_WOW64_32KEY);
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\WOW6432Node\\RecompDetectTest32\\InstallPath"), "C:\\Q32");
  EXPECT_EQ(regValue("HKLM\\SOFTWARE\\RecompDetectTest32\\InstallPath"), "");
}

TEST_F(Registry, FindGameThroughAValueWithTrailingBackslashes) {
  TempDir t;
  put(t / "Quillon/FILE0001.EXE");
  const std::wstring key = L"Software\\RecompDetectTest";
  setRegText(HKEY_CURRENT_USER, key, L"Game", toWide(t / "Quillon") + L"\\\\");
  setRegText(HKEY_CURRENT_USER, key, L"Slashes", L"\\\\\\");
  setRegText(HKEY_CURRENT_USER, key, L"Elsewhere", toWide(t.path()));

  Manifest m;
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  m.Game.Registry = {"HKCU\\Software\\RecompDetectTest\\Missing", "HKCU\\Software\\RecompDetectTest\\Slashes",
                     "HKCU\\Software\\RecompDetectTest\\Elsewhere", "HKCU\\Software\\RecompDetectTest\\Game"};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{t / "Quillon", "Found on this computer"}));

  // Only backslashes: nothing is left, and the empty text is never a game.
  m.Game.Registry = {"HKCU\\Software\\RecompDetectTest\\Slashes"};
  m.Game.Files = {};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
}

// Steam's own registry value leads to its library list; the registry entries come first.
class SteamRegistry : public Registry {
 protected:
  void SetUp() override {
    had_ = regValue("HKCU\\Software\\Valve\\Steam\\SteamPath");
    hadKey_ = had_.size() > 0;
  }
  void TearDown() override {
    if (hadKey_) setRegText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", toWide(had_));
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath");
    Registry::TearDown();
  }
  std::string had_;
  bool hadKey_ = false;
};

TEST_F(SteamRegistry, LibrariesFromTheSteamPathValue) {
  TempDir t;
  std::string steam = t / "Steam";
  std::string lib = t / "Library Two";
  std::string vdf = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                    lib + "\"\n\t}\n}\n";
  // Written as Steam writes it: every backslash doubled.
  std::string doubled;
  for (char c : vdf) {
    doubled.push_back(c);
    if (c == '\\') doubled.push_back(c);
  }
  put(join({steam, "steamapps", "libraryfolders.vdf"}), doubled);
  // Steam keeps its own path with forward slashes.
  std::string forward = steam;
  for (char& c : forward)
    if (c == '\\') c = '/';
  setRegText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", toWide(forward));

  std::vector<std::string> libs = steamLibraries();
  ASSERT_GE(libs.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(libs.begin(), libs.begin() + 3), (std::vector<std::string>{forward, steam, lib}));

  Manifest m;
  m.Game.Files = {"FILE0001.EXE"};
  m.Game.Steam = "Quillon";
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
  put(join({lib, "steamapps", "common", "Quillon", "FILE0001.EXE"}));
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{join({lib, "steamapps", "common", "Quillon"}),
                                                               "Found in your Steam library"}));

  // A registry entry that holds the game wins over Steam.
  put(t / "Installed/FILE0001.EXE");
  setRegText(HKEY_CURRENT_USER, L"Software\\RecompDetectTest", L"Game", toWide(t / "Installed"));
  m.Game.Registry = {"HKCU\\Software\\RecompDetectTest\\Game"};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{t / "Installed", "Found on this computer"}));
}

}  // namespace
