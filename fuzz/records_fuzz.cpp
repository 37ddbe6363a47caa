// The launchers' JSON records on any bytes: each reader names only non-empty UTF-8 paths, no more
// than the text could hold, and recordFolder keeps of them only absolute, clean ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/utf8.h"
#include "core/installed.h"
#include "core/records.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  using Reader = std::vector<std::string> (*)(std::string_view);
  for (Reader read : {epicItemFolders, heroicGogFolders, legendaryFolders, heroicSideloadFolders, heroicGamePrefixes,
                      heroicPrefixFolders}) {
    std::vector<std::string> got = read(in);
    // Each path takes at least its two quotes and a separator of the text.
    check(got.size() <= size / 3 + 1);
    for (const std::string& p : got) {
      check(!p.empty());
      check(validUtf8(p));
      check(p.size() <= size);
      std::string f = recordFolder(p);
      check(f.empty() || (f[0] == '/' && f == clean(f)));
    }
  }
  return 0;
}
