// Unpacking speed: our unzip against Info-ZIP's `unzip -q -o` on the same generated archive
// (about 20 000 files, 200 MB of content, deflated), run alternately in the same process, the
// median of each reported with their ratio (ours / Info-ZIP; below 1.0 means ours is faster).
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/path.h"
#include "core/fetch.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

extern char** environ;

using namespace std::chrono;

namespace {

// Text-like content: words from a small vocabulary, so that it deflates roughly as sources do.
std::string content(uint64_t& seed, size_t n) {
  static const char* words[] = {"int ",  "return ", "static ", "void ",   "struct ", "if (",  ") {\n",  "}\n",
                                "for (", "const ", "char* ", "size_t ", "x",       "y",     " = ",    "+ 1;\n",
                                "// ",   "buf",   "len",    "data",    "0x",      "ff",    "\n    ", "error"};
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    s += words[seed % 24];
    if (seed % 7 == 0) s += std::to_string(seed % 100000);
  }
  s.resize(n);
  return s;
}

double run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto t0 = steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  return duration<double>(steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  TempDir t;
  std::string zip = t / "bench.zip";
  const int files = 20000;
  uint64_t total = 0;
  {
    auto f = File::open(zip, File::Write | File::Create | File::Trunc);
    if (!f.ok()) return std::fprintf(stderr, "%s\n", f.error().message().c_str()), 1;
    ZipWriter w([&](const void* p, size_t n) { (void)f->write(p, n); });
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < files; i++) {
      // Sizes from 1 KB to about 19 KB (10 KB on average), spread over 20 × 25 folders.
      size_t n = 1000 + size_t((seed >> 20) % 18000);
      std::string name = "bench-main/d" + std::to_string(i % 20) + "/s" + std::to_string(i / 20 % 25) + "/f" +
                         std::to_string(i) + ".c";
      ZipItem it = zfile(name, content(seed, n), i % 10 == 0 ? 0755 : 0644);
      total += n;
      w.add(it);
    }
    w.finish();
    (void)f->close();
  }
  auto zsize = File::open(zip, File::Read)->size();
  std::printf("archive: %d files, %.1f MB of content, %.1f MB deflated\n", files, double(total) / 1e6,
              double(*zsize) / 1e6);

  // One untimed run of each warms the page cache for both alike.
  std::vector<double> ours, info;
  for (int r = -1; r < rounds; r++) {
    std::string a = t / ("ours" + std::to_string(r)), b = t / ("info" + std::to_string(r));
    auto t0 = steady_clock::now();
    Error e = unzip(zip, a);
    double tOurs = duration<double>(steady_clock::now() - t0).count();
    if (e) return std::fprintf(stderr, "unzip: %s\n", e.message().c_str()), 1;
    double tInfo = run({"unzip", "-q", "-o", zip, "-d", b});
    if (tInfo < 0) return std::fprintf(stderr, "Info-ZIP unzip failed\n"), 1;
    removeAll(a);
    removeAll(b);
    if (r < 0) continue;
    ours.push_back(tOurs);
    info.push_back(tInfo);
    std::printf("round %d: ours %.3f s, Info-ZIP %.3f s\n", r + 1, tOurs, tInfo);
  }
  double mo = median(ours), mi = median(info);
  std::printf("median: ours %.3f s, Info-ZIP %.3f s, ratio ours/Info-ZIP %.2f\n", mo, mi, mo / mi);
  return 0;
}
