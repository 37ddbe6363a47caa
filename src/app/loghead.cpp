// The build log's header and the lines that say how each source's archive was got.
#include "app/loghead.h"

#include <chrono>

#include "app/app.h"
#include "base/error.h"
#include "base/path.h"
#include "config.h"
#include "core/downloads.h"
#include "core/progress.h"
#include "platform/fs.h"
#include "platform/sysinfo.h"

namespace {

// A size for the log: in bytes below a megabyte (where "0.0 MB" would say nothing), else in MB
// as the step line counts them.
std::string mb(int64_t bytes) {
  if (bytes < 1000000) return strf("%lld bytes", static_cast<long long>(bytes < 0 ? 0 : bytes));
  return megabytes(bytes, true) + " MB";
}

// What the downloads folder holds for a source, as the build starts.
std::string plan(const Held& h) {
  switch (h.kind) {
    case Held::Kind::Kept: return "the archive kept in downloads (" + mb(h.bytes) + "), to reuse";
    case Held::Kind::Part:
      if (h.length > 0) return mb(h.bytes) + " of " + mb(h.length) + " of a cut download, to resume";
      return mb(h.bytes) + " of a cut download, to resume";
    case Held::Kind::Nothing: break;
  }
  return "to download";
}

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> logHeaderLines(const BuildJob& job) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("installer", version);
  out.emplace_back("system", systemText());
  // The root may not exist yet: the build makes it.
  std::string room = "not made yet";
  if (isDir(job.root)) {
    auto v = volumeOf(job.root);
    room = v.ok() ? spaceText(v->free) + " free" : "free space unknown";
  }
  out.emplace_back("build root", job.root + " (" + room + ")");
  out.emplace_back("game folder", job.game + (job.found.empty() ? "" : " (" + job.found + ")"));
  if (!job.release.empty()) out.emplace_back("release", job.release);
  const std::string downloads = join({job.root, downloadsFolder});
  const int64_t now = unixNow();
  for (const Source& s : job.sources) {
    std::string how = isDir(join({job.root, s.Dir, ".git"})) ? "a checkout, left alone"
                                                               : plan(heldFor(downloads, s.Repo, s.Ref, now));
    out.emplace_back("source", s.Repo + " at " + s.Ref + ": " + how);
  }
  return out;
}

std::string logHeader(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string s;
  for (const auto& [name, text] : lines) s += name + ": " + text + "\n";
  return s;
}

std::string fetchLines(const FetchReport& r) {
  std::string s;
  for (const std::string& n : r.notes) s += "  " + n + "\n";
  switch (r.how) {
    case FetchReport::How::Nothing: break;
    case FetchReport::How::Checkout: s += "  a checkout: left alone\n"; break;
    case FetchReport::How::Reused: s += "  reused the archive kept in downloads (" + mb(r.size) + "): no request made\n"; break;
    case FetchReport::How::Resumed:
      s += "  resumed at " + mb(r.held) + ": " + mb(r.got) + " more downloaded, " + mb(r.size) + " in all\n";
      break;
    case FetchReport::How::Downloaded: s += "  downloaded " + mb(r.got) + "\n"; break;
  }
  return s;
}

std::string leftLine(const std::string& downloads, const std::string& repo, const std::string& ref) {
  Held h = heldFor(downloads, repo, ref, unixNow());
  if (h.kind == Held::Kind::Nothing) return "";
  return "  left in downloads: " + plan(h) + "\n";
}
