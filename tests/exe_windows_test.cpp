// The Windows executable itself: its version block and application manifest as Windows reads
// them, with the game's title taken from the compiled-in manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win.h"
#include "support/run.h"

namespace {

std::string versionString(const std::wstring& exe, const wchar_t* key) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) return "";
  wchar_t* value = nullptr;
  UINT len = 0;
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
  if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return "";
  return fromWide(value);
}

}  // namespace

TEST(Exe, VersionBlock) {
  std::wstring exe = toWide(built("recomp-installer"));
  EXPECT_EQ(versionString(exe, L"FileDescription"), "Quillon recomp installer");
  EXPECT_EQ(versionString(exe, L"ProductName"), "Quillon recomp");
  EXPECT_EQ(versionString(exe, L"FileVersion"), "0.1.0.0");
  EXPECT_EQ(versionString(exe, L"ProductVersion"), "0.1.0.0");
}

TEST(Exe, ApplicationManifest) {
  HMODULE m = LoadLibraryExW(toWide(built("recomp-installer")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  HRSRC res = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(res, nullptr);
  HGLOBAL g = LoadResource(m, res);
  std::string xml(static_cast<const char*>(LockResource(g)), SizeofResource(m, res));
  FreeLibrary(m);
  EXPECT_NE(xml.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // Windows 10
  // Paths past MAX_PATH without the \\?\ form, where the system allows them.
  EXPECT_NE(xml.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"),
            std::string::npos)
      << xml;
}
