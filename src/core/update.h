// The update check: asks the code host's releases interface once per run whether a release other
// than this installer's version is the newest published one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The most of a release list that the check reads; a longer one announces nothing.
inline constexpr size_t releaseListCap = size_t(4) << 20;

// The tag and web page of the release to announce for repo ("owner/name"), or two empty texts
// when there is none or the request fails in any way. Waits at most 5 seconds, however the data
// comes, and reads at most releaseListCap bytes.
std::pair<std::string, std::string> latest(const std::string& repo, const std::string& version);

// Picks the release to announce from a releases list (JSON, newest first): the first release
// that is not a draft decides; it is announced when its tag differs from version in any byte and
// its page is an https:// address. Two empty texts otherwise, also for a body that is not JSON.
std::pair<std::string, std::string> newer(std::string_view list, const std::string& version);
