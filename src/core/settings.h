// The code host's two addresses: its web address (source archives) and its interface address for
// repositories (the releases list). Compiled-in defaults; the environment variables
// RECOMP_WEB_URL and RECOMP_API_URL override them for mirrors and tests.
#pragma once

#include <string>

inline constexpr const char* defaultWebURL = "https://github.com/";
inline constexpr const char* defaultApiURL = "https://api.github.com/repos/";

// The web address, ending with a slash.
std::string webURL();
// The interface address for repositories, ending with a slash.
std::string apiURL();

// The override value when it is acceptable (https://, or http:// to a loopback address), with a
// slash added when it lacks one; fallback otherwise (also for an empty value). Read per call, so a
// change of the environment takes effect at the next request.
std::string hostSetting(const std::string& value, const std::string& fallback);
