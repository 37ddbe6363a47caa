// Lutris's game files on any bytes: lutrisGame returns or refuses, never crashes, exhausts the
// stack or takes the process's memory (yaml-cpp's aliases are shared nodes), and no text it reads
// is longer than the file that spelt it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/lutris.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto g = lutrisGame(in);
  if (g) {
    check(g->exe.size() <= size);
    check(g->prefix.size() <= size);
  }
  return 0;
}
