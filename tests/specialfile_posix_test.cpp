// Files that are not regular files (a FIFO, a device) where the installer reads or appends: the
// state file and launcher.log are not opened, so that start-up never waits for the FIFO's other
// end; the state counts as absent and the log goes to its fallback place, each with a line that
// says why; and reading a whole file refuses anything but a regular file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/path.h"
#include "core/log.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

// Runs f on a thread of its own and says whether it returned by itself within 10 s. A call that
// waits in a FIFO's open is then let go by opening the FIFO's other end (flags), so that the
// thread can be joined and the test fail instead of hanging.
bool returnsBy(const std::function<void()>& f, const std::string& fifo, int flags) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    f();
    done = true;
  });
  bool alone = eventually([&] { return done.load(); }, 10);
  // A reader's end is kept open until the call is over (a writer let go by a reader that left at
  // once would be ended by SIGPIPE); a writer's end is closed at once, so that the reader it let
  // go reads the end of the file.
  std::vector<int> ends;
  while (!done) {
    if (int fd = ::open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
      if (flags == O_RDONLY) ends.push_back(fd);
      else ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  t.join();
  for (int fd : ends) ::close(fd);
  return alone;
}

class SpecialFiles : public testing::Test {
 protected:
  SpecialFiles() : config_("XDG_CONFIG_HOME", t / "config"), temp_("TMPDIR", t / "temp"), home_("HOME", t / "home") {}
  void SetUp() override {
    ASSERT_FALSE(makeDirs(t / "config/vostrel"));
    ASSERT_FALSE(makeDirs(t / "temp"));
  }
  TempDir t;

 private:
  ScopedEnv config_, temp_, home_;
};

// A FIFO in the state file's place: loading it does not wait for a writer; the defaults stand,
// and the program log says why.
TEST_F(SpecialFiles, StateFifoCountsAsAbsent) {
  std::string fifo = t / "config/vostrel/quillon-recomp.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  App a;
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.state.Game = "left from before";
  EXPECT_TRUE(returnsBy([&] { loadState(a); }, fifo, O_WRONLY)) << "loading the state waited for a writer";
  EXPECT_EQ(a.stateFile, fifo);
  EXPECT_EQ(a.state.Root, join({t / "home", "recomp"}));
  EXPECT_EQ(a.state.Game, "");
  EXPECT_EQ(a.state.Built, "");
  std::string log = slurp(t / "config/vostrel/launcher.log");
  EXPECT_NE(log.find(" " + fifo + " is not a regular file; starting without the saved state\n"), std::string::npos)
      << log;
}

// A FIFO in launcher.log's place: a line is not written into it (nor waits for a reader); the log
// goes to the temporary folder's "vostrel", which first says why.
TEST_F(SpecialFiles, LogFifoGoesToTheFallback) {
  std::string fifo = t / "config/vostrel/launcher.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_TRUE(returnsBy([] { note("start %s", "prog"); }, fifo, O_RDONLY)) << "a log line waited for a reader";
  std::string fallback = join({t / "temp", "vostrel", "launcher.log"});
  EXPECT_EQ(logPath(), fallback);
  EXPECT_TRUE(returnsBy([] { note("second line"); }, fifo, O_RDONLY)) << "a log line waited for a reader";
  std::string log = slurp(fallback);
  size_t why = log.find(" " + fifo + " is not a regular file; the log is kept here instead\n");
  size_t start = log.find(" start prog\n");
  EXPECT_NE(why, std::string::npos) << log;
  EXPECT_NE(start, std::string::npos) << log;
  EXPECT_LT(why, start) << log;
  EXPECT_NE(log.find(" second line\n"), std::string::npos) << log;
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// Reading a whole file refuses a FIFO (at once, writer or not) and a device that never ends.
TEST_F(SpecialFiles, ReadFileTakesOnlyRegularFiles) {
  std::string fifo = t / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Result<std::string> r = std::string();
  EXPECT_TRUE(returnsBy([&] { r = readFile(fifo); }, fifo, O_WRONLY)) << "readFile waited for a writer";
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "open " + fifo + ": not a regular file");
  EXPECT_TRUE(specialFile(fifo));

  auto zero = readFile("/dev/zero");
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().message(), "open /dev/zero: not a regular file");

  put(t / "plain", "text");
  EXPECT_FALSE(specialFile(t / "plain"));
  EXPECT_FALSE(specialFile(t.path()));
  EXPECT_FALSE(specialFile(t / "missing"));
  auto plain = readFile(t / "plain");
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_EQ(*plain, "text");
}

}  // namespace
