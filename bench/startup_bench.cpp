// Start-up to the first presented frame of the Linux build, as whole processes: this program runs
// itself in --child mode, which does what the installer's main routine does (start line, newApp,
// the window) and ends right after the first frame has been rasterized and presented. Reports the
// median of 20 runs, and a bare process start (/bin/true) in the same run for reference.
// Needs a display (run it under xvfb-run).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "config.h"
#include "core/log.h"
#include "platform/dirs.h"

extern char** environ;

namespace {

// Ends the loop at the second tick: the first tick's frame has been presented by then.
struct FirstFrame : Game {
  App& a;
  int ticks = 0;
  explicit FirstFrame(App& app) : a(app) {}
  void Layout(int w, int h, double s, int* sw, int* sh) override { a.Layout(w, h, s, sw, sh); }
  bool Update(const Input& in) override { return ++ticks < 2 && a.Update(in); }
  void Draw(Frame& f) override { a.Draw(f); }
  bool hand() const override { return a.hand(); }
};

int child() {
  note("start %s %s (%s)", "startup_bench", version, commit);
  auto made = newApp();
  if (!made.ok()) {
    std::fprintf(stderr, "%s\n", made.error().message().c_str());
    return 1;
  }
  FirstFrame g(**made);
  WindowSpec ws;
  ws.title = (*made)->m.Title + " \u2014 recomp installer " + version;
  if (Error e = runWindow(g, ws)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  std::fflush(stdout);
  _exit(0);
}

double runOnce(const char* path, char* const* argv) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child();
  if (getEnv("DISPLAY").empty()) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run\n");
    return 1;
  }
  std::string self = selfPath();
  char* childArgs[] = {self.data(), const_cast<char*>("--child"), nullptr};
  char* trueArgs[] = {const_cast<char*>("/bin/true"), nullptr};
  std::vector<double> starts, bare;
  runOnce(self.c_str(), childArgs);  // warm the page cache
  for (int i = 0; i < 20; i++) {
    double ms = runOnce(self.c_str(), childArgs);
    if (ms < 0) {
      std::fprintf(stderr, "a start-up run failed\n");
      return 1;
    }
    starts.push_back(ms);
    bare.push_back(runOnce("/bin/true", trueArgs));
  }
  double m = median(starts), b = median(bare);
  std::printf("start-up to first presented frame: median %.1f ms over %zu runs (min %.1f, max %.1f)\n", m,
              starts.size(), *std::min_element(starts.begin(), starts.end()),
              *std::max_element(starts.begin(), starts.end()));
  std::printf("bare process start (/bin/true): median %.2f ms; ratio %.0fx\n", b, m / b);
  return 0;
}
