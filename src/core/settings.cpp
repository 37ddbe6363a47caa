// The code host's addresses: defaults and their environment overrides.
#include "core/settings.h"

#include "base/url.h"
#include "platform/dirs.h"

std::string hostSetting(const std::string& value, const std::string& fallback) {
  // A plain-http address off this machine would let anyone on the way swap the sources that the
  // installer builds and runs, so only https or loopback (tests, local mirrors) is taken.
  if (value.empty() || !isSafeUrl(value)) return fallback;
  if (value.back() != '/') return value + "/";
  return value;
}

std::string webURL() { return hostSetting(getEnv("RECOMP_WEB_URL"), defaultWebURL); }
std::string apiURL() { return hostSetting(getEnv("RECOMP_API_URL"), defaultApiURL); }
