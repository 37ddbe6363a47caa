// The crash guard of the real installer on Linux. A library preloaded into it (tools/sdlfault.so)
// makes its main thread fail just before the window opens, by an exception or by a null write;
// the installer must log the crash entry with the stack of the failing call, then the stopped
// line, and show the message box through a fresh process of itself that only shows the box. That
// box-only mode answers only its own parent: a stray variable changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

// The variable through which a dying installer asks a fresh copy of itself for the box.
const std::string boxVar = "RECOMP_CRASH_BOX";

struct Outcome {
  Ran ran;
  bool boxAnswered = false;
  std::string log;
};

Outcome installer(const std::string& program, std::vector<std::string> env, bool box) {
  TempDir tmp;
  env.push_back("XDG_CONFIG_HOME=" + tmp / "config");
  env.push_back("HOME=" + tmp / "home");
  if (!box) env.push_back("DISPLAY=");
  Outcome r;
  r.ran = runProgram({built(program), "-shots", tmp / "shots"}, env, 60, [&](long long) {
    if (!box) return true;
    r.boxAnswered = answerMessageBox("recomp installer");
    return r.boxAnswered;
  });
  auto log = readFile(tmp / "config/vostrel/launcher.log");
  if (log.ok()) r.log = *log;
  return r;
}

// The preloaded fault; ASan, when the build has it, must not object to a library loaded before it.
std::vector<std::string> inject(const std::string& how) {
  std::string asan = getEnv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + built("tools/sdlfault.so"), "SDLFAULT=" + how,
          "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"};
}

// The crash entry of what, its stack naming function, then the stopped line, after the start line.
void expectCrashLog(const std::string& log, const std::string& what, const std::string& function) {
  size_t panic = log.find(" panic: " + what + "\n");
  size_t stopped = log.find(" stopped: " + what + "\n");
  ASSERT_NE(panic, std::string::npos) << log;
  ASSERT_NE(stopped, std::string::npos) << log;
  ASSERT_LT(panic, stopped) << log;
  EXPECT_EQ(log.rfind(" start ", panic), log.find(" start ")) << "one start line, before the crash:\n" << log;
  std::string stack = log.substr(panic, log.rfind('\n', stopped) - panic);
  EXPECT_NE(stack.find(function), std::string::npos) << "the stack does not name " << function << ":\n" << stack;
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(log.find('\n', stopped), log.size() - 1) << "nothing after the stopped line:\n" << log;
}

}  // namespace

TEST(InstallerCrash, ExceptionLogsTheStackOfTheThrow) {
  Outcome r = installer("installers/quillon", inject("throw"), false);
  EXPECT_EQ(r.ran.status, 1) << r.ran.err;
  EXPECT_NE(r.ran.err.find("injected exception\n"), std::string::npos) << r.ran.err;
  expectCrashLog(r.log, "injected exception", "sdlfaultThrow");
}

TEST(InstallerCrash, NullWriteLogsAndShowsTheBox) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
  ScopedEnv tsan("TSAN_OPTIONS", tsanOptionsForACrashBox());
  Outcome r = installer("installers/quillon", inject("null"), true);
  EXPECT_TRUE(r.boxAnswered) << "no message box titled \"recomp installer\" appeared";
  EXPECT_EQ(r.ran.status, 1) << r.ran.err;
  EXPECT_NE(r.ran.err.find("SIGSEGV: invalid memory access at 0x0\n"), std::string::npos) << r.ran.err;
  expectCrashLog(r.log, "SIGSEGV: invalid memory access at 0x0", "sdlfaultNull");
}

// Started by its parent with the variable, the installer shows the box and nothing else: no log,
// no window, status 0.
TEST(CrashBoxMode, ShowsOnlyTheBoxForItsParent) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
  Outcome r = installer("installers/broken", {boxVar + "=" + std::to_string(getpid()) + ":The installer stopped: test"}, true);
  EXPECT_TRUE(r.boxAnswered) << "no message box titled \"recomp installer\" appeared";
  EXPECT_EQ(r.ran.status, 0) << r.ran.err;
  EXPECT_EQ(r.log, "");
}

// The same variable from anywhere else (another parent, or not in the form the guard writes) is
// dropped: the installer starts as usual (here: the broken manifest's fatal error).
TEST(CrashBoxMode, StrayVariableChangesNothing) {
  for (std::string value : {std::to_string(getpid() + 1) + ":text", std::string("text"), std::string(":"),
                            std::to_string(getpid()) + "text"}) {
    SCOPED_TRACE(value);
    Outcome r = installer("installers/broken", {boxVar + "=" + value}, false);
    EXPECT_EQ(r.ran.status, 1) << r.ran.err;
    EXPECT_EQ(r.ran.err.rfind("launcher.json: ", 0), 0u) << r.ran.err;
    EXPECT_NE(r.log.find(" stopped: launcher.json: "), std::string::npos) << r.log;
  }
}

// The message box is SDL's own X11 box. When it cannot show (a display that does not answer), no
// zenity box stands in for it, whatever video driver the environment asks SDL for, and SDL's
// reason follows the error on standard error.
TEST(MessageBox, NoZenityAndTheReasonOnStandardError) {
  TempDir tmp;
  std::string ran = tmp / "zenity-ran";
  put(tmp / "bin/zenity", "#!/bin/sh\necho \"$*\" >> '" + ran + "'\nexit 0\n");
  ASSERT_FALSE(setMode(tmp / "bin/zenity", 0755));
  for (std::string driver : {"", "x11", "wayland"}) {
    SCOPED_TRACE("SDL_VIDEODRIVER=" + driver);
    Ran r = runProgram({built("installers/broken")},
                       {"PATH=" + tmp / "bin" + ":" + getEnv("PATH"), "DISPLAY=:9876", "SDL_VIDEODRIVER=" + driver,
                        "XDG_CONFIG_HOME=" + tmp / "config", "HOME=" + tmp / "home"},
                       60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("launcher.json: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nno message box could be shown: "), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(ran)) << "zenity ran: " << slurp(ran);
  }
}
