// No registry outside Windows: every value is absent and no key has subkeys.
#include "platform/registry.h"

std::string regValue(const std::string&, RegView) { return ""; }
std::vector<std::string> regSubkeys(const std::string&, const std::string&, RegView, size_t) { return {}; }
std::optional<uint32_t> regDword(const std::string&) { return std::nullopt; }
