// What an unchanged frame of the start and done screens costs when the saved state's build root and
// game folder are ordinary paths, and when they hold 5 MB each (a broken or hostile state file):
// recording the frame through Draw and comparing it with the last one, as the window does every
// tick. The ordinary paths are the reference; the work per frame must not grow with the strings.
//   state_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "sample.h"

namespace {

constexpr int64_t big = 5 * 1000 * 1000;

// An App on screen `screen` whose root and game folder hold n characters each (the paths name no
// existing folder: a path of megabytes cannot be one).
void stateApp(App& a, int scr, int64_t n) {
  sampleApp(a, 1);
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.msg.clear();
  a.run.screen = scr;
  std::string tail = n > 40 ? std::string(size_t(n - 40), 'x') : "";
  a.state.Root = "/home/player/recomp-" + tail;
  a.state.Game = "/media/player/QUILLON-" + tail;
  if (scr == doneScreen) {
    a.doneDir = a.repoDir();
    a.launchers = {a.doneDir + "/Quillon (recomp).sh"};
  }
  // The start screen with the game found: the path line shows the game folder.
  a.gameOk = true;
  a.found = "The folder you chose before";
}

void frames(benchmark::State& s, int scr) {
  App a;
  stateApp(a, scr, s.range(0));
  Frame last(900, 580), cur;
  a.Draw(last);
  for (auto _ : s) {
    cur.reset(900, 580);
    a.Draw(cur);
    bool same = cur == last;
    benchmark::DoNotOptimize(same);
  }
  s.counters["bytes_of_state"] = double(a.state.Root.size() + a.state.Game.size());
}

void BM_StartScreen(benchmark::State& s) { frames(s, startScreen); }
void BM_DoneScreen(benchmark::State& s) { frames(s, doneScreen); }

}  // namespace

BENCHMARK(BM_StartScreen)->Arg(40)->Arg(big)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoneScreen)->Arg(40)->Arg(big)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
