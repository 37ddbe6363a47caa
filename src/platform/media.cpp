// The reading of the mounts table, shared by every system (only Linux uses it for the scan).
#include "platform/media.h"

namespace {

// One field of a mounts line with its octal escapes (a backslash and three octal digits, as the
// kernel writes a space, a tab, a line break or a backslash in a mount point) decoded.
std::string unescape(std::string_view f) {
  std::string out;
  out.reserve(f.size());
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (size_t i = 0; i < f.size(); i++) {
    if (f[i] == '\\' && i + 3 < f.size() && octal(f[i + 1]) && octal(f[i + 2]) && octal(f[i + 3])) {
      int v = (f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0');
      if (v > 0 && v < 256) {
        out.push_back(char(v));
        i += 3;
        continue;
      }
    }
    out.push_back(f[i]);
  }
  return out;
}

}  // namespace

std::vector<std::string> discMounts(std::string_view t) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < t.size()) {
    size_t nl = t.find('\n', from);
    std::string_view line = t.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
    from = nl == std::string_view::npos ? t.size() : nl + 1;
    // device, mount point, type, options, ...; fields are separated by single spaces.
    std::string_view f[3];
    size_t at = 0;
    int n = 0;
    for (; n < 3 && at <= line.size(); n++) {
      size_t sp = line.find(' ', at);
      if (sp == std::string_view::npos) {
        f[n] = line.substr(at);
        at = line.size() + 1;
      } else {
        f[n] = line.substr(at, sp - at);
        at = sp + 1;
      }
    }
    if (n < 3 || f[1].empty()) continue;
    if (f[2] != "iso9660" && f[2] != "udf") continue;
    std::string mp = unescape(f[1]);
    if (mp.empty() || mp.find('\0') != std::string::npos) continue;
    out.push_back(std::move(mp));
  }
  return out;
}
