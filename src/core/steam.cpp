// Steam's root, accounts and running process, as "Add to Steam" needs them.
#include "core/steam.h"

#include <charconv>

#include "base/os.h"
#include "base/path.h"
#include "core/detect.h"
#include "core/shortcuts.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/wine.h"

namespace {

// A text of digits, as a number; nullopt for anything else.
std::optional<uint64_t> digits(std::string_view s) {
  uint64_t v = 0;
  if (s.empty() || s.size() > 19) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> steamRoot() {
  const std::vector<std::string> roots = steamRoots();
  for (const std::string& r : roots)
    if (isDir(join({r, "userdata"}))) return r;
  for (const std::string& r : roots)
    if (fileExists(join({r, onWindows ? "steam.exe" : "steam.sh"}))) return r;
  return std::nullopt;
}

bool steamOffered() { return !runningUnderWine() && steamRoot().has_value(); }

std::vector<std::string> steamAccounts(const std::string& root) {
  auto users = readSteamFile(join({root, "config", "loginusers.vdf"}));
  if (users.ok())
    if (auto recent = mostRecentAccount(*users)) return {*recent};
  std::vector<std::string> out;
  auto entries = listDir(join({root, "userdata"}));
  if (!entries.ok()) return out;
  for (const DirEntry& e : *entries) {
    auto n = digits(e.name);
    // Folder 0 holds what Steam keeps before anyone signs in; a leading zero is no account's.
    if (e.dir && n && *n > 0 && *n <= 0xffffffffULL && e.name[0] != '0') out.push_back(e.name);
  }
  return out;
}

bool steamRuns() {
  if (onWindows) {
    auto pid = regDword("HKCU\\Software\\Valve\\Steam\\ActiveProcess\\pid");
    return pid && *pid != 0 && liveProcessNamed(int64_t(*pid), "steam.exe");
  }
  std::string home = homeDir();
  if (home.empty()) return false;
  auto text = readSteamFile(join({home, ".steam", "steam.pid"}), 64);
  if (!text.ok()) return false;
  std::string_view t = *text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  auto pid = digits(t);
  return pid && *pid > 0 && liveProcessNamed(int64_t(*pid), "steam");
}

Result<std::string> readSteamFile(const std::string& path, uint64_t max) {
  if (!fileExists(path)) {
    if (isDir(path)) return Error("it is a folder");
    return std::string();
  }
  auto f = File::open(path, File::Read | File::Regular);
  if (!f.ok()) return Error(f.error().reason());
  auto size = f->size();
  if (!size.ok()) return Error(size.error().reason());
  if (*size > max) return Error(strf("it is larger than %llu MB", static_cast<unsigned long long>(max >> 20)));
  std::string out;
  char buf[65536];
  for (;;) {
    auto n = f->read(buf, sizeof buf);
    if (!n.ok()) return Error(n.error().reason());
    if (*n == 0) break;
    out.append(buf, *n);
    // A file that grows while it is read is held to the same bound.
    if (out.size() > max) return Error(strf("it is larger than %llu MB", static_cast<unsigned long long>(max >> 20)));
  }
  return out;
}
