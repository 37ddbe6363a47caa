// play on Linux: a real shell launcher runs in its own folder and leaves its marker.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

TEST(PlayPosix, RunsTheLauncherInItsFolder) {
  TempDir t;
  std::string folder = t / "quillon-recomp";
  std::string launcher = join({folder, "Quillon $(x) (recomp).sh"});
  // Not executable on purpose: it runs through /bin/sh, not by itself.
  put(launcher, "pwd > marker.tmp && mv marker.tmp marker\n");
  App a;
  a.msg = "kept";
  a.play(launcher);
  EXPECT_EQ(a.msg, "kept");
  ASSERT_TRUE(eventually([&] { return fileExists(join({folder, "marker"})); }));
  runLater(a);
  EXPECT_EQ(a.msg, "kept");
  EXPECT_EQ(slurp(join({folder, "marker"})), folder + "\n");
}

}  // namespace
