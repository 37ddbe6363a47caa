// Registry reads on Windows: RegOpenKeyExW with KEY_QUERY_VALUE (or KEY_ENUMERATE_SUB_KEYS) and
// the view's flag, none for the program's own view (this 64-bit program sees the 64-bit keys; a
// name that wants the 32-bit ones says WOW6432Node itself), then RegQueryValueExW for string
// values (regValue) or DWORD values (regDword) only, or RegEnumKeyExW for the names of subkeys.
#include <windows.h>

#include <iterator>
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

// The predefined key of a root's name, case and all; null for any other name.
HKEY rootKey(const std::string& name) {
  if (name == "HKLM") return HKEY_LOCAL_MACHINE;
  if (name == "HKCU") return HKEY_CURRENT_USER;
  return nullptr;
}

REGSAM viewFlag(RegView view) {
  switch (view) {
    case RegView::bits64: return KEY_WOW64_64KEY;
    case RegView::bits32: return KEY_WOW64_32KEY;
    case RegView::own: break;
  }
  return 0;
}

// The key that p names, opened for queries in view, and the value's name; no key when the root is
// not one of the two names or the key cannot be opened.
std::unique_ptr<Key> openValueKey(const std::string& p, RegView view, std::wstring* name) {
  auto path = parseRegSpec(p);
  if (!path) return nullptr;
  HKEY root = rootKey(path->root);
  if (!root) return nullptr;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, toWide(path->key).c_str(), 0, KEY_QUERY_VALUE | viewFlag(view), &opened) != ERROR_SUCCESS)
    return nullptr;
  *name = toWide(path->value);
  return std::make_unique<Key>(opened);
}
}  // namespace

std::string regValue(const std::string& p, RegView view) {
  std::wstring name;
  std::unique_ptr<Key> opened = openValueKey(p, view, &name);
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

std::vector<std::string> regSubkeys(const std::string& rootName, const std::string& key, RegView view, size_t limit) {
  std::vector<std::string> out;
  HKEY root = rootKey(rootName);
  if (!root) return out;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, toWide(key).c_str(), 0, KEY_ENUMERATE_SUB_KEYS | viewFlag(view), &opened) != ERROR_SUCCESS)
    return out;
  Key k(opened);
  // A key's name is at most 255 characters. A subkey made or removed while the list is read may
  // be missed or shift the rest by one: the list is a snapshot no better than the registry's.
  wchar_t name[256];
  for (DWORD i = 0; out.size() < limit; i++) {
    DWORD n = DWORD(std::size(name));
    LONG r = RegEnumKeyExW(k.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_MORE_DATA) continue;  // longer than a key's name can be: passed over
    if (r != ERROR_SUCCESS) break;
    out.push_back(fromWide(name, n));
  }
  return out;
}

std::optional<uint32_t> regDword(const std::string& p) {
  std::wstring name;
  std::unique_ptr<Key> key = openValueKey(p, RegView::own, &name);
  if (!key) return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExW(key->get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_DWORD || size != sizeof value) return std::nullopt;
  return uint32_t(value);
}
