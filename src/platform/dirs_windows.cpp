// The user's folders and the environment on Windows; values pass through UTF-16.
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

#include "platform/dirs.h"
#include "platform/win.h"

std::string getEnv(const std::string& name) {
  std::wstring w = toWide(name);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(w.c_str(), v.data(), n);
  v.resize(n);
  return fromWide(v);
}

bool hasEnv(const std::string& name) {
  std::wstring w = toWide(name);
  return GetEnvironmentVariableW(w.c_str(), nullptr, 0) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// Both the process block (inherited by CreateProcessW) and the C runtime's copy are set.
bool setEnv(const std::string& name, const std::string& value) {
  std::wstring n = toWide(name), v = toWide(value);
  _wputenv_s(n.c_str(), v.c_str());
  return SetEnvironmentVariableW(n.c_str(), v.c_str()) != 0;
}

bool unsetEnv(const std::string& name) {
  std::wstring n = toWide(name);
  _wputenv_s(n.c_str(), L"");
  return SetEnvironmentVariableW(n.c_str(), nullptr) != 0;
}

static std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(id, 0, nullptr, &p) == S_OK && p) out = fromWide(p);
  if (p) CoTaskMemFree(p);
  return out;
}

std::string homeDir() {
  std::string h = getEnv("USERPROFILE");
  return h.empty() ? knownFolder(FOLDERID_Profile) : h;
}

std::string configDir() {
  std::string a = getEnv("APPDATA");
  return a.empty() ? knownFolder(FOLDERID_RoamingAppData) : a;
}

std::string tempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  std::string t = n ? fromWide(buf, n) : "C:\\Windows\\Temp";
  while (t.size() > 3 && t.back() == '\\') t.pop_back();
  return t;
}

std::string selfPath() {
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
  buf.resize(n);
  return fromWide(buf);
}
