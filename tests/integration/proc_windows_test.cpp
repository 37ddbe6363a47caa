// The Windows runner's own promises: a command script's plain echo reaches the output (under
// Wine through the go-between); an exit code with the top bit set stays positive; a command
// script gets game folders with cmd's special characters whole; what a setup that ends by itself
// leaves running is let go, while a crash of the installer ends the whole tree; no child leaves
// the job by asking; what the installer starts keeps the system's default error mode.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/media.h"
#include "platform/win.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/run.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

// Reads p's output to its end (into text, when given), then waits for it: its exit code.
int64_t drain(term::Proc& p, std::string* text = nullptr) {
  char buf[4096];
  for (;;) {
    auto n = p.read(buf, sizeof buf);
    if (!n.ok() || *n == 0) break;
    if (text) text->append(buf, *n);
  }
  return p.wait();
}

}  // namespace

TEST(ProcWindows, TopBitExitCodeIsPositive) {
  TempDir tmp;
  auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"), {"exit:3221225477"});  // 0xC0000005
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_EQ(drain(*p), int64_t(3221225477LL));
}

// The product's command form (cmd /c Setup.cmd -Yes -GameDir {game}) with game folders that cmd
// would split or act on unquoted: the script's third argument is the whole folder, in quotes,
// and nothing after an & runs (md would make the folder "hacked").
TEST(ProcWindows, CmdScriptGetsTheGameFolderWhole) {
  const char* names[] = {"Quillon&md,hacked", "Quillon,CD", "Quillon;CD=1", "Quillon (CD)", "a^b", "x|md hacked",
                         "Quillon!", "Quillon CD"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir tmp;
    ASSERT_FALSE(writeFile(join({tmp.path(), "Setup.cmd"}), "@echo off\r\n> arg3.txt echo %3\r\n> arg2.txt echo %2\r\n"));
    std::string game = join({"D:\\Games", name});
    auto p = term::startInConsole(tmp.path(), "cmd", {"/c", "Setup.cmd", "-Yes", "-GameDir", game});
    ASSERT_TRUE(p.ok()) << p.error().message();
    EXPECT_EQ(drain(*p), 0);
    EXPECT_EQ(slurp(join({tmp.path(), "arg2.txt"})), "-GameDir\r\n");
    EXPECT_EQ(slurp(join({tmp.path(), "arg3.txt"})), "\"" + game + "\"\r\n");
    EXPECT_FALSE(isDir(join({tmp.path(), "hacked"}))) << "cmd ran what followed a special character";
    EXPECT_FALSE(isDir(join({tmp.path(), "md"})));
  }
}

// A setup that ends by itself lets go of what it started with start "" (a program with a console
// of its own, as a game or a browser would be): it still runs once the output has ended, the run
// has been waited for and the Proc is gone, as it would after a closed console.
TEST(ProcWindows, WhatTheSetupLeftRunningIsLetGo) {
  TempDir tmp;
  std::string helper = join({tmp.path(), "helper.pid"});
  // The script waits for the helper's pid file through fakesetup's bounded await (20 s at most),
  // so that a helper that fails to start makes the test fail instead of hang.
  std::string fake = "\"" + toolPath("fakesetup") + "\"";
  ASSERT_FALSE(writeFile(join({tmp.path(), "Setup.cmd"}), "@echo off\r\nstart \"\" " + fake + " \"pid:" + helper +
                                                            "\" sleep:600000\r\n" + fake + " \"await:" + helper +
                                                            "\"\r\necho done\r\n"));
  int64_t h = 0;
  {
    auto p = term::startInConsole(tmp.path(), "cmd", {"/c", "Setup.cmd"});
    ASSERT_TRUE(p.ok()) << p.error().message();
    EXPECT_EQ(drain(*p), 0);
    // The file may exist a moment before its digits are in it.
    ASSERT_TRUE(eventually([&] { return (h = pidFromFile(helper)) != 0; }, 10)) << "the helper did not start";
  }
  Sleep(1000);
  EXPECT_TRUE(processAlive(h)) << "what the setup left running ended with the setup's run";
  if (processAlive(h)) terminate(h);
}

// A command script's own echo, with nothing written to the console directly, arrives through the
// pseudo console with the script's exit code.
TEST(ProcWindows, CmdEchoReachesTheOutput) {
  TempDir tmp;
  ASSERT_FALSE(writeFile(join({tmp.path(), "Setup.cmd"}),
                         "@echo off\r\necho [1/2] Fetching tools\r\necho Setup stopped: no disk\r\nexit /b 3\r\n"));
  auto p = term::startInConsole(tmp.path(), "cmd", {"/c", "Setup.cmd"});
  ASSERT_TRUE(p.ok()) << p.error().message();
  std::string text;
  EXPECT_EQ(drain(*p, &text), 3);
  std::string clean = term::cleanOutput(text);
  EXPECT_NE(clean.find("[1/2] Fetching tools"), std::string::npos) << clean;
  EXPECT_NE(clean.find("Setup stopped: no disk"), std::string::npos) << clean;
}

// The job allows no breakaway: a child that asks to leave it (and so to outlive Stop) is refused,
// and never runs.
TEST(ProcWindows, NoChildLeavesTheJob) {
  TempDir tmp;
  std::string away = join({tmp.path(), "away.pid"});
  auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"), {"breakaway:" + away});
  ASSERT_TRUE(p.ok()) << p.error().message();
  std::string text;
  EXPECT_EQ(drain(*p, &text), 0);
  EXPECT_NE(term::cleanOutput(text).find("breakaway: refused (error 5)"), std::string::npos) << text;  // access denied
  Sleep(200);
  int64_t left = pidFromFile(away);
  EXPECT_EQ(left, 0) << "a child left the job";
  if (left) terminate(left);
}

// A crash of the installer (here a program that starts a setup and then ends abruptly, the
// system closing its handles) ends the setup's whole tree with it: nothing of a setup runs on
// without the installer that shows it.
TEST(ProcWindows, InstallerCrashEndsTheSetupTree) {
  TempDir tmp;
  std::string setup = join({tmp.path(), "setup.pid"}), child = join({tmp.path(), "child.pid"}),
              grand = join({tmp.path(), "grand.pid"});
  Ran r = runProgram({toolPath("abandon"), tmp.path(), grand, toolPath("fakesetup"), "pid:" + setup,
                      "spawn:" + child + "," + grand, "sleep:600000"},
                     {}, 60);
  EXPECT_EQ(r.status, 7) << r.err;
  const int64_t tree[] = {pidFromFile(setup), pidFromFile(child), pidFromFile(grand)};
  for (int64_t p : tree) ASSERT_NE(p, 0) << "the setup's processes did not all start";
  for (int64_t p : tree)
    EXPECT_TRUE(eventually([&] { return !processAlive(p); }, 10)) << "process " << p << " outlived the installer";
  for (int64_t p : tree)
    if (processAlive(p)) terminate(p);
}

// The installer fails a file call on a drive without its medium quietly (no "No disk" box from
// whichever thread asked); what it starts - the setup under its pseudo console, and launchers and
// tools through command - keeps the system's default error mode, as started from anywhere else.
TEST(ProcWindows, StartedProgramsKeepTheDefaultErrorMode) {
  TempDir tmp;
  auto modes = [&](const std::string& tag) {
    std::string setup = join({tmp.path(), tag + "-setup.txt"}), command = join({tmp.path(), tag + "-command.txt"});
    auto p = term::startInConsole(tmp.path(), toolPath("fakesetup"), {"errormode:" + setup});
    EXPECT_TRUE(p.ok()) << p.error().message();
    if (p.ok()) {
      EXPECT_EQ(drain(*p), 0);
    }
    auto c = term::command(toolPath("fakesetup"), {"errormode:" + command}).start();
    EXPECT_TRUE(c.ok()) << c.error().message();
    if (c.ok()) (void)c->wait();
    return std::make_pair(slurp(setup), slurp(command));
  };
  // A child started with no flags at all, as CreateProcessW starts it by default.
  auto inherited = [&] {
    std::string out = join({tmp.path(), "inherited.txt"});
    std::wstring line = L"\"" + toWide(toolPath("fakesetup")) + L"\" \"errormode:" + toWide(out) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return std::string();
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return slurp(out);
  };
  UINT before = GetErrorMode();
  auto plain = modes("plain");
  quietMissingMedia();
  UINT quiet = GetErrorMode();
  auto quieted = modes("quiet");
  std::string byDefault = inherited();
  SetErrorMode(before);

  const UINT both = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(quiet & both, both);
  if (underWine() && byDefault == plain.first)
    GTEST_SKIP() << "Wine 8 passes no error mode on to the processes it starts (a child started without "
                    "CREATE_DEFAULT_ERROR_MODE reports " << byDefault << " too), so only Windows can show what the "
                    "flag keeps; the installer's own quiet mode is checked above";
  EXPECT_NE(byDefault, plain.first) << "a child started without the flag did not take the quiet mode";
  ASSERT_NE(plain.first, "") << "the setup did not report its error mode";
  ASSERT_NE(plain.second, "") << "the program did not report its error mode";
  EXPECT_EQ(quieted.first, plain.first) << "the setup took the installer's quiet error mode";
  EXPECT_EQ(quieted.second, plain.second) << "a program started through Command took the quiet error mode";
}
