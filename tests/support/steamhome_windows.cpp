// A fake Steam on Windows: the real registry's SteamPath names it and ActiveProcess's pid says
// whether it runs, as Steam itself keeps them; both values are put back as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/win.h"
#include "support/steamhome.h"
#include "support/tmp.h"

namespace {

// Borrows two registry values of the current user while a FakeSteam lives. The constructor saves
// SteamPath and the pid before overwriting them, and the destructor writes the saved ones back or
// deletes those that were absent. All writes go through setValue, which creates a missing key.
const wchar_t* const steamKey = L"Software\\Valve\\Steam";
const wchar_t* const activeKey = L"Software\\Valve\\Steam\\ActiveProcess";

void setValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  ASSERT_EQ(r, ERROR_SUCCESS) << "create key";
  r = RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size);
  // Closed before the check, since a failing ASSERT_EQ returns from this function at once.
  RegCloseKey(k);
  ASSERT_EQ(r, ERROR_SUCCESS) << "set value";
}

void setText(const wchar_t* key, const wchar_t* name, const std::string& text) {
  std::wstring w = toWide(text);
  // REG_SZ data is counted in bytes, ending NUL included: 8 characters give (8 + 1) * 2 = 18.
  setValue(key, name, REG_SZ, w.c_str(), DWORD((w.size() + 1) * sizeof(wchar_t)));
}

void setDword(const wchar_t* key, const wchar_t* name, DWORD v) { setValue(key, name, REG_DWORD, &v, sizeof v); }

}  // namespace

struct FakeSteam::Saved {
  std::optional<std::string> path;
  std::optional<uint32_t> pid;
};

FakeSteam::FakeSteam(const std::string& folder) : saved_(std::make_unique<Saved>()) {
  std::string had = regValue("HKCU\\Software\\Valve\\Steam\\SteamPath");
  // An empty answer leaves path unset, so the destructor deletes the value instead of restoring
  // it.
  if (!had.empty()) saved_->path = had;
  saved_->pid = regDword("HKCU\\Software\\Valve\\Steam\\ActiveProcess\\pid");
  root_ = join({folder, "Steam"});
  (void)makeDirs(root_);
  for (char& c : root_)
    if (c == '\\') c = '/';
  setText(steamKey, L"SteamPath", root_);
  setDword(activeKey, L"pid", 0);
}

FakeSteam::~FakeSteam() {
  if (saved_->path) setText(steamKey, L"SteamPath", *saved_->path);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, steamKey, L"SteamPath");
  if (saved_->pid) setDword(activeKey, L"pid", *saved_->pid);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, activeKey, L"pid");
}

std::string FakeSteam::config(const std::string& account) const { return join({root_, "userdata", account, "config"}); }

void FakeSteam::runningAs(int64_t pid) { setDword(activeKey, L"pid", DWORD(pid)); }

// Only the value goes; the folder stays, and the destructor still puts back the saved path.
void FakeSteam::uninstall() { RegDeleteKeyValueW(HKEY_CURRENT_USER, steamKey, L"SteamPath"); }
