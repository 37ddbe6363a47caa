// The system's words on POSIX systems: os-release's PRETTY_NAME and uname's name and release.
#include <sys/utsname.h>

#include "platform/fs.h"
#include "platform/sysinfo.h"

std::string systemText() {
  std::string distro;
  // /etc/os-release, else the file it usually links to.
  for (const char* p : {"/etc/os-release", "/usr/lib/os-release"}) {
    auto f = File::open(p, File::Read | File::Regular);
    if (!f.ok()) continue;
    char buf[16384];
    std::string text;
    for (;;) {
      auto n = f->read(buf, sizeof buf);
      if (!n.ok() || *n == 0) break;
      text.append(buf, *n);
      if (text.size() > 65536) break;  // far more than any such file holds
    }
    distro = osReleaseValue(text, "PRETTY_NAME");
    if (distro.empty()) distro = osReleaseValue(text, "NAME");
    break;
  }
  std::string kernel;
  struct utsname u;
  if (::uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release;
  if (distro.empty() && kernel.empty()) return "unknown";
  if (distro.empty()) return kernel;
  if (kernel.empty()) return distro;
  return distro + ", " + kernel;
}
