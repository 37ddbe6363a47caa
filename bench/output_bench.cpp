// Build-output throughput: Clean plus App::out over 100 MB of compiler-like console output (colours,
// cursor moves, window titles, carriage-return redraws) read in the build task's 4096-byte blocks,
// against `sed -E` removing the same escape sequences from the same file; and the longest time one
// out call holds the App's lock. Whole-process and per-call timings; prints figures and ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/path.h"
#include "platform/fs.h"
#include "term/term.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t total = 100u << 20;

// One build's worth of console output, as a pseudo console shows a compiler run.
std::string makeOutput() {
  std::mt19937 rng(7);
  const char* dirs[] = {"src/core", "src/render", "src/audio", "third_party/zlib", "src/game/levels"};
  const char* words[] = {"unused variable", "comparison of integer expressions of different signedness",
                         "implicit conversion changes signedness", "this statement may fall through"};
  std::string s;
  s.reserve(total + 4096);
  s += "\x1b]0;Administrator: Setup\x07\x1b[?25l\x1b[2J\x1b[H";
  int n = 0, row = 1;
  while (s.size() < total) {
    n++;
    int pct = int(s.size() * 100 / total);
    std::string file = std::string(dirs[rng() % 5]) + "/unit" + std::to_string(n % 997) + ".cpp";
    switch (rng() % 10) {
      case 0:  // a warning block with bold and coloured parts
        s += "\x1b[1m" + file + ":" + std::to_string(rng() % 900) + ":" + std::to_string(rng() % 80) +
             ":\x1b[0m \x1b[1;35mwarning:\x1b[0m " + words[rng() % 4] + " [\x1b[1;35m-Wextra\x1b[0m]\r\n";
        s += "  " + std::to_string(rng() % 900) + " |     for (int i = 0; i < n; i++) {\r\n";
        s += "      |                     \x1b[1;35m^\x1b[0m\r\n";
        break;
      case 1:  // a download progress line redrawn in place
        for (int p = 0; p <= 100; p += 5) s += "\r  Receiving objects: " + std::to_string(p) + "% (" + std::to_string(p * 31) + "/3100)";
        s += "\r\n";
        break;
      case 2:  // what a Windows console sends when it repaints: rows and column moves
        s += "\x1b[" + std::to_string(row) + ";1H\x1b[K[" + std::to_string(n % 40 + 1) + "/40] Building " + file +
             "\x1b[5C\x1b[90m(" + std::to_string(rng() % 3000) + " ms)\x1b[0m";
        row = row % 50 + 1;
        break;
      default:
        s += "\x1b[32m[" + std::string(pct < 10 ? "  " : pct < 100 ? " " : "") + std::to_string(pct) +
             "%]\x1b[0m Building CXX object " + file + ".o\r\n";
    }
  }
  return s;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  std::string dir = join({BUILD_DIR, "bench"});
  (void)makeDirs(dir, 0755);
  std::string path = join({dir, "compiler-output.txt"});
  std::string data = makeOutput();
  if (Error e = writeFile(path, data)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  double mb = double(data.size()) / (1 << 20);
  std::printf("input: %.1f MB of console output (%s)\n", mb, path.c_str());

  // Clean + out per 4096-byte block, as the build task does; once with the build log written
  // (to a real file) and once without, and each out call timed on its own.
  for (bool withLog : {false, true}) {
    App a;
    File log;
    if (withLog) {
      auto f = File::open(join({dir, "bench-build.log"}), File::Read | File::Write | File::Create | File::Trunc, 0666);
      if (f.ok()) log = std::move(*f);
    }
    std::vector<double> outTimes;
    outTimes.reserve(data.size() / 4096 + 1);
    auto t0 = Clock::now();
    for (size_t off = 0; off < data.size(); off += 4096) {
      std::string c = term::Clean(std::string_view(data).substr(off, 4096));
      auto s0 = Clock::now();
      a.out(c, withLog ? &log : nullptr);
      outTimes.push_back(seconds(Clock::now() - s0));
    }
    double took = seconds(Clock::now() - t0);
    std::sort(outTimes.begin(), outTimes.end());
    std::printf("Clean+out%s: %.3f s, %.0f MB/s; one out call: median %.1f us, p99.9 %.1f us, max %.1f us%s\n",
                withLog ? " with log" : "", took, mb / took, outTimes[outTimes.size() / 2] * 1e6,
                outTimes[outTimes.size() * 999 / 1000] * 1e6, outTimes.back() * 1e6,
                withLog ? " (includes the log write, done before the lock)" : " (the lock is held for all of it)");
    if (!withLog) {
      std::lock_guard<std::mutex> lock(a.mu);
      std::printf("  lines kept: %zu, last progress: [%lld/%lld] %s\n", a.lines.size(), (long long)a.step,
                  (long long)a.steps, a.stepText.c_str());
    }
  }

  // Clean alone, the whole file in one call and in blocks.
  {
    auto t0 = Clock::now();
    size_t keep = 0;
    for (size_t off = 0; off < data.size(); off += 4096) keep += term::Clean(std::string_view(data).substr(off, 4096)).size();
    double took = seconds(Clock::now() - t0);
    std::printf("Clean alone: %.3f s, %.0f MB/s (%.1f MB kept)\n", took, mb / took, double(keep) / (1 << 20));
  }

  // sed -E removing the same escape sequences (control sequences, titles, keypad modes) and the
  // CR of CR LF, from the same file: in the byte locale (its fastest) and in a UTF-8 locale.
  App a;
  auto t1 = Clock::now();
  for (size_t off = 0; off < data.size(); off += 4096) a.out(term::Clean(std::string_view(data).substr(off, 4096)), nullptr);
  double ours = seconds(Clock::now() - t1);
  for (const char* locale : {"C", "C.UTF-8"}) {
    std::string cmd = std::string("LC_ALL=") + locale +
                      " sed -E 's/\\x1b\\[[0-9;?]*[A-Za-z]//g; s/\\x1b\\][^\\x07]*\\x07//g; s/\\x1b[=>]//g; s/\\r$//' '" + path +
                      "' > /dev/null";
    auto t0 = Clock::now();
    int rc = std::system(cmd.c_str());
    double sedTook = seconds(Clock::now() - t0);
    std::printf("sed -E (LC_ALL=%s): %.3f s, %.0f MB/s (status %d); Clean+out (%.3f s) is %.1f times as fast\n", locale,
                sedTook, mb / sedTook, rc, ours, sedTook / ours);
  }
  return 0;
}
