// The POSIX runner's own promises: the bytes arrive as written (no LF -> CR LF), the terminal is
// 250 × 50 and the program leads its own session; killTree also finds descendants that left the
// session; the output ends with the program even when descendants still hold the terminal, and
// those are hung up, never killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/proc.h"
#include "support/procs.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

std::string readAll(term::Proc& p) {
  std::string s;
  char buf[4096];
  for (;;) {
    auto n = p.read(buf, sizeof buf);
    if (!n.ok() || *n == 0) break;
    s.append(buf, *n);
  }
  return s;
}

}  // namespace

// A line ended with CR LF must reach out() as CR LF, or its text would be emptied by a second CR.
TEST(ProcPosix, BytesArriveAsWritten) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"),
                       {"say:\\e[32m[1/3] Fetch\\e[0m\\r\\nSetup stopped: no disk\\r\\nplain\\n"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  std::string s = readAll(*p);
  EXPECT_EQ(p->wait(), 0);
  EXPECT_EQ(s, "\x1b[32m[1/3] Fetch\x1b[0m\r\nSetup stopped: no disk\r\nplain\n");
}

// The terminal's size as the program sees it, and its own session.
TEST(ProcPosix, TerminalSizeAndSession) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), "/bin/sh", {"-c", "stty size; ps -o sid= -p $$; echo $$"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  std::string s = readAll(*p);
  EXPECT_EQ(p->wait(), 0);
  EXPECT_NE(s.find("50 250"), std::string::npos) << s;
  // The session id is the shell's own pid.
  std::string sid, pid;
  size_t nl = s.find('\n');
  ASSERT_NE(nl, std::string::npos);
  std::string rest = s.substr(nl + 1);
  sid = rest.substr(0, rest.find('\n'));
  pid = rest.substr(rest.find('\n') + 1);
  auto trim = [](std::string x) {
    while (!x.empty() && (x.back() == '\n' || x.back() == '\r' || x.back() == ' ')) x.pop_back();
    while (!x.empty() && x.front() == ' ') x.erase(0, 1);
    return x;
  };
  EXPECT_EQ(trim(sid), trim(pid)) << s;
  EXPECT_EQ(trim(pid), std::to_string(p->pid()));
}

// A shell's exit code, and a signal's death as 128 + the signal.
TEST(ProcPosix, ExitCodes) {
  TempDir tmp;
  for (auto [cmd, want] : {std::pair<const char*, int64_t>{"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 143}}) {
    auto p = term::startInConsole(tmp.path(), "sh", {"-c", cmd});
    ASSERT_TRUE(p.ok()) << p.error().message();
    readAll(*p);
    EXPECT_EQ(p->wait(), want) << cmd;
  }
}

// A grandchild that left the session is neither in the group nor the session, and its parent
// link is the only way to it.
TEST(ProcPosix, KillFindsDescendantsOutsideTheSession) {
  TempDir tmp;
  std::string child = tmp / "child.pid", grand = tmp / "grand.pid";
  auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"), {"spawn:" + child + ",!" + grand, "sleep:600000"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  std::thread reader([&] { readAll(*p); });
  int64_t c = 0, g = 0;
  ASSERT_TRUE(eventually([&] { return (c = pidFromFile(child)) && (g = pidFromFile(grand)); }));
  ASSERT_TRUE(eventually([&] { return getsid(pid_t(g)) == pid_t(g); }));  // it has left
  term::killTree(p->pid());
  EXPECT_FALSE(processAlive(p->pid()));
  EXPECT_FALSE(processAlive(c));
  EXPECT_FALSE(processAlive(g));
  reader.join();
  EXPECT_EQ(p->wait(), 137);
}

// The input writer reaches the program as typed input.
TEST(ProcPosix, InputWriterIsTypedInput) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"), {"read", "exit:0"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  ASSERT_FALSE(p->write("x\n", 2));
  std::string s = readAll(*p);
  EXPECT_EQ(p->wait(), 0);
  EXPECT_NE(s.find("got input"), std::string::npos) << s;
}

// A descendant that outlives the setup and still holds the terminal - one that ignores the hang-up
// (a compiler server, a game started with nohup) or one that left the session (a daemon) - must
// not keep the output open: once the setup has exited and its output has drained, the reader
// reaches the end and wait gives the setup's own code. The terminal is hung up for them, as a
// closed terminal would be: what takes the hang-up ends, what ignores it is let go and runs on.
TEST(ProcPosix, OutputEndsWithTheSetupNotItsDescendants) {
  struct Case {
    const char* name;
    const char* prefix;  // fakesetup's spawn prefix
    bool ended;          // whether the descendant must be gone afterwards
  } cases[] = {
      {"takes the hang-up, in the session", "", true},
      {"ignores the hang-up, in the session", "~", false},
      {"left the session, keeps the terminal open", "!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string child = tmp / "child.pid";
    auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"),
                         {std::string("spawn:") + c.prefix + child, "await:" + child, "say:setup done\\r\\n", "exit:3"});
    ASSERT_TRUE(p.ok()) << p.error().message();
    std::atomic<bool> ended{false};
    std::string text;
    std::thread reader([&] {
      text = readAll(*p);
      ended = true;
    });
    bool endedInTime = eventually([&] { return ended.load(); }, 20);
    int64_t pid = pidFromFile(child);
    if (!endedInTime) terminate(pid);  // lets the reader end, so that the test itself cannot hang
    reader.join();
    EXPECT_TRUE(endedInTime) << "the output stayed open while the descendant lived";
    EXPECT_EQ(p->wait(), 3);
    EXPECT_NE(text.find("setup done\r\n"), std::string::npos) << text;
    ASSERT_NE(pid, 0);
    if (c.ended) {
      EXPECT_TRUE(eventually([&] { return !processAlive(pid); }, 10)) << "the hang-up did not reach it";
    } else {
      // Nothing kills it a moment later either.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      EXPECT_TRUE(processAlive(pid)) << "what ignored the hang-up was killed";
    }
    terminate(pid);
  }
}
