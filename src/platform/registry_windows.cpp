// Registry reads on Windows: RegOpenKeyExW with KEY_QUERY_VALUE and no view flag (this 64-bit
// program sees the 64-bit view; a name that wants the 32-bit one says WOW6432Node itself), then
// RegQueryValueExW for string values (regValue) or DWORD values (regDword) only.
#include <windows.h>

#include <memory>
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

// The key that p names, opened for queries, and the value's name; no key when the root is not one of
// the two names or the key cannot be opened.
std::unique_ptr<Key> openKey(const std::string& p, std::wstring* name) {
  auto path = parseRegSpec(p);
  if (!path) return nullptr;
  HKEY root;
  if (path->root == "HKLM") root = HKEY_LOCAL_MACHINE;
  else if (path->root == "HKCU") root = HKEY_CURRENT_USER;
  else return nullptr;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, toWide(path->key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return nullptr;
  *name = toWide(path->value);
  return std::make_unique<Key>(opened);
}

}  // namespace

std::string regValue(const std::string& p) {
  std::wstring name;
  std::unique_ptr<Key> opened = openKey(p, &name);
  if (!opened) return "";
  const Key& key = *opened;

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

std::optional<uint32_t> regDword(const std::string& p) {
  std::wstring name;
  std::unique_ptr<Key> key = openKey(p, &name);
  if (!key) return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExW(key->get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_DWORD || size != sizeof value) return std::nullopt;
  return uint32_t(value);
}
