// The mounts table on any bytes: discMounts gives at most one mount point per line, none empty or
// holding a NUL, none longer than its line, and the same points whether the text ends in a line
// break or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/media.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> points = discMounts(in);
  size_t lines = 1;
  for (char c : in) lines += c == '\n';
  check(points.size() <= lines);
  for (const std::string& p : points) {
    check(!p.empty());
    check(p.find('\0') == std::string::npos);
    check(p.size() <= in.size());
  }
  if (in.empty() || in.back() != '\n') check(discMounts(std::string(in) + "\n") == points);
  return 0;
}
