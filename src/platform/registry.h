// Reading one string or DWORD value of the Windows registry, named as ROOT\key\path\value. Other
// systems have no registry: every value is absent there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The parts of a value's name: the root ("HKLM", "HKCU"; case as written), the key path (empty
// for the root key itself) and the value name (empty for the key's default value).
struct RegSpec {
  std::string root, key, value;
};
// nullopt when p holds no backslash.
std::optional<RegSpec> parseRegSpec(std::string_view p);

// The text of a REG_SZ or REG_EXPAND_SZ value (unexpanded, cut at its first NUL), read with
// query access in the 64-bit view; "" for anything missing, unreadable or of another type.
std::string regValue(const std::string& p);
// The number of a REG_DWORD value, read like regValue; nullopt for anything missing, unreadable
// or of another type.
std::optional<uint32_t> regDword(const std::string& p);
