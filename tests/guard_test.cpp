// The crash guard: an exception escaping or std::terminate on the main thread leaves the crash
// entry with its stack, then the stopped line, then ends through fatal with status 1.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "base/os.h"
#include "base/path.h"
#include "core/log.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

// In the dying child: no display on Linux, and on Windows a helper that presses OK on the box.
void quietBox() {
  if (!onWindows) {
    setEnv("DISPLAY", "");
    return;
  }
  std::thread([] {
    for (int i = 0; i < 600; i++) {
      if (answerMessageBox("recomp installer", getpid())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }).detach();
}

}  // namespace

TEST(Guard, TerminateEndsThroughFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fixed folder: the death test's child runs this body again and must log where we read.
  std::string folder = join({tempDir(), "recomp-guard-test"});
  removeAll(folder);
  ASSERT_FALSE(makeDirs(folder, 0755));
  std::string cfgVar = onWindows ? "APPDATA" : "XDG_CONFIG_HOME";
  std::string old = getEnv(cfgVar);
  setEnv(cfgVar, folder);
  EXPECT_EXIT(
      {
        quietBox();
        installGuard();
        // What an exception escaping a noexcept frame does: terminate with it in flight.
        try {
          throw std::runtime_error("boom at start");
        } catch (...) {
          std::terminate();
        }
      },
      testing::ExitedWithCode(1), "boom at start");
  std::string log = slurp(join({folder, "vostrel", "launcher.log"}));
  std::regex want(R"(\S+ panic: boom at start\n(.|\n)+\n\S+ stopped: boom at start\n)");
  EXPECT_TRUE(std::regex_match(log, want)) << log;
  setEnv(cfgVar, old);
  removeAll(folder);
}
