// The reading of the mounts table, shared by every system (only Linux uses it for the scan).
#include "platform/media.h"

#include "platform/fs.h"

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
    std::string mp = unescapeMount(f[1]);
    if (mp.empty() || mp.find('\0') != std::string::npos) continue;
    out.push_back(std::move(mp));
  }
  return out;
}
