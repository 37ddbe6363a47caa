// Identifying the release a game folder holds: the lookup without regard to case, one read of
// each named file into the system's SHA-256, and the comparison with the manifest's releases.
#include "core/variant.h"

#include <map>
#include <memory>

#include "base/path.h"
#include "core/log.h"
#include "core/lower.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "platform/sha256.h"

namespace {

// Folder listings of one check, each folder listed once however many files are looked up in it.
class Listings {
 public:
  const std::vector<DirEntry>* of(const std::string& folder) {
    auto it = cache_.find(folder);
    if (it == cache_.end()) {
      auto l = listDir(folder);
      it = cache_.emplace(folder, l.ok() ? std::make_unique<std::vector<DirEntry>>(std::move(*l)) : nullptr).first;
    }
    return it->second.get();
  }

 private:
  std::map<std::string, std::unique_ptr<std::vector<DirEntry>>> cache_;
};

std::string findIn(Listings& lists, const std::string& dir, std::string_view rel) {
  std::string folder = dir, found;
  while (!rel.empty()) {
    size_t slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
    const bool last = rel.empty();
    const std::vector<DirEntry>* entries = lists.of(folder);
    if (!entries) return "";
    const DirEntry* hit = nullptr;
    const std::string want = lower(part);
    for (const DirEntry& e : *entries) {
      if (last && e.dir) continue;
      if (e.name == part) {
        hit = &e;
        break;
      }
      if (!hit && lower(e.name) == want) hit = &e;
    }
    if (!hit) return "";
    folder = join({folder, hit->name});
    found = found.empty() ? hit->name : join({found, hit->name});
  }
  return found;
}

// One file that some release names.
struct Wanted {
  std::string shown;   // as found on disk, else as the manifest writes it
  std::string path;    // the file found; "" when missing
  std::string digest;  // lower-case hex; "" when missing or unreadable
};

}  // namespace

std::string findNoCase(const std::string& dir, std::string_view rel) {
  Listings lists;
  return findIn(lists, dir, rel);
}

CopyAnswer identifyCopy(const std::vector<Variant>& variants, const std::string& dir, CopyProgress& progress) {
  CopyAnswer answer;
  // The union of the releases' files, by their names without regard to case, in order.
  std::vector<Wanted> files;
  std::map<std::string, size_t> index;
  Listings lists;
  uint64_t total = 0;
  for (const Variant& v : variants) {
    for (const auto& entry : v.Sha256) {
      const std::string& rel = entry.first;
      if (!index.emplace(lower(rel), files.size()).second) continue;
      Wanted w;
      std::string found = findIn(lists, dir, rel);
      w.shown = found.empty() ? join({rel}) : found;
      if (!found.empty()) {
        w.path = join({dir, found});
        // Opened for its size alone: however many files the releases name, one is open at a time.
        auto f = File::open(w.path, File::Read | File::Regular);
        if (f.ok())
          if (auto n = f->size(); n.ok()) total += *n;
      }
      files.push_back(std::move(w));
    }
  }
  progress.total = total;

  // The system's hash would not start or take the bytes: nothing can be told of the copy.
  auto failed = [&](const Error& e) {
    answer.is = CopyAnswer::Is::failed;
    answer.why = e.message();
    return answer;
  };
  std::vector<unsigned char> buf(readSize);
  for (Wanted& w : files) {
    if (w.path.empty()) continue;
    auto f = File::open(w.path, File::Read | File::Regular);
    if (!f.ok()) continue;
    auto h = Sha256::begin();
    if (!h.ok()) return failed(h.error());
    bool whole = false;
    for (;;) {
      if (progress.stop) return answer;  // stopped
      auto n = f->read(buf.data(), buf.size());
      if (!n.ok()) {
        note("checking the game's files: %s", n.error().message().c_str());
        break;
      }
      if (*n == 0) {
        whole = true;
        break;
      }
      if (Error e = h->add(buf.data(), *n)) return failed(e);
      progress.done += *n;
    }
    (void)f->close();
    if (!whole) continue;
    auto d = h->end();
    if (!d.ok()) return failed(d.error());
    w.digest = hexDigest(*d);
  }
  if (progress.stop) return answer;

  auto matches = [&](const std::string& rel, const std::string& digest) {
    const Wanted& w = files[index.at(lower(rel))];
    return !w.digest.empty() && w.digest == digest;
  };
  for (const Variant& v : variants) {
    bool all = true;
    for (const auto& [rel, digest] : v.Sha256) all = all && matches(rel, digest);
    if (all) {
      answer.is = CopyAnswer::Is::known;
      answer.release = v.Name;
      return answer;
    }
  }
  answer.is = CopyAnswer::Is::unknown;
  // A file that no release has as it is.
  std::vector<bool> somewhere(files.size(), false);
  for (const Variant& v : variants)
    for (const auto& [rel, digest] : v.Sha256)
      if (matches(rel, digest)) somewhere[index.at(lower(rel))] = true;
  for (size_t i = 0; i < files.size(); i++) {
    if (!somewhere[i]) {
      answer.differs = files[i].shown;
      return answer;
    }
  }
  // A mix of releases: the closest one's first file that differs.
  const Variant* closest = nullptr;
  size_t best = 0;
  for (const Variant& v : variants) {
    size_t n = 0;
    for (const auto& [rel, digest] : v.Sha256) n += matches(rel, digest) ? 1 : 0;
    if (!closest || n > best) {
      closest = &v;
      best = n;
    }
  }
  for (const auto& [rel, digest] : closest->Sha256) {
    if (!matches(rel, digest)) {
      answer.differs = files[index.at(lower(rel))].shown;
      break;
    }
  }
  return answer;
}
