// The real installer where no display can be reached: DISPLAY unset, or naming a display that is
// not there. It must not run on unseen (SDL would fall back to a driver that shows nothing): it
// ends at once through the fatal path, with a line that names the display problem, exit status 1.
// SDL_VIDEODRIVER naming such a driver on purpose is left to run.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/proc.h"
#include "support/run.h"
#include "support/tmp.h"

TEST(NoDisplay, EndsAtOnceSayingWhy) {
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::string said;
  } cases[] = {
      {"no DISPLAY", {"DISPLAY=", "WAYLAND_DISPLAY="},
       "opening the display: there is no display to show the window on (DISPLAY is not set)"},
      // Display 97 has no server: no socket, no lock file (a test's own display never takes it).
      {"a display that is not there", {"DISPLAY=:97", "WAYLAND_DISPLAY="},
       "opening the display: the display :97 could not be reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    std::vector<std::string> env = c.env;
    env.insert(env.end(), {"SDL_VIDEODRIVER=", "XDG_CONFIG_HOME=" + t / "config", "HOME=" + t / "home"});
    // One that runs on unseen is ended after 20 seconds, and its status is then -1.
    Ran r = runProgram({built("installers/quillon")}, env, 20);
    EXPECT_EQ(r.status, 1) << r.err;
    // SDL's own probes may have written before it (the Wayland library does).
    EXPECT_NE(r.err.find(c.said + "\n"), std::string::npos) << r.err;
    EXPECT_NE(slurp(t / "config/vostrel/launcher.log").find(" stopped: " + c.said + "\n"), std::string::npos);
  }
}

// Asked for on purpose, SDL's offscreen driver runs the installer without a display (the
// screenshot mode renders its screens that way).
TEST(NoDisplay, OffscreenDriverOnPurpose) {
  TempDir t;
  Ran r = runProgram({built("installers/quillon"), "-shots", t / "shots"},
                     {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen", "XDG_CONFIG_HOME=" + t / "config",
                      "HOME=" + t / "home"},
                     60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fileExists(t / "shots/screen-7.png"));
}
