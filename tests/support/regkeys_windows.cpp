// Writing and removing the tests' own registry keys through the registry functions themselves.
#include "support/regkeys.h"

#include <gtest/gtest.h>

void setRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size,
                 REGSAM view) {
  HKEY k = nullptr;
  LONG r = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &k, nullptr);
  ASSERT_EQ(r, ERROR_SUCCESS) << "create key";
  r = RegSetValueExW(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
  ASSERT_EQ(r, ERROR_SUCCESS) << "set value";
}

void setRegText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text, DWORD type,
                REGSAM view) {
  setRegValue(root, key, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)), view);
}

void removeRegKey(HKEY root, const std::wstring& key, REGSAM view) {
  if (view == 0) {
    RegDeleteTreeW(root, key.c_str());
    return;
  }
  // The view belongs to the handle that is opened with it, not to the keys opened below it: the
  // parent is opened in the view, and the key removed beneath that handle.
  size_t cut = key.rfind(L'\\');
  std::wstring parent = cut == std::wstring::npos ? L"" : key.substr(0, cut);
  std::wstring leaf = cut == std::wstring::npos ? key : key.substr(cut + 1);
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, parent.empty() ? nullptr : parent.c_str(), 0, KEY_ALL_ACCESS | view, &k) == ERROR_SUCCESS) {
    RegDeleteTreeW(k, leaf.c_str());
    RegCloseKey(k);
  }
}

bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}
