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

// An App on screen scr whose root and game folder hold n characters each (the paths name no
// existing folder: a path of megabytes cannot be one).
void stateApp(App& a, int scr, int64_t n, int launchers = 1) {
  sampleApp(a, 1);
  a.m.Repo = "brenvik/quillon-recomp";
  a.m.Game.Name = "Quillon (CD)";
  a.m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.msg.clear();
  a.scr = scr;
  std::string tail = n > 40 ? std::string(size_t(n - 40), 'x') : "";
  a.st.Root = "/home/player/recomp-" + tail;
  a.st.Game = "/media/player/QUILLON-" + tail;
  if (scr == doneScreen) {
    a.doneDir = a.repoDir();
    a.launchers.clear();
    for (int i = 1; i <= launchers; i++)
      a.launchers.push_back(a.doneDir + (launchers == 1 ? std::string("/Quillon (recomp).sh")
                                                        : "/Quillon " + std::to_string(i) + " (recomp).sh"));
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
  s.counters["bytes_of_state"] = double(a.st.Root.size() + a.st.Game.size());
}

// Whole ticks (Update with no input, then Draw) of a done screen whose column scrolls: nine play
// buttons in the build folder, the keyboard focus on the fifth. Each button's identity is kept
// with its hit, compared with the focus as it is drawn, and the frame's hits are taken over by
// the next tick.
void ticksWithNine(benchmark::State& s) {
  App a;
  stateApp(a, doneScreen, s.range(0), 9);
  Frame last(900, 580), cur;
  a.Draw(last);
  Input tabs;
  tabs.keys.assign(5, Key::Tab);
  a.Update(tabs);
  if (a.focus != a.launchers[4]) s.SkipWithError("the focus is not on the fifth play button");
  last.reset(900, 580);
  a.Draw(last);
  for (auto _ : s) {
    a.Update(Input{});
    cur.reset(900, 580);
    a.Draw(cur);
    bool same = cur == last;
    benchmark::DoNotOptimize(same);
  }
  s.counters["bytes_of_state"] = double(a.st.Root.size() + a.st.Game.size());
}

void BM_StartScreen(benchmark::State& s) { frames(s, startScreen); }
void BM_DoneScreen(benchmark::State& s) { frames(s, doneScreen); }
void BM_DoneScreenNineFocused(benchmark::State& s) { ticksWithNine(s); }

}  // namespace

BENCHMARK(BM_StartScreen)->Arg(40)->Arg(big)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoneScreen)->Arg(40)->Arg(big)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoneScreenNineFocused)->Arg(40)->Arg(big)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
