// No registry outside Windows: every value is absent.
#include "platform/registry.h"

std::string regValue(const std::string&) { return ""; }
std::optional<uint32_t> regDword(const std::string&) { return std::nullopt; }
