// The window's CPU use while its frame does not change: opens the real window (runWindow) with an
// App whose every tick records the same frame (the window's frame and a screen's worth of text),
// runs it for a number of seconds and prints the process's CPU time as a share of one core. With
// "changing" the footer shows the tick count, so every tick is rasterized and presented: the
// reference the idle figure is compared with. Needs a display (run it under xvfb-run).
//   idle_bench [seconds] [changing]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/window.h"
#include "sample.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using Clock = std::chrono::steady_clock;

class IdleApp : public App {
 public:
  double seconds = 20;
  bool changing = false;
  int64_t ticks = 0;
  // Measured from the second second on, so that opening the window and the first (cold) frame
  // are left out.
  Clock::time_point t0;
  double cpu0 = 0;
  int64_t tick0 = 0;

  bool tick(const Input& input) override {
    ticks++;
    if (ticks == 30) {
      t0 = Clock::now();
      cpu0 = cpuSeconds();
      tick0 = ticks;
    }
    if (ticks > 30 && std::chrono::duration<double>(Clock::now() - t0).count() >= seconds) return false;
    if (changing) msg = "Tick " + std::to_string(ticks);
    return App::tick(input);
  }
  void draw(Frame& f) override { sampleScreen(*this, f); }
};

}  // namespace

int main(int argc, char** argv) {
  IdleApp a;
  sampleApp(a, 1);
  if (argc > 1) a.seconds = std::atof(argv[1]);
  a.changing = argc > 2 && std::strcmp(argv[2], "changing") == 0;
  WindowOptions ws;
  ws.title = "idle";
  if (Error e = runWindow(a, ws)) {
    std::fprintf(stderr, "idle_bench: %s\n", e.message().c_str());
    return 1;
  }
  double wall = std::chrono::duration<double>(Clock::now() - a.t0).count();
  double cpu = cpuSeconds() - a.cpu0;
  std::printf("%s frame, k = %g: %lld ticks in %.2f s (%.1f a second), CPU %.3f s = %.2f%% of one core\n",
              a.changing ? "changing" : "unchanged", a.paint.scale, (long long)(a.ticks - a.tick0), wall,
              double(a.ticks - a.tick0) / wall, cpu, 100 * cpu / wall);
  return 0;
}
