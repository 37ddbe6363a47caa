// Build-output throughput: the stream cleaner plus BuildRun::out over 100 MB of compiler-like console
// output (colours, cursor moves, window titles, carriage-return redraws) read in the build task's
// 4096-byte blocks, with the build log written as the installer always writes it (the headline),
// and without it. Against it, in the same run: the same pipeline with RE2 doing the cleaning
// (tests/support/re2_clean.h, the reference of the differential tests), cleanOutput and RE2 cleaning
// alone, and `sed -E` removing the same escape sequences from the same file into a file. Also the
// longest time one out call holds the build run's lock, and 256 MB printed without a line feed. Every
// file lives in a private temporary folder, removed at the end. Figures and ratios only; each
// timed pipeline is the median of three runs.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/buildrun.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/re2_clean.h"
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

double median3(const std::function<double()>& run) {
  double t[3];
  for (double& x : t) x = run();
  std::sort(t, t + 3);
  return t[1];
}

// A fresh build log in dir, as the build opens it.
File openLog(const std::string& dir) {
  auto f = File::open(join({dir, "build.log"}), File::Read | File::Write | File::Create | File::Trunc, 0666);
  if (!f.ok()) {
    std::fprintf(stderr, "%s\n", f.error().message().c_str());
    std::exit(1);
  }
  return std::move(*f);
}

// The build task's loop over data: each 4096-byte block cleaned by clean, then BuildRun::out with the
// log (when log is set); the seconds it took.
template <class cleanOutput>
double pipeline(const std::string& data, File* log, cleanOutput&& clean) {
  BuildRun a;
  auto t0 = Clock::now();
  for (size_t off = 0; off < data.size(); off += 4096) a.out(clean(std::string_view(data).substr(off, 4096)), log);
  return seconds(Clock::now() - t0);
}

int run(const std::string& dir) {
  std::string path = join({dir, "compiler-output.txt"});
  std::string data = makeOutput();
  if (Error e = writeFile(path, data)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  double mb = double(data.size()) / (1 << 20);
  std::printf("input: %.1f MB of console output, in 4096-byte blocks\n", mb);

  // The headline: what the build task does, the build log written to a real file.
  double withLog = median3([&] {
    File log = openLog(dir);
    term::Cleaner c;
    return pipeline(data, &log, [&](std::string_view b) { return c.feed(b); });
  });
  std::printf("Cleaner+out with the build log written: %.3f s, %.0f MB/s\n", withLog, mb / withLog);

  // The same pipeline with RE2 doing the cleaning (per block: RE2 has no stream form).
  re2ref::Patterns re(re2ref::latin1());
  double re2WithLog = median3([&] {
    File log = openLog(dir);
    return pipeline(data, &log, [&](std::string_view b) { return re.clean(std::string(b)); });
  });
  std::printf("RE2 cleaning+out with the build log written: %.3f s, %.0f MB/s; Cleaner+out is %.1f times as fast\n",
              re2WithLog, mb / re2WithLog, re2WithLog / withLog);

  // sed -E removing the same escape sequences and the CR of CR LF from the same file, its output
  // written to a file as the log is: in the byte locale (its fastest) and in a UTF-8 locale.
  for (const char* locale : {"C", "C.UTF-8"}) {
    std::string cmd = std::string("LC_ALL=") + locale +
                      " sed -E 's/\\x1b\\[[0-9;?]*[A-Za-z]//g; s/\\x1b\\][^\\x07]*\\x07//g; s/\\x1b[=>]//g; s/\\r$//' '" + path +
                      "' > '" + join({dir, "sed.out"}) + "'";
    int status = 0;
    double sedTook = median3([&] {
      auto t0 = Clock::now();
      status = std::system(cmd.c_str());
      return seconds(Clock::now() - t0);
    });
    std::printf("sed -E (LC_ALL=%s) into a file: %.3f s, %.0f MB/s (status %d); Cleaner+out with the log is %.1f times as "
                "fast\n",
                locale, sedTook, mb / sedTook, status, sedTook / withLog);
  }

  // Without the log, and each out call timed on its own: the lock is held for all of an out call
  // but the log write, which comes before it.
  {
    BuildRun a;
    std::vector<double> outTimes;
    outTimes.reserve(data.size() / 4096 + 1);
    term::Cleaner clean;
    auto t0 = Clock::now();
    for (size_t off = 0; off < data.size(); off += 4096) {
      std::string c = clean.feed(std::string_view(data).substr(off, 4096));
      auto s0 = Clock::now();
      a.out(c, nullptr);
      outTimes.push_back(seconds(Clock::now() - s0));
    }
    double took = seconds(Clock::now() - t0);
    std::sort(outTimes.begin(), outTimes.end());
    std::printf("Cleaner+out without the log: %.3f s, %.0f MB/s; one out call: median %.1f us, p99.9 %.1f us, max %.1f "
                "us (the lock is held for all of it)\n",
                took, mb / took, outTimes[outTimes.size() / 2] * 1e6, outTimes[outTimes.size() * 999 / 1000] * 1e6,
                outTimes.back() * 1e6);
    std::lock_guard<std::mutex> lock(a.mu);
    std::printf("  lines kept: %zu, last progress: [%lld/%lld] %s\n", a.lines.size(), (long long)a.step,
                (long long)a.steps, a.stepText.c_str());
  }

  // The cleaners alone over the same blocks: cleanOutput per block, the stream Cleaner, RE2 per block.
  {
    size_t keep = 0;
    double clean = median3([&] {
      keep = 0;
      auto t0 = Clock::now();
      for (size_t off = 0; off < data.size(); off += 4096) keep += term::cleanOutput(std::string_view(data).substr(off, 4096)).size();
      return seconds(Clock::now() - t0);
    });
    std::printf("Clean alone, per block: %.3f s, %.0f MB/s (%.1f MB kept)\n", clean, mb / clean, double(keep) / (1 << 20));
    double stream = median3([&] {
      term::Cleaner c;
      keep = 0;
      auto t0 = Clock::now();
      for (size_t off = 0; off < data.size(); off += 4096) keep += c.feed(std::string_view(data).substr(off, 4096)).size();
      keep += c.flush().size();
      return seconds(Clock::now() - t0);
    });
    std::printf("Cleaner alone, as a stream: %.3f s, %.0f MB/s (%.1f MB kept)\n", stream, mb / stream, double(keep) / (1 << 20));
    double re2 = median3([&] {
      keep = 0;
      auto t0 = Clock::now();
      for (size_t off = 0; off < data.size(); off += 4096) keep += re.clean(data.substr(off, 4096)).size();
      return seconds(Clock::now() - t0);
    });
    std::printf("RE2 cleaning alone, per block: %.3f s, %.0f MB/s (%.1f MB kept); Clean is %.1f times as fast\n", re2,
                mb / re2, double(keep) / (1 << 20), re2 / clean);
  }

  // A setup that prints without a line feed: the open line keeps its two ends only.
  {
    auto peak = [] {
      rusage ru{};
      getrusage(RUSAGE_SELF, &ru);
      return double(ru.ru_maxrss) / 1024;
    };
    double before = peak();
    BuildRun a;
    term::Cleaner clean;
    std::string block;
    while (block.size() < 4096) block += "\x1b[32m=====\x1b[0m caf\xc3\xa9 ";
    block.resize(4096);
    size_t total = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < 65536; i++, total += block.size()) a.out(clean.feed(block), nullptr);
    double took = seconds(Clock::now() - t0);
    std::printf("one line of %.0f MB without a line feed: %.3f s, %.0f MB/s; the open line keeps %zu bytes; peak RSS %.0f MB "
                "before, %.0f MB after\n",
                double(total) / (1 << 20), took, double(total) / (1 << 20) / took, a.lines.back().size(), before, peak());
  }
  return 0;
}

}  // namespace

int main() {
  // Input, logs and sed's output in a folder of this run's own, removed at the end.
  auto own = makeTempDir(tempDir(), "output-bench-*");
  if (!own.ok()) {
    std::fprintf(stderr, "%s\n", own.error().message().c_str());
    return 1;
  }
  int rc = run(*own);
  (void)removeTree(*own);
  return rc;
}
