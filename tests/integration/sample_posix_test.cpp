// What `make run` shows a newcomer, run as it runs it: scripts/sample.py with the installer built
// from sample/launcher.json, in a real window under Xvfb. The sample game is found in its Steam
// library, -build (a click on "Build my recomp" in make run) reaches the done screen through the
// local code host, the play button runs the launcher the setup wrote, and closing the window ends
// everything the run started - the played launcher's long-running child and the code host
// included - with status 0.
#include <gtest/gtest.h>

#include <regex>

#include "app/app.h"
#include "config.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

// The processes whose environment holds entry: whatever the run started and did not end.
std::vector<long long> carrying(const std::string& entry) {
  std::vector<long long> out;
  auto procs = listDir("/proc");
  if (!procs.ok()) return out;
  for (const DirEntry& e : *procs) {
    if (e.name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto env = readFile("/proc/" + e.name + "/environ");
    if (!env.ok()) continue;
    size_t at = 0;
    while (at < env->size()) {
      size_t end = env->find('\0', at);
      if (end == std::string::npos) end = env->size();
      if (env->compare(at, end - at, entry) == 0) {
        out.push_back(std::stoll(e.name));
        break;
      }
      at = end + 1;
    }
  }
  return out;
}

}  // namespace

TEST(Sample, BuildsPlaysAndEndsEverythingWithTheWindow) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
  TempDir tmp;
  std::string work = tmp / "work";
  // A folder dialog program that stays, as zenity's window stays until the player closes it: the
  // launcher shows its message with it.
  put(tmp / "bin/zenity", "#!/bin/sh\necho \"$@\" > \"" + tmp / "zenity.args" + "\"\nexec sleep 600\n");
  ASSERT_FALSE(setMode(tmp / "bin/zenity", 0755));

  App want;
  prepareFrom(want, join({SOURCE_DIR, "sample", "launcher.json"}));
  want.state.Root = join({work, "home", "recomp"});
  want.state.Game = join({work, "home", ".local", "share", "Steam", "steamapps", "common", "Quillon"});
  want.state.Built = commit;
  want.found = "Found in your Steam library";
  want.run.screen = Screen::done;
  want.launchers = {join({work, "home", "recomp", "quillon-recomp", "Quillon (recomp).sh"})};

  ASSERT_TRUE(parkPointer());
  Started run({"/usr/bin/python3", join({SOURCE_DIR, "scripts", "sample.py"}), built("sample-installer"), "--work", work,
               "--", "-build"},
              {"PATH=" + tmp / "bin" + ":" + getEnv("PATH")}, 120);
  long long pid = run.pid();
  ASSERT_NE(pid, 0);
  WindowId win = 0;
  std::string title = std::string("Quillon (sample) \u2014 recomp installer ") + version;
  eventually([&] { return (win = findWindow(title)) != 0 || run.ended(); }, 30);
  ASSERT_NE(win, 0u) << "no window titled \"" << title << "\": " << run.wait(0).err;
  ASSERT_TRUE(showsScreen(win, want, "sample-done", 60));

  // "Play Quillon", the first play button at (36, 196), 420 × 58.
  ASSERT_TRUE(clickAt(win, 246, 225));
  ASSERT_TRUE(eventually([&] { return fileExists(tmp / "zenity.args"); }, 10)) << "the launcher did not run";
  EXPECT_NE(slurp(tmp / "zenity.args").find("Quillon (sample) is running."), std::string::npos);
  std::string entry = "XDG_CONFIG_HOME=" + join({work, "config"});
  EXPECT_FALSE(carrying(entry).empty()) << "the played launcher's child is not running";

  ASSERT_TRUE(closeWindow(win));
  Ran r = run.wait(30);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("everything it started has ended too"), std::string::npos) << r.out;
  EXPECT_EQ(carrying(entry), std::vector<long long>{}) << "processes of the run outlived the window";

  // The code host is gone with it.
  std::smatch port;
  ASSERT_TRUE(std::regex_search(r.out, port, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) << r.out;
  auto asked = httpGet("http://127.0.0.1:" + port[1].str() + "/repos/sample/quillon-recomp/releases");
  EXPECT_FALSE(asked.ok()) << "the code host still answers";
}
