// The cost of one full frame (the window's frame and a screen's worth of text), recorded and
// rasterized, at scale = 1 and scale = 2: cold (fresh faces, empty glyph caches) and warm. A plain fill
// of the canvas is the reference that the frames are compared with.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "gfx/canvas.h"
#include "sample.h"

namespace {

double kOf(const benchmark::State& s) { return double(s.range(0)); }

// Reference: filling the whole canvas once.
void BM_Fill(benchmark::State& s) {
  double k = kOf(s);
  Canvas c(int(900 * k), int(580 * k));
  for (auto _ : s) {
    c.fill(bg);
    benchmark::DoNotOptimize(c.pixels());
  }
}

// A new App each time: faces made, glyphs rendered, kerning looked up from the font.
void BM_FrameCold(benchmark::State& s) {
  double k = kOf(s);
  Canvas c;
  for (auto _ : s) {
    auto a = std::make_unique<App>();
    sampleApp(*a, k);
    Frame f(int(900 * k), int(580 * k));
    sampleScreen(*a, f);
    rasterize(f, c);
    benchmark::DoNotOptimize(c.pixels());
  }
}

// The same App again: everything comes from the caches.
void BM_FrameWarm(benchmark::State& s) {
  double k = kOf(s);
  App a;
  sampleApp(a, k);
  Canvas c;
  Frame f;
  for (auto _ : s) {
    f.reset(int(900 * k), int(580 * k));
    sampleScreen(a, f);
    rasterize(f, c);
    benchmark::DoNotOptimize(c.pixels());
  }
}

// What an unchanged frame costs the window per tick: recording it and comparing with the last.
void BM_RecordAndCompare(benchmark::State& s) {
  double k = kOf(s);
  App a;
  sampleApp(a, k);
  Frame last(int(900 * k), int(580 * k)), cur;
  sampleScreen(a, last);
  for (auto _ : s) {
    cur.reset(int(900 * k), int(580 * k));
    sampleScreen(a, cur);
    bool same = cur == last;
    benchmark::DoNotOptimize(same);
  }
}

// fit of one long output line (2000 characters, mono 12, to 796): the App's version against the
// loop that builds and measures every candidate.
const std::string longLine = [] {
  std::string s;
  while (s.size() < 2000) s += "gcc -O2 -c recompiled/funcs_" + std::to_string(s.size()) + ".c -I include ";
  return s.substr(0, 2000);
}();

void BM_FitLongLine(benchmark::State& s) {
  App a;
  sampleApp(a, 1);
  for (auto _ : s) benchmark::DoNotOptimize(a.paint.fit(longLine, 12, FontKind::mono, 796));
}

void BM_FitLongLineMeasuringEveryCandidate(benchmark::State& s) {
  App a;
  sampleApp(a, 1);
  for (auto _ : s) {
    std::vector<char32_t> rs;
    for (size_t i = 0; i < longLine.size();) rs.push_back(nextRune(longLine, i));
    size_t n = rs.size() / 2;
    std::string out = longLine;
    while (n > 4 && a.paint.width(out, 12, FontKind::mono) > 796) {
      size_t h = n / 2;
      out.clear();
      for (size_t i = 0; i < h; i++) appendRune(out, rs[i]);
      out += " \u2026 ";
      for (size_t i = rs.size() - h; i < rs.size(); i++) appendRune(out, rs[i]);
      n--;
    }
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

BENCHMARK(BM_FitLongLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitLongLineMeasuringEveryCandidate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCold)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAndCompare)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
