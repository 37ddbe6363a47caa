// No registry outside Windows: every value is absent.
#include "platform/registry.h"

std::string regValue(const std::string&) { return ""; }
