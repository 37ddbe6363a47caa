// Download throughput with the step line's progress on against off: a 300 MB body from the local
// code host read the way fetch reads it (256 KiB at a time, a stop flag watched), once with the
// build's own Feed as the watcher and once without, alternately in the same process; the median
// of each reported with their ratio (goal: within 3 %). Then the cost of one watched read on its
// own: Feed::seen called back to back, as a download of many small reads would call it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/feed.h"
#include "platform/http.h"
#include "support/codehost.h"

using namespace std::chrono;

namespace {

constexpr size_t bodySize = 300 * 1000 * 1000;
constexpr int rounds = 11;

size_t reads = 0;  // of the last download

// Seconds for one download of the body; negative on a failure.
double download(const std::string& url, HttpProgress* watch) {
  std::atomic<bool> stop{false};
  HttpOptions o;
  o.stop = &stop;
  o.progress = watch;
  auto t0 = steady_clock::now();
  auto r = httpGet(url, o);
  if (!r.ok()) {
    std::fprintf(stderr, "%s\n", r.error().message().c_str());
    return -1;
  }
  std::string buf(256 * 1024, '\0');
  size_t total = 0;
  reads = 0;
  for (;;) {
    auto n = r->read(buf.data(), buf.size());
    if (!n.ok()) {
      std::fprintf(stderr, "%s\n", n.error().message().c_str());
      return -1;
    }
    if (*n == 0) break;
    total += *n;
    reads++;
  }
  if (total != bodySize) return -1;
  return duration<double>(steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  CodeHost host;
  std::string body(bodySize, '\0');
  for (size_t i = 0; i < body.size(); i++) body[i] = char(i * 2654435761u >> 24);
  host.serve("/bench/body.zip", std::move(body));
  const std::string url = host.url() + "bench/body.zip";

  App a;  // the step text goes where the build's would
  a.run.gen = 1;
  std::vector<double> off, on;
  (void)download(url, nullptr);  // warm-up: page cache, connection paths
  for (int i = 0; i < rounds; i++) {
    // Alternating, and in either order, so that a drift of the machine falls on both.
    for (int k = 0; k < 2; k++) {
      bool watched = (i + k) % 2 == 1;
      Feed feed(a.run.handle(1), "Getting the recomp's source", "bench/body");
      double s = download(url, watched ? &feed : nullptr);
      if (s <= 0) return std::fprintf(stderr, "download failed\n"), 1;
      (watched ? on : off).push_back(s);
    }
  }
  auto rate = [](double s) { return double(bodySize) / 1e6 / s; };
  double mOff = rate(median(off)), mOn = rate(median(on));
  double bOff = rate(*std::min_element(off.begin(), off.end())), bOn = rate(*std::min_element(on.begin(), on.end()));
  std::printf("download of %.0f MB from the local code host, %d runs each (median, best):\n", double(bodySize) / 1e6,
              rounds);
  std::printf("  progress off: %.0f MB/s, %.0f MB/s\n", mOff, bOff);
  std::printf("  progress on:  %.0f MB/s, %.0f MB/s\n", mOn, bOn);
  std::printf("  on / off: %.3f, %.3f (goal: at least 0.970)\n", mOn / mOff, bOn / bOff);
  std::printf("  %.0f KiB a read on average (%zu reads)\n", double(bodySize) / 1024 / double(reads), reads);
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    std::printf("  last step text: %s\n", a.run.stepText.c_str());
  }

  // One watched read alone: a clock reading and a comparison, the text only four times a second.
  Feed feed(a.run.handle(1), "Getting the recomp's source", "bench/body");
  const int calls = 10000000;
  auto t0 = steady_clock::now();
  for (int i = 0; i < calls; i++) feed.seen(int64_t(i) * 16384, -1);
  double ns = duration<double, std::nano>(steady_clock::now() - t0).count() / calls;
  std::printf("Feed::seen: %.1f ns a call; %.2f us per MB if every read brought only 16 KiB\n", ns,
              ns * (1e6 / 16384) / 1000);
  return 0;
}
