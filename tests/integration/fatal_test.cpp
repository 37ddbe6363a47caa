// The fatal path on the real executable: an installer whose compiled-in manifest is not JSON logs
// its start, then the stopped line, says why on standard error and in a message box, and exits 1.
#include <gtest/gtest.h>

#include <regex>

#include "base/os.h"
#include "base/path.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

std::string configVar() { return onWindows ? "APPDATA" : "XDG_CONFIG_HOME"; }

void checkLog(const TempDir& cfg) {
  std::string log = slurp(cfg / "vostrel/launcher.log");
  std::regex want(R"(\S+ start \S*broken\S* v0\.1\.0 \([0-9a-f]+\)\n\S+ stopped: launcher\.json: .+\n)");
  EXPECT_TRUE(std::regex_match(log, want)) << log;
}

}  // namespace

TEST(Fatal, BrokenManifestWithoutDisplay) {
  if (onWindows) GTEST_SKIP() << "Windows always shows the message box (under Wine on the host's display): the next test answers it";
  TempDir cfg;
  Ran r = runProgram({built("installers/broken")}, {configVar() + "=" + cfg.path(), "DISPLAY="}, 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("launcher.json: ", 0), 0u) << r.err;
  checkLog(cfg);
}

TEST(Fatal, BrokenManifestShowsMessageBox) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset or xdotool missing): run under xvfb-run";
  TempDir cfg;
  bool answered = false;
  Ran r = runProgram({built("installers/broken")}, {configVar() + "=" + cfg.path()}, 60, [&](long long pid) {
    answered = answerMessageBox("recomp installer", pid);
    return answered;
  });
  EXPECT_TRUE(answered) << "no message box titled \"recomp installer\" appeared; standard error:\n" << r.err;
  EXPECT_EQ(r.status, 1);
  if (!onWindows) {
    EXPECT_EQ(r.err.rfind("launcher.json: ", 0), 0u) << r.err;
  }
  checkLog(cfg);
}
