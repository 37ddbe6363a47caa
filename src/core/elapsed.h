// The short written form of a span of whole seconds shared by the work screen and the build log's
// footer: hours, minutes and seconds, each followed by its unit letter, leading zero units left out.
#pragma once

#include <cstdint>
#include <string>

// 0 → "0s", 45 → "45s", 754 → "12m34s", 3605 → "1h0m5s". A negative span (the clock was set back
// during the build) is written as "0s".
std::string elapsed(int64_t seconds);
