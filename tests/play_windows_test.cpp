// play on Windows: cmd's start runs a real .cmd launcher, found by its name in its own folder,
// even when the name holds characters that cmd reads as syntax.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

TEST(PlayWindows, RunsTheLauncherAndLeavesItsMarker) {
  // Unquoted, the second name would start "Q" and then make the folder hacked.cmd; the third
  // would have start split it at the delimiters.
  // (Blanks alone would be quoted by the standard rules already.)
  const char* names[] = {"Quillon (recomp).cmd", "Q&md,hacked.cmd", "Q;x=y,z^(1).cmd"};
  for (const char* name : names) {
    TempDir t;
    std::string folder = t / "quillon-recomp";
    std::string launcher = join({folder, name});
    put(launcher, "@echo off\r\ncd > marker.tmp\r\nren marker.tmp marker\r\n");
    App a;
    a.msg = "kept";
    a.play(launcher);
    EXPECT_EQ(a.msg, "kept");
    ASSERT_TRUE(eventually([&] { return fileExists(join({folder, "marker"})); })) << name;
    runLater(a);
    EXPECT_EQ(a.msg, "kept") << name;
    std::string cwd = slurp(join({folder, "marker"}));
    EXPECT_EQ(cwd, folder + "\r\n") << name;
    EXPECT_FALSE(isDir(join({folder, "hacked.cmd"}))) << name;
  }
}

}  // namespace
