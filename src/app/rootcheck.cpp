// The build's folder checks: nothing written into the game folder, a writable root, room on its
// volume.
#include "app/rootcheck.h"

#include "base/os.h"
#include "base/path.h"
#include "core/downloads.h"
#include "core/lower.h"
#include "core/progress.h"
#include "platform/fs.h"

namespace {

constexpr const char* writeReason =
    "The build would write into the game folder (%s), which is never changed. Choose another one with "
    "\"Change\xe2\x80\xa6\".";
constexpr const char* unwritableReason =
    "The build folder %s cannot be written: %s. Choose another one with \"Change\xe2\x80\xa6\".";
constexpr const char* spaceReason =
    "The build needs about 1 GB free on %s; %s are free. Free some space or choose another folder with "
    "\"Change\xe2\x80\xa6\".";

// A volume's root: its name and one separator, or a UNC share without one, or "/".
bool volumeRoot(bool win, std::string_view p) {
  size_t v = volumeLenFor(win, p);
  if (!win) return p == "/";
  if (v == 0) return false;
  if (p.size() == v) return v > 2;  // "\\host\share"; a bare "C:" is a drive-relative path
  return p.size() == v + 1 && isSepFor(win, p[v]);
}

}  // namespace

bool insideFor(bool win, std::string_view folder, std::string_view p) {
  if (volumeRoot(win, folder)) return false;
  std::string f(folder), q(p);
  if (win) {
    f = lower(f);
    q = lower(q);
  }
  if (q == f) return true;
  return q.size() > f.size() && q.compare(0, f.size(), f) == 0 && isSepFor(win, q[f.size()]);
}

bool insideFolder(const std::string& folder, const std::string& p) {
  // A bare "D:" is that drive's root, as the folder dialog and the saved state mean it.
  return insideFor(onWindows, absolute(driveRoot(folder)), absolute(driveRoot(p)));
}

bool insideResolved(const std::string& folder, const std::string& p) {
  return insideFolder(folder, p) || insideFor(onWindows, resolved(folder), resolved(p));
}

std::string gameRefusal(const std::vector<std::string>& written, const std::string& game) {
  if (written.empty()) return "";
  if (insideFolder(game, written.front())) return insideGameNotice;
  std::string g = resolved(game);
  for (const std::string& f : written)
    if (insideFor(onWindows, g, resolved(f))) return strf(writeReason, f.c_str());
  return "";
}

std::string rootRefusal(const std::string& root, const std::string& dir, const std::string& game) {
  if (insideFolder(game, root)) return insideGameNotice;
  if (Error e = probeWritable(root)) return strf(unwritableReason, root.c_str(), e.message().c_str());
  auto v = volumeOf(root);
  if (v.ok() && v->free < buildNeeds) {
    // Only now: listing a build folder of some thousands of files is not free.
    // What the downloads folder holds is there already too: a kept archive or a cut download
    // needs no new room to be used.
    uint64_t held = treeBytes(dir) + treeBytes(join({root, downloadsFolder}));
    if (held < buildNeeds - v->free) return strf(spaceReason, v->path.c_str(), spaceText(v->free).c_str());
  }
  return "";
}
