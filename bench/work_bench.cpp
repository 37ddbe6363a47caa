// The work screen at its worst: fourteen output lines of 100 KB and a 10 MB open line with the
// details shown, and a 10 MB step text with the details hidden; against the same screen with
// ordinary lines. Per frame: the time draw takes to record it (all of it under the App's lock)
// and the bytes it allocates, counted by this program's own operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "sample.h"

namespace {
std::atomic<size_t> allocated{0};
}

// The replacements below pair malloc with free themselves; g++ sees only the new/free pair once
// they are inlined into a caller.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  allocated.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Compiler-like text repeated to n bytes, with no line break.
std::string longLine(size_t n, int seed) {
  std::string s;
  s.reserve(n + 128);
  for (int i = 0; s.size() < n; i++)
    s += "gcc -O2 -c recompiled/funcs_" + std::to_string(seed * 1000 + i) + ".c -I include -o build/f.o ; ";
  s.resize(n);
  return s;
}

// The work screen at step 4 of 11 with the given lines and step text.
void workApp(App& a, std::deque<std::string> lines, std::string stepText, bool details) {
  sampleApp(a, 1);
  a.run.screen = Screen::work;
  a.run.start = std::chrono::system_clock::now();
  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = std::move(stepText);
  a.run.lines = std::move(lines);
  a.details = details;
}

void frames(benchmark::State& s, App& a) {
  Frame f;
  size_t before = allocated.load();
  for (auto _ : s) {
    f.reset(900, 580);
    a.App::draw(f);
    benchmark::DoNotOptimize(f.ops.data());
  }
  s.counters["bytes_per_frame"] = benchmark::Counter(double(allocated.load() - before) / double(s.iterations()));
}

// Reference: fourteen ordinary lines of about 110 characters, details shown.
void BM_WorkOrdinaryLines(benchmark::State& s) {
  App a;
  std::deque<std::string> lines;
  for (int i = 0; i < 14; i++) lines.push_back(longLine(110, i));
  lines.push_back("");
  workApp(a, std::move(lines), "Velmire: finding every function (about 15 minutes, once)", true);
  frames(s, a);
}

// Fourteen lines of 100 KB and a 10 MB open line, details shown: the panel shows the newest 14.
void BM_WorkLongLines(benchmark::State& s) {
  App a;
  std::deque<std::string> lines;
  for (int i = 0; i < 14; i++) lines.push_back(longLine(100 << 10, i));
  lines.push_back(longLine(10 << 20, 99));
  workApp(a, std::move(lines), "Velmire: finding every function (about 15 minutes, once)", true);
  frames(s, a);
}

// A 10 MB step text with the details hidden: only the step line shows it.
void BM_WorkLongStepText(benchmark::State& s) {
  App a;
  workApp(a, {""}, longLine(10 << 20, 7), false);
  frames(s, a);
}

}  // namespace

BENCHMARK(BM_WorkOrdinaryLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkLongLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkLongStepText)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
