// Start-up to the first presented frame of the Linux build, as whole processes, against its floor
// measured in the same run: startup_installer (what the installer's main routine does, ending once
// the first frame is on the screen) and startup_bare (a bare SDL2 window showing one frame, the
// least any window of ours could cost). Runs them in turn, 20 times each after a warm-up, and
// reports both medians and their ratio. Both run with a configuration and home folder of their
// own, removed at the end, so that nothing is written to the user's (the installer's start line
// goes to launcher.log there); the update check asks a loopback port where nothing listens.
// A third series starts the installer with a saved build folder named in Chinese: its first frame
// meets characters that the built-in fonts lack, whose search of the system's fonts runs beside
// the window and must not delay that frame.
// Needs a display (run it under xvfb-run).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/path.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"

extern char** environ;

namespace {

// The environment of this process with the given entries replaced or added.
std::vector<std::string> environment(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    std::string s = *e;
    bool replaced = false;
    for (const std::string& n : set) replaced = replaced || s.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
    if (!replaced) env.push_back(s);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// The milliseconds from starting path to its end; -1 when it failed.
double runOnce(const std::string& path, std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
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

int main() {
  if (getEnv("DISPLAY").empty()) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run\n");
    return 1;
  }
  auto own = makeTempDir(tempDir(), "startup-bench-*");
  if (!own.ok()) {
    std::fprintf(stderr, "%s\n", own.error().message().c_str());
    return 1;
  }
  std::vector<std::string> env = environment({"XDG_CONFIG_HOME=" + join({*own, "config"}),
                                              "HOME=" + join({*own, "home"}),
                                              "RECOMP_API_URL=http://127.0.0.1:1/repos/"});
  std::vector<std::string> cjkEnv = environment({"XDG_CONFIG_HOME=" + join({*own, "cjk-config"}),
                                                 "HOME=" + join({*own, "home"}),
                                                 "RECOMP_API_URL=http://127.0.0.1:1/repos/"});
  std::string cjkRoot = join({*own, "田中", "recomp"});
  if (Error e = makeDirs(join({*own, "cjk-config", "vostrel"}))) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  State st;
  st.Root = cjkRoot;
  if (Error e = writeFile(join({*own, "cjk-config", "vostrel", "quillon-recomp.json"}), encodeState(st))) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  const std::string installer = join({BUILD_DIR, "bench-bin", "startup_installer"});
  const std::string bare = join({BUILD_DIR, "bench-bin", "startup_bare"});
  std::vector<double> starts, cjkStarts, floors;
  // Warms the page cache.
  bool failed = runOnce(installer, env) < 0 || runOnce(installer, cjkEnv) < 0 || runOnce(bare, env) < 0;
  for (int i = 0; i < 20 && !failed; i++) {
    double a = runOnce(installer, env), c = runOnce(installer, cjkEnv), b = runOnce(bare, env);
    failed = a < 0 || b < 0 || c < 0;
    starts.push_back(a);
    cjkStarts.push_back(c);
    floors.push_back(b);
  }
  (void)removeTree(*own);
  if (failed) {
    std::fprintf(stderr, "a start-up run failed\n");
    return 1;
  }
  double m = median(starts), f = median(floors);
  std::printf("installer, start-up to first presented frame: median %.1f ms over %zu runs (min %.1f, max %.1f)\n", m,
              starts.size(), *std::min_element(starts.begin(), starts.end()),
              *std::max_element(starts.begin(), starts.end()));
  double cm = median(cjkStarts);
  std::printf("installer with a build folder named in Chinese: median %.1f ms (min %.1f, max %.1f); %.2fx the first\n",
              cm, *std::min_element(cjkStarts.begin(), cjkStarts.end()),
              *std::max_element(cjkStarts.begin(), cjkStarts.end()), cm / m);
  std::printf("bare SDL2 window showing one frame (the floor): median %.1f ms (min %.1f, max %.1f)\n", f,
              *std::min_element(floors.begin(), floors.end()), *std::max_element(floors.begin(), floors.end()));
  std::printf("ratio: %.2fx the bare window\n", m / f);
  return 0;
}
