// The crash guard against real faults: tools/crash installs the guard and then fails in one way
// (a null write, a division by zero, abort, an exception or an endless recursion, on the main
// thread or another). Each must end the way fatal ends: the crash entry "panic: ..." with a stack
// that names the failing function, the "stopped: ..." line, the reason on standard error, the
// message box, and exit status 1.
#include <gtest/gtest.h>

#include <regex>

#include "base/os.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

struct Fault {
  const char* kind;
  const char* posixWhat;    // the crash value on Linux, a regular expression
  const char* windowsWhat;  // the same on Windows
  const char* function;     // the function that fails, named in the stack
};

const Fault faults[] = {
    {"null", R"(SIGSEGV: invalid memory access at 0x0)", R"(access violation writing 0x0 \(exception 0xc0000005\))",
     "crashNull"},
    {"null-thread", R"(SIGSEGV: invalid memory access at 0x0)",
     R"(access violation writing 0x0 \(exception 0xc0000005\))", "crashNull"},
    {"bus", R"(SIGBUS: bad memory access at 0x[0-9a-f]+)", "", "crashBus"},
    {"divide", R"(SIGFPE: integer division by zero)", R"(integer division by zero \(exception 0xc0000094\))",
     "crashDivide"},
    {"trap", R"(SIGILL: illegal instruction at 0x[0-9a-f]+)",
     R"(illegal instruction at 0x[0-9a-f]+ \(exception 0xc000001d\))", "crashTrap"},
    {"abort", R"(SIGABRT: aborted)", R"(aborted \(SIGABRT\))", "crashAbort"},
    {"throw", R"(boom on the main thread)", R"(boom on the main thread)", "crashThrow"},
    {"throw-thread", R"(boom on a thread)", R"(boom on a thread)", "crashThrow"},
    {"overflow", R"(SIGSEGV: stack overflow at 0x[0-9a-f]+)", R"(stack overflow \(exception 0xc00000fd\))",
     "crashRecurse"},
    {"overflow-thread", R"(SIGSEGV: stack overflow at 0x[0-9a-f]+)", R"(stack overflow \(exception 0xc00000fd\))",
     "crashRecurse"},
};

// gtest prints a parameter by this.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.kind; }

std::string configVar() { return onWindows ? "APPDATA" : "XDG_CONFIG_HOME"; }

struct Crashed {
  Ran ran;
  bool boxAnswered = false;
  std::string log;
};

// Runs tools/crash with the fault; with box, answers the message box when it shows.
Crashed crash(const std::string& kind, bool box) {
  TempDir cfg;
  std::vector<std::string> env{configVar() + "=" + cfg.path()};
  if (!box) env.push_back("DISPLAY=");
  Crashed c;
  c.ran = runProgram({built("tools/crash"), kind}, env, 120, [&](long long pid) {
    if (!box) return true;
    c.boxAnswered = answerMessageBox("recomp installer", pid);
    return c.boxAnswered;
  });
  auto log = readFile(cfg / "vostrel/launcher.log");
  if (log.ok()) c.log = *log;
  return c;
}

class Crash : public testing::TestWithParam<Fault> {};

}  // namespace

TEST_P(Crash, TakesTheFatalPath) {
  const Fault& f = GetParam();
  std::string what = onWindows ? f.windowsWhat : f.posixWhat;
  if (what.empty()) GTEST_SKIP() << "Windows has no bus errors";
  // On Windows the box always shows (under Wine on the host's display) and is answered; on Linux
  // this runs without a display, and the box has tests of its own below.
  Crashed c = crash(f.kind, onWindows);
  EXPECT_EQ(c.ran.status, 1) << c.ran.err;
  EXPECT_TRUE(std::regex_search(c.ran.err, std::regex("(^|\n)" + what + "\r?\n"))) << c.ran.err;
  // The whole log, line by line (a regular expression over all of it would recurse per character).
  std::vector<std::string> lines;
  for (size_t at = 0; at < c.log.size();) {
    size_t nl = c.log.find('\n', at);
    if (nl == std::string::npos) nl = c.log.size();
    lines.push_back(c.log.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_GE(lines.size(), 3u) << "want the crash entry with its stack, then the stopped line:\n" << c.log;
  EXPECT_TRUE(c.log.back() == '\n') << c.log;
  EXPECT_TRUE(std::regex_match(lines.front(), std::regex(R"(\S+ panic: )" + what))) << c.log;
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\S+ stopped: )" + what))) << c.log;
  std::string stack;
  for (size_t i = 1; i + 1 < lines.size(); i++) {
    EXPECT_FALSE(lines[i].empty()) << "an empty line in the stack:\n" << c.log;
    stack += lines[i] + "\n";
  }
  EXPECT_NE(stack.find(f.function), std::string::npos) << "the stack does not name " << f.function << ":\n" << stack;
}

INSTANTIATE_TEST_SUITE_P(Faults, Crash, testing::ValuesIn(faults),
                         [](const testing::TestParamInfo<Fault>& p) {
                           std::string n;
                           for (const char* s = p.param.kind; *s; s++) n += *s == '-' ? '_' : *s;
                           return n;
                         });

// The message box of a crash, on the main thread and on others, native or not.
TEST(CrashBox, ShowsBeforeTheEnd) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
  for (const char* kind : {"null", "overflow-thread", "throw-thread"}) {
    SCOPED_TRACE(kind);
    ScopedEnv tsan("TSAN_OPTIONS", tsanOptionsForACrashBox());
    Crashed c = crash(kind, true);
    EXPECT_TRUE(c.boxAnswered) << "no message box titled \"recomp installer\" appeared; standard error:\n"
                               << c.ran.err;
    EXPECT_EQ(c.ran.status, 1) << c.ran.err;
    EXPECT_NE(c.log.find(" stopped: "), std::string::npos) << c.log;
  }
}
