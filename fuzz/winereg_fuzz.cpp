// Wine's registry files on any bytes, as they are and behind Wine's header line: wineRegValues
// gives at most its limit of values, each of a key directly under a wanted parent, in UTF-8
// without a NUL and no longer than the file could spell; wineUnescape reads no further than its
// input and its end character; mapWinePath of any value lies under the drive it names, cleaned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/utf8.h"
#include "core/lower.h"
#include "core/wine.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::vector<WineWanted> wanted = {
    {"Software\\GOG.com\\Games", "path"},
    {"Software\\Wow6432Node\\GOG.com\\Games", "path"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "InstallLocation"},
    {"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "InstallLocation"},
};

void values(std::string_view file) {
  constexpr size_t limit = 64;
  auto got = wineRegValues(file, wanted, limit);
  check(got.size() <= limit);
  WineDrives drives;
  drives[2] = "/p/drive_c";
  drives[25] = "/";
  for (const RegString& v : got) {
    check(validUtf8(v.key) && validUtf8(v.text));
    check(v.text.find('\0') == std::string::npos);
    // Each unit takes at least one byte of the file and becomes at most three bytes of UTF-8.
    check(v.text.size() <= 3 * file.size());
    std::string key = lower(v.key);
    bool under = false;
    for (const WineWanted& w : wanted) {
      std::string p = lower(w.parent) + "\\";
      under = under || (key.size() > p.size() && key.starts_with(p) && key.find('\\', p.size()) == std::string::npos);
    }
    check(under);
    std::string mapped = mapWinePath(v.text, drives);
    check(mapped.empty() || (mapped[0] == '/' && mapped == cleanFor(false, mapped)));
    std::string_view t = v.text;
    if (t.starts_with("\\\\?\\")) t.remove_prefix(4);
    if (!mapped.empty() && (t[0] == 'c' || t[0] == 'C')) check(mapped == "/p/drive_c" || mapped.starts_with("/p/drive_c/"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  values(in);
  values("WINE REGISTRY Version 2\n" + std::string(in));

  for (char end : {'"', ']'}) {
    size_t used = 0;
    auto s = wineUnescape(in, end, &used);
    if (!s) continue;
    check(used >= 1 && used <= in.size() && in[used - 1] == end);
    check(validUtf8(*s));
  }
  return 0;
}
