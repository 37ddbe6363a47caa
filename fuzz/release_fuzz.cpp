// Fuzz target for the update check's reading of a release list: newer over any bytes, with a
// version taken from the input. Input: the version, a line feed, then the list.
//
// Besides not crashing, every answer must keep newer's contract: a tag and a page together or
// neither; an announced tag differs from the version and its page is an https:// address; and
// asking again with the announced tag as the version announces nothing, since the same release
// decides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  if (nl == std::string_view::npos || nl > 64) return 0;
  std::string version(in.substr(0, nl));
  std::string_view list = in.substr(nl + 1);

  auto [tag, url] = newer(list, version);
  if (tag.empty() != url.empty()) std::abort();
  if (tag.empty()) return 0;
  if (tag == version) std::abort();
  if (url.rfind("https://", 0) != 0) std::abort();
  auto again = newer(list, tag);
  if (!again.first.empty() || !again.second.empty()) std::abort();
  return 0;
}
