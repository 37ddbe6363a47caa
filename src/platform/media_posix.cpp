// Removable media on Linux: the folders under /media/$USER, /run/media/$USER and /media (where
// desktops and udisks mount them), then mounted iso9660 and udf file systems (discs mounted by
// hand or by fstab, say at /mnt/cdrom).
#include <pwd.h>
#include <unistd.h>

#include <set>

#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/media.h"

namespace {

std::string mediaBase;

std::string userName() {
  std::string u = getEnv("USER");
  if (!u.empty() && u.find('/') == std::string::npos) return u;
  std::vector<char> buf(16384);
  struct passwd pw, *got = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &got) == 0 && got && got->pw_name) {
    u = got->pw_name;
    if (u.find('/') == std::string::npos) return u;
  }
  return "";
}

}  // namespace

void setMediaBase(const std::string& b) { mediaBase = b; }

void quietMissingMedia() {}

QuietDrives::QuietDrives() = default;
QuietDrives::~QuietDrives() = default;

std::vector<Medium> media() {
  std::vector<Medium> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& p) {
    if (seen.insert(p).second) out.push_back(Medium{p, p});
  };
  std::string user = userName();
  std::vector<std::string> parents;
  if (!user.empty()) {
    parents.push_back(mediaBase + "/media/" + user);
    parents.push_back(mediaBase + "/run/media/" + user);
  }
  parents.push_back(mediaBase + "/media");
  for (const std::string& parent : parents) {
    auto entries = listDir(parent);
    if (!entries.ok()) continue;
    for (const DirEntry& e : *entries) {
      // /media/$USER is the first parent itself, not a medium.
      if (!e.dir || (parent == mediaBase + "/media" && e.name == user)) continue;
      add(join({parent, e.name}));
    }
  }
  if (auto mounts = readFile(mediaBase + "/proc/self/mounts"); mounts.ok())
    for (const std::string& mp : discMounts(*mounts)) add(mp);
  return out;
}
