// Fuzz target for the reading of a refusing code host's headers: httpDate and retryIn over any
// bytes. Input: the values of Retry-After, X-RateLimit-Reset and Date, each ended by a line feed
// (what is missing is ""), the rest taken as this computer's clock.
//
// Besides not crashing: a wait is never negative, and a Retry-After that is a date waits as long
// as that date is ahead of the answer's Date (none when it is behind).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/retry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view part[3];
  for (std::string_view& p : part) {
    size_t nl = in.find('\n');
    p = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  }
  int64_t now = 0;
  for (char c : in.substr(0, 12)) now = now * 31 + static_cast<unsigned char>(c);

  auto wait = retryIn(part[0], part[1], part[2], now);
  if (wait && *wait < 0) std::abort();
  auto when = httpDate(part[0]), date = httpDate(part[2]);
  if (when && date && wait) {
    int64_t ahead = *when - *date;
    if (*wait != (ahead < 0 ? 0 : ahead)) std::abort();
  }
  return 0;
}
