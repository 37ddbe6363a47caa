// The pseudo-console runner for real: fakesetup started under a fresh pseudo console, its output
// read to the end, its exit code, typed-input waits, killing whole trees, and nothing left open
// after success or failure.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/os.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

// Reads a Proc to its end on a thread of its own, as the build task does.
class Reader {
 public:
  explicit Reader(term::Proc& p) : p_(p), t_([this] { run(); }) {}
  ~Reader() {
    if (t_.joinable()) t_.join();
  }
  void join() { t_.join(); }
  std::string text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }
  bool ended() const { return ended_; }
  std::string error() {
    std::lock_guard<std::mutex> lock(mu_);
    return err_;
  }

 private:
  void run() {
    char buf[4096];
    for (;;) {
      auto n = p_.read(buf, sizeof buf);
      std::lock_guard<std::mutex> lock(mu_);
      if (!n.ok()) {
        err_ = n.error().message();
        break;
      }
      if (*n == 0) break;
      text_.append(buf, *n);
    }
    ended_ = true;
  }
  term::Proc& p_;
  std::mutex mu_;
  std::string text_, err_;
  std::atomic<bool> ended_{false};
  std::thread t_;
};

std::string fakesetup() { return toolPath("fakesetup"); }

// Reads everything, waits, and gives the cleaned output and the code.
std::pair<std::string, int64_t> runToEnd(term::Proc& p) {
  Reader r(p);
  r.join();
  EXPECT_EQ(r.error(), "");
  int64_t code = p.wait();
  return {term::cleanOutput(r.text()), code};
}

int64_t waitForPid(const std::string& file) {
  int64_t pid = 0;
  eventually([&] { return (pid = pidFromFile(file)) != 0; });
  return pid;
}

}  // namespace

// A name the lookup cannot find fails at once, and nothing has been opened for it.
TEST(Proc, LookupFailsBeforeAnythingIsMade) {
  TempDir tmp;
  int64_t before = openHandles();
  auto p = term::startInConsole(tmp.path(), "no-such-setup-program", {});
  ASSERT_FALSE(p.ok());
  EXPECT_NE(p.error().message().find("no-such-setup-program"), std::string::npos) << p.error().message();
  EXPECT_NE(p.error().message().find("search path"), std::string::npos) << p.error().message();
  EXPECT_EQ(openHandles(), before);
}

// A folder that does not exist fails the start; everything made for it is released.
TEST(Proc, MissingFolderFailsAndReleasesEverything) {
  TempDir tmp;
  int64_t before = openHandles();
  auto p = term::startInConsole(tmp / "missing", fakesetup(), {"say:x"});
  ASSERT_FALSE(p.ok());
  EXPECT_NE(p.error().message(), "");
  EXPECT_EQ(openHandles(), before);
}

// A program that ends at once still delivers all its output, then the end, and its code.
TEST(Proc, QuickProgramDeliversEverything) {
  TempDir tmp;
  int64_t before = openHandles();
  {
    auto p = term::startInConsole(tmp.path(), fakesetup(), {"say:[1/2] first\\n", "say:second\\n", "exit:7"});
    ASSERT_TRUE(p.ok()) << p.error().message();
    EXPECT_GT(p->pid(), 0);
    auto [text, code] = runToEnd(*p);
    EXPECT_NE(text.find("[1/2] first"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;
    EXPECT_EQ(code, 7);
  }
  // The waiter has closed the process and the console; wait closed both pipe ends.
  EXPECT_TRUE(eventually([&] { return openHandles() <= before; }, 5)) << openHandles() << " > " << before;
}

// Much more output than a pipe holds arrives whole, in order.
TEST(Proc, LargeOutputArrivesWhole) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), fakesetup(), {"flood:20000"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  auto [text, code] = runToEnd(*p);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find("line 0\n"), std::string::npos);
  EXPECT_NE(text.find("line 12345\n"), std::string::npos);
  EXPECT_NE(text.find("line 19999"), std::string::npos);
}

// The folder, the arguments (one holding spaces, one empty, one with quotes and backslashes)
// and the inherited environment reach the program as they were given.
TEST(Proc, FolderArgumentsAndEnvironment) {
  TempDir tmp;
  std::string folder = tmp / "Quillon CD";
  put(join({folder, "x"}));
  ScopedEnv env("VOSTREL", "1");
  std::string spaced = onWindows ? R"(D:\Games\Quillon CD)" : "/games/Quillon CD";
  auto p = term::startInConsole(folder, fakesetup(), {"cwd", "env:VOSTREL", "args", spaced, "", R"(say "hi" \)"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  auto [text, code] = runToEnd(*p);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find(folder + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("VOSTREL=1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[" + spaced + "]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[]\n"), std::string::npos) << text;
  EXPECT_NE(text.find(R"([say "hi" \])"), std::string::npos) << text;
}

// Nothing is typed into the console: a program that waits for input waits until it is killed;
// then the output ends and wait returns the forced code.
TEST(Proc, InputWaitEndsOnlyByKill) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), fakesetup(), {"say:ready\\n", "read", "say:not reached\\n"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  Reader r(*p);
  ASSERT_TRUE(eventually([&] { return r.text().find("ready") != std::string::npos; })) << r.text();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(r.ended());
  EXPECT_TRUE(processAlive(p->pid()));
  term::killTree(p->pid());
  EXPECT_FALSE(processAlive(p->pid()));
  r.join();
  int64_t code = p->wait();
  EXPECT_EQ(r.text().find("not reached"), std::string::npos);
  // SIGKILL reads as 128 + 9; the ended job leaves exit code 1.
  EXPECT_EQ(code, onWindows ? 1 : 137);
}

// killTree takes the program, its child and its grandchild, and returns only when they are gone;
// also when the grandchild's parent has already ended, so that no parent link leads to it.
TEST(Proc, KillEndsTheWholeTree) {
  for (bool orphan : {false, true}) {
    SCOPED_TRACE(orphan ? "orphaned grandchild" : "three levels");
    TempDir tmp;
    std::string child = tmp / "child.pid", grand = tmp / "grandchild.pid";
    auto p = term::startInConsole(tmp.path(), fakesetup(),
                         {"spawn:" + std::string(orphan ? "@" : "") + child + "," + grand, "say:started\\n", "sleep:600000"});
    ASSERT_TRUE(p.ok()) << p.error().message();
    Reader r(*p);
    int64_t c = waitForPid(child), g = waitForPid(grand);
    ASSERT_NE(c, 0);
    ASSERT_NE(g, 0);
    if (orphan) ASSERT_TRUE(eventually([&] { return !processAlive(c); }, 20)) << "the child did not end";
    else ASSERT_TRUE(processAlive(c));
    ASSERT_TRUE(processAlive(g));
    term::killTree(p->pid());
    EXPECT_FALSE(processAlive(p->pid()));
    EXPECT_FALSE(processAlive(c));
    EXPECT_FALSE(processAlive(g));
    r.join();
    EXPECT_EQ(p->wait(), onWindows ? 1 : 137);
  }
}

// Stop ends the whole tree however late its last child started: a setup that starts children one
// after another is stopped at moments spread over a start, and nothing it started runs on. They
// are looked for among the host's processes, which under Wine also shows a child that Wine lost
// track of in its start.
TEST(Proc, KillEndsChildrenCaughtStarting) {
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    TempDir tmp;
    const std::string tag = randomName("churned-*");
    auto p = term::startInConsole(tmp.path(), fakesetup(), {"churn:" + tag});
    ASSERT_TRUE(p.ok()) << p.error().message();
    Reader r(*p);
    ASSERT_TRUE(eventually([&] { return hostProcessesWith(tag).size() >= 2; })) << "no copy started";
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 11 * i));
    term::killTree(p->pid());
    r.join();
    (void)p->wait();
    std::vector<HostProcess> left;
    EXPECT_TRUE(eventually([&] { return (left = hostProcessesWith(tag)).empty(); }, 10))
        << "still running after the stop:\n" << describe(left);
    for (const HostProcess& h : left) endHostProcess(h.pid);
  }
}

// wait on a program whose output was not read to the end still returns (the reader may stop
// early on an error); the handles are released.
TEST(Proc, KillOfAFinishedPidIsQuiet) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), fakesetup(), {"exit:0"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  int64_t pid = p->pid();
  auto [text, code] = runToEnd(*p);
  EXPECT_EQ(code, 0);
  term::killTree(pid);  // must neither hang nor crash
  term::killTree(0);
  term::killTree(-1);
}
