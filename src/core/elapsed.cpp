// The written form of elapsed seconds.
#include "core/elapsed.h"

#include "base/error.h"

std::string elapsed(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return strf("%lldh%lldm%llds", (long long)h, (long long)m, (long long)s);
  if (m > 0) return strf("%lldm%llds", (long long)m, (long long)s);
  return strf("%llds", (long long)s);
}
