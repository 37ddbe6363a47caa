// Reading the Windows registry: one string or DWORD value named as ROOT\key\path\value, and the
// names of a key's subkeys, in the program's own view or in a named one. Other systems have no
// registry: every value is absent there and no key has subkeys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts of a value's name: the root ("HKLM", "HKCU"; case as written), the key path (empty
// for the root key itself) and the value name (empty for the key's default value).
struct RegSpec {
  std::string root, key, value;
};
// nullopt when p holds no backslash.
std::optional<RegSpec> parseRegSpec(std::string_view p);

// Which view of the registry a read sees on 64-bit Windows. own: this program's (the 64-bit one;
// a name that wants the 32-bit keys says WOW6432Node itself); bits64 and bits32: that view, as
// KEY_WOW64_64KEY and KEY_WOW64_32KEY choose it (HKCU's software keys are shared by both).
enum class RegView { own, bits64, bits32 };

// The text of a REG_SZ or REG_EXPAND_SZ value (unexpanded, cut at its first NUL), read with
// query access in the given view; "" for anything missing, unreadable or of another type.
std::string regValue(const std::string& p, RegView view = RegView::own);
// The names of the subkeys of root ("HKLM", "HKCU") and key, in the registry's order, at most
// limit of them; none when the key is missing or cannot be listed.
std::vector<std::string> regSubkeys(const std::string& root, const std::string& key, RegView view, size_t limit);
// The number of a REG_DWORD value, read like regValue in the program's own view; nullopt for
// anything missing, unreadable or of another type.
std::optional<uint32_t> regDword(const std::string& p);
