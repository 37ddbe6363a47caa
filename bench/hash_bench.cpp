// Hashing a game's files: the check that identifies the release (look-up, one read of each file,
// the system's SHA-256) against `sha256sum` over the same files, warm in the page cache, run
// alternately in the same process; the median of each, their throughput and their ratio (ours /
// sha256sum: below 1.0 means ours is faster; the goal is at most 1.2), with reading the files
// alone beside them for scale. The machine's load average is printed before and after, since
// other work on it moves every figure. Where sha256sum is missing (Windows) ours alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/path.h"
#include "core/manifest.h"
#include "core/variant.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "support/tmp.h"
#include "term/cmdline.h"
#include "term/term.h"

using namespace std::chrono;

namespace {

// Bytes that no compressor or dedup layer makes special.
std::string noise(uint64_t& seed, size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i + 8 <= n; i += 8) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    for (int b = 0; b < 8; b++) s[i + size_t(b)] = char(seed >> (8 * b));
  }
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string load() {
  auto t = readFile("/proc/loadavg");
  if (!t.ok()) return "unknown";
  std::string s = *t;
  return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  std::printf("load average before: %s\n", load().c_str());
  TempDir t;
  const std::string dir = t / "Quillon CD";
  // A CD's worth: one large file, a medium one, and small ones in a sub-folder.
  struct Made {
    std::string rel;
    size_t size;
  };
  const std::vector<Made> made = {{"FILE0001.EXE", 384u << 20}, {"DATA/INTRO.PAK", 96u << 20},
                                  {"DATA/SOUND.PAK", 24u << 20}, {"DATA/LEVEL1.DAT", 3u << 20},
                                  {"DATA/LEVEL2.DAT", 1u << 20}, {"README.TXT", 20000}};
  Variant v{"Bench", {}};
  std::vector<std::string> paths;
  uint64_t total = 0, seed = 88172645463325252ull;
  for (const Made& m : made) {
    std::string p = join({dir, m.rel});
    (void)makeDirs(::dir(p));
    std::string bytes = noise(seed, m.size);
    if (Error e = writeFile(p, bytes)) return std::fprintf(stderr, "%s\n", e.message().c_str()), 1;
    auto d = sha256Of(bytes);
    if (!d.ok()) return std::fprintf(stderr, "%s\n", d.error().message().c_str()), 1;
    v.Sha256[m.rel] = hexDigest(*d);
    paths.push_back(p);
    total += m.size;
  }
  const std::vector<Variant> variants{v};
  const double mb = double(total) / 1e6;

  auto ours = [&] {
    auto t0 = steady_clock::now();
    CopyProgress p;
    CopyAnswer a = identifyCopy(variants, dir, p);
    double s = duration<double>(steady_clock::now() - t0).count();
    return a.is == CopyAnswer::Is::known ? s : -1;
  };
  auto readAlone = [&] {
    auto t0 = steady_clock::now();
    std::vector<unsigned char> buf(readSize);
    for (const std::string& p : paths) {
      auto f = File::open(p, File::Read);
      if (!f.ok()) return -1.0;
      for (;;) {
        auto n = f->read(buf.data(), buf.size());
        if (!n.ok()) return -1.0;
        if (*n == 0) break;
      }
    }
    return duration<double>(steady_clock::now() - t0).count();
  };
  const bool haveSum = term::lookPath("sha256sum").ok();
  auto theirs = [&] {
    auto t0 = steady_clock::now();
    auto r = term::command("sha256sum", paths).output();
    double s = duration<double>(steady_clock::now() - t0).count();
    if (!r.ok() || r->status != 0) return -1.0;
    for (const Made& m : made)
      if (r->out.find(v.Sha256[m.rel]) == std::string::npos) return -1.0;  // a wrong digest
    return s;
  };

  (void)readAlone();  // warms the page cache
  std::vector<double> a, b, c;
  for (int i = 0; i < rounds; i++) {
    a.push_back(ours());
    if (haveSum) b.push_back(theirs());
    c.push_back(readAlone());
  }
  for (const auto* s : {&a, &b, &c})
    for (double x : *s)
      if (x < 0) return std::fprintf(stderr, "a run failed\n"), 1;

  double ma = median(a), mc = median(c);
  std::printf("%zu files, %.1f MB, warm; %d rounds, medians\n", made.size(), mb, rounds);
  std::printf("the check (look-up, read, SHA-256): %.3f s  %.0f MB/s\n", ma, mb / ma);
  if (haveSum) {
    double mbs = median(b);
    std::printf("sha256sum:                          %.3f s  %.0f MB/s\n", mbs, mb / mbs);
    std::printf("ratio ours / sha256sum:             %.2f (goal: at most 1.2)\n", ma / mbs);
  } else {
    std::printf("sha256sum: not on the search path, no reference here\n");
  }
  std::printf("reading the files alone:            %.3f s  %.0f MB/s\n", mc, mb / mc);
  std::printf("load average after: %s\n", load().c_str());
  return 0;
}
