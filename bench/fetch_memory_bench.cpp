// Memory while fetch downloads a 500 MB body from the local code host and unpacks it: the peak
// resident size above the idle process (VmHWM after the run minus VmRSS before it, with the
// peak reset just before). The server runs in this process too and is counted with it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/path.h"
#include "core/fetch.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

using namespace std::chrono;

static long statusKB(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

int main() {
  TempDir t;
  std::string zip = t / "big.zip";
  const int parts = 50;
  const size_t part = 10 * 1000 * 1000;  // 50 × 10 MB stored: a 500 MB body
  {
    auto f = File::open(zip, File::Write | File::Create | File::Trunc);
    if (!f.ok()) return std::fprintf(stderr, "%s\n", f.error().message().c_str()), 1;
    ZipWriter w([&](const void* p, size_t n) { (void)f->write(p, n); });
    uint64_t x = 0x9e3779b97f4a7c15ull;
    std::string data(part, '\0');
    for (int i = 0; i < parts; i++) {
      for (size_t j = 0; j + 8 <= part; j += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&data[j], &x, 8);
      }
      w.add(zfile("big-main/part" + std::to_string(i) + ".bin", data, 0644, false));
    }
    w.finish();
    (void)f->close();
  }
  auto size = File::open(zip, File::Read)->size();

  CodeHost host;
  HostEnv env(host);
  host.archiveFile("bench/big", "main", zip);
  std::string dest = t / "out";

  std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from the current size
  long idle = statusKB("VmRSS:");
  auto t0 = steady_clock::now();
  FetchOptions fo;
  fo.downloads = t / "downloads";
  Error e = fetch("bench/big", "main", dest, fo);
  double secs = duration<double>(steady_clock::now() - t0).count();
  long peak = statusKB("VmHWM:");
  if (e) return std::fprintf(stderr, "fetch: %s\n", e.message().c_str()), 1;
  std::printf("body %.1f MB fetched and unpacked in %.2f s (%.0f MB/s)\n", double(*size) / 1e6, secs,
              double(*size) / 1e6 / secs);
  std::printf("idle RSS %.1f MB, peak RSS %.1f MB, peak above idle %.1f MB (goal: under 32 MB)\n", idle / 1024.0,
              peak / 1024.0, (peak - idle) / 1024.0);
  return 0;
}
