// Registry reads on Windows: RegOpenKeyExW with KEY_QUERY_VALUE and no view flag (this 64-bit
// program sees the 64-bit view; a name that wants the 32-bit one says WOW6432Node itself), then
// RegQueryValueExW for string values only.
#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/win.h"

namespace {
// Owns an opened key; closed on every path.
class Key {
 public:
  explicit Key(HKEY k) : k_(k) {}
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { RegCloseKey(k_); }
  HKEY get() const { return k_; }

 private:
  HKEY k_;
};
}  // namespace

std::string regValue(const std::string& p) {
  auto path = parseRegSpec(p);
  if (!path) return "";
  HKEY root;
  if (path->root == "HKLM") root = HKEY_LOCAL_MACHINE;
  else if (path->root == "HKCU") root = HKEY_CURRENT_USER;
  else return "";

  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, toWide(path->key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return "";
  Key key(opened);

  std::wstring name = toWide(path->value);
  // The value may grow between the two calls: ask again while the buffer is too small.
  for (int attempt = 0; attempt < 4; attempt++) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "";
    if (type != REG_SZ && type != REG_EXPAND_SZ) return "";
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = DWORD(buf.size() * sizeof(wchar_t));
    LONG r = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
    size_t n = got / sizeof(wchar_t);
    size_t end = 0;
    while (end < n && buf[end] != L'\0') end++;  // the text ends at its first NUL
    return fromWide(buf.data(), end);
  }
  return "";
}
