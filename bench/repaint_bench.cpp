// The window's CPU use on the work screen while the setup prints nothing: the real window
// (runWindow) and the real App at step 4 of 11 with its sweep moving every tick and the elapsed
// time every second, so that every frame differs a little from the one before. Measured with
// every changed frame painted and presented whole (the reference) and with only what changed
// painted and presented, in turns within one run, and printed as shares of one core and their
// ratio. Needs a display (xvfb-run on Linux; under Wine, an X display too).
//   repaint_bench [seconds per turn] [turns] [whole|changed]   (the last to run one way only,
//   for a profiler)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/window.h"
#include "sample.h"
#include "support/procs.h"

namespace {

using Clock = std::chrono::steady_clock;

class WorkApp : public App {
 public:
  double seconds = 10;
  int64_t ticks = 0;
  // Measured from the second second on, so that opening the window and the first (cold) frames
  // are left out.
  Clock::time_point t0;
  double cpu0 = 0;
  int64_t tick0 = 0;
  double wall = 0, cpu = 0;  // of the measured ticks

  bool tick(const Input& input) override {
    ticks++;
    if (ticks == 30) {
      t0 = Clock::now();
      cpu0 = cpuSeconds();
      tick0 = ticks;
    }
    if (ticks > 30 && std::chrono::duration<double>(Clock::now() - t0).count() >= seconds) {
      // Measured up to here: closing the window (seconds under Wine) is not the work screen's.
      wall = std::chrono::duration<double>(Clock::now() - t0).count();
      cpu = cpuSeconds() - cpu0;
      return false;
    }
    return App::tick(input);
  }
};

struct Figure {
  double cpu = 0, wall = 0;
  int64_t ticks = 0;
  double share() const { return wall > 0 ? 100 * cpu / wall : 0; }
};

// One turn: the window open for seconds, the work screen shown, painted whole or not.
bool turn(bool whole, double seconds, Figure& sum) {
  WorkApp a;
  sampleApp(a, 1);
  a.seconds = seconds;
  a.msg.clear();
  a.run.screen = Screen::work;
  a.run.start = std::chrono::system_clock::now();
  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = "Velmire: finding every function (about 15 minutes, once)";
  a.run.lines = {"[4/11] Velmire: finding every function (about 15 minutes, once)", "  Disassembling..."};
  WindowOptions ws;
  ws.title = "repaint";
  ws.wholeFrames = whole;
  if (Error e = runWindow(a, ws)) {
    std::fprintf(stderr, "repaint_bench: %s\n", e.message().c_str());
    return false;
  }
  double wall = a.wall, cpu = a.cpu;
  std::printf("  %-7s %lld ticks in %.2f s, CPU %.3f s = %.2f%% of one core\n", whole ? "whole" : "changed",
              (long long)(a.ticks - a.tick0), wall, cpu, 100 * cpu / wall);
  std::fflush(stdout);
  sum.cpu += cpu;
  sum.wall += wall;
  sum.ticks += a.ticks - a.tick0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  int turns = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string only = argc > 3 ? argv[3] : "";
  // Turns alternate, so that a change in the machine's load weighs on both alike.
  Figure whole, changed;
  std::printf("work screen, quiet setup, %d turns of %.0f s each way:\n", turns, seconds);
  for (int i = 0; i < turns; i++) {
    if (only != "changed" && !turn(true, seconds, whole)) return 1;
    if (only != "whole" && !turn(false, seconds, changed)) return 1;
  }
  std::printf("whole frames:     %.2f%% of one core (%.1f ticks a second)\n", whole.share(),
              double(whole.ticks) / whole.wall);
  std::printf("what changed:     %.2f%% of one core (%.1f ticks a second)\n", changed.share(),
              double(changed.ticks) / changed.wall);
  if (changed.share() > 0 && whole.share() > 0) std::printf("ratio whole/changed: %.1f\n", whole.share() / changed.share());
  return 0;
}
