// Hidden commands: the Windows command-line quoting and the environment merge as text, then real
// starts of the probe tool (arguments, environment, folder, output, status, start failures).
#include <gtest/gtest.h>

#include <algorithm>

#include "base/os.h"
#include "base/path.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "term/cmdline.h"
#include "term/term.h"

namespace {

struct LineCase {
  std::string path;
  std::vector<std::string> args;
  bool cmdSafe;
  std::string want;
};

// Each case is one rule of the composition; a slip in backslash doubling or in when quotes are
// added makes a program see other arguments than the installer meant.
TEST(CommandLine, ComposedByTheStandardRules) {
  const LineCase cases[] = {
      {R"(C:\Windows\system32\cmd.exe)", {"/c", "start", "", "Quillon (recomp).cmd"}, false,
       R"(C:\Windows\system32\cmd.exe /c start "" "Quillon (recomp).cmd")"},
      {R"(C:\Program Files\a.exe)", {}, false, R"("C:\Program Files\a.exe")"},
      {"", {}, false, R"("")"},
      {R"("C:\x.exe)", {}, false, R"("C:\x.exe")"},
      {R"(C:\a"b c.exe)", {}, false, R"("C:\ab c.exe")"},
      {"C:\\tab\there.exe", {}, false, "\"C:\\tab\there.exe\""},
      {"p", {"plain", "a b", "a\tb", ""}, false, "p plain \"a b\" \"a\tb\" \"\""},
      {"p", {R"(a\b)", R"(a\)", R"(\\server\share)"}, false, R"(p a\b a\ \\server\share)"},
      {"p", {R"(a"b)", R"(\")", R"(a\\"b)"}, false, R"(p a\"b \\\" a\\\\\"b)"},
      {"p", {R"(a b\)", R"(a b\\)", R"(say "hi" \)"}, false, R"(p "a b\\" "a b\\\\" "say \"hi\" \\")"},
      {"p", {"a&b", "x(1)", "100%", "a|b", "a^b", "a<b>", "wow!", "a,b", "a;b", "a=b"}, false,
       "p a&b x(1) 100% a|b a^b a<b> wow! a,b a;b a=b"},
      {"p", {"a&b", "x(1)", "100%", "a|b", "a^b", "a<b>", "wow!", "a,b", "a;b", "a=b", "plain.cmd", ""}, true,
       R"x(p "a&b" "x(1)" "100%" "a|b" "a^b" "a<b>" "wow!" "a,b" "a;b" "a=b" plain.cmd "")x"},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(term::winCommandLine(c.path, c.args, c.cmdSafe), c.want) << "path " << c.path;
}

// Which programs read their arguments by cmd's rules: cmd itself and command scripts, named in
// any case, with or without a folder.
TEST(CommandLine, CmdLikePrograms) {
  const std::pair<const char*, bool> cases[] = {
      {"cmd", true},          {"CMD.EXE", true},          {R"(C:\Windows\System32\cmd.exe)", true},
      {"Setup.cmd", true},    {R"(D:\x\SETUP.BAT)", true}, {"/usr/bin/cmd", true},
      {"cmdx.exe", false},    {"setup.cmd.exe", false},   {"Setup.ps1", false},
      {".cmd", false},        {R"(C:\cmd.d\run.exe)", false}, {"", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(term::cmdLike(name), want) << name;
}

// The appended entry must be the only one of its name, or a reader that takes the first match
// sees the installer's old value instead of the one meant for the program.
TEST(CommandEnv, AppendedEntriesReplaceAndComeLast) {
  struct Case {
    std::vector<std::string> base, extra;
    bool ignoreCase;
    std::vector<std::string> want;
  } cases[] = {
      {{"A=1", "B=2"}, {"C=3"}, false, {"A=1", "B=2", "C=3"}},
      {{"A=1", "B=2", "C=0"}, {"A=9"}, false, {"B=2", "C=0", "A=9"}},
      {{"Path=x", "B=2"}, {"PATH=y"}, true, {"B=2", "PATH=y"}},
      {{"Path=x", "B=2"}, {"PATH=y"}, false, {"Path=x", "B=2", "PATH=y"}},
      {{"=C:=C:\\", "A=1"}, {"A=2", "A=3"}, true, {"=C:=C:\\", "A=3"}},
      {{"A=1"}, {"A="}, false, {"A="}},
      {{}, {}, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(term::mergeEnv(c.base, c.extra, c.ignoreCase), c.want);
  EXPECT_EQ(term::envName("=C:=C:\\"), "=C:");
  EXPECT_EQ(term::envName("PICK_TITLE=a=b"), "PICK_TITLE");
}

Report run(const term::Cmd& c) {
  auto r = c.output();
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  if (!r.ok()) return {};
  EXPECT_EQ(r->status, 0);
  return parseReport(r->out);
}

// Arguments that need quoting, escaping or UTF-16 conversion must reach the program unchanged.
TEST(Command, ArgumentsArriveIntact) {
  std::vector<std::string> args = {"plain", "", " ", "two words", "a\\", "C:\\dir with space\\",
                                   "\"quoted\"", "back\\\\slashes\\\\", "tab\there", "a\\\"b",
                                   "Caf\xC3\xA9 \xD0\x96 \xE2\x82\xAC", "a&b|c", "%PATH%", "-dash"};
  Report r = run(term::command(toolPath("probe"), args));
  EXPECT_EQ(values(r, "arg"), args);
}

TEST(Command, EnvironmentIsInheritedWithEntriesAppended) {
  ScopedEnv keep("PROBE_KEEP", "kept");
  ScopedEnv over("PROBE_OVER", "old");
  ScopedEnv lower("probe_case", "old");
  term::Cmd c = term::command(toolPath("probe"), {});
  c.env = {"PROBE_OVER=new", "PROBE_CASE=new", "PROBE_NEW=x y \xC3\xA9"};
  std::vector<std::string> env = values(run(c), "env");
  ASSERT_GE(env.size(), 4u);
  EXPECT_NE(std::find(env.begin(), env.end(), "PROBE_KEEP=kept"), env.end());
  EXPECT_EQ(std::count(env.begin(), env.end(), "PROBE_OVER=old"), 0);
  // The appended entries come last, in their order.
  EXPECT_EQ(std::vector<std::string>(env.end() - 3, env.end()), c.env);
  // On Windows names ignore case, so the old lower-case entry gives way; elsewhere both stay.
  EXPECT_EQ(std::count(env.begin(), env.end(), "probe_case=old"), onWindows ? 0 : 1);
}

TEST(Command, RunsInTheGivenFolder) {
  TempDir t;
  std::string sub = t / "a folder";
  put(join({sub, "x"}));
  term::Cmd c = term::command(toolPath("probe"), {});
  c.dir = sub;
  EXPECT_EQ(value(run(c), "cwd"), sub);
}

// Only standard output is collected; the status comes back, and run() turns a non-zero one
// into an error.
TEST(Command, OutputAndStatus) {
  term::Cmd c = term::command(toolPath("probe"), {"x"});
  c.env = {"PROBE_EXIT=3", "PROBE_QUIET=1", "PROBE_OUT=answer\n"};
  auto r = c.output();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->status, 3);
  EXPECT_EQ(r->out, "answer\n");

  Error e = c.run();
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "exit status 3");

  c.env = {"PROBE_EXIT=0"};
  EXPECT_FALSE(c.run());
}

// A pipe that is not drained while the child writes would hang; all bytes must arrive.
TEST(Command, LargeOutputArrivesWhole) {
  term::Cmd c = term::command(toolPath("probe"), {});
  c.env = {"PROBE_QUIET=1", "PROBE_BIG=4000000"};
  auto r = c.output();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out.size(), 4000001u);
}

TEST(Command, StartFailuresNameWhatFailed) {
  auto r = term::command("no-such-program-here", {}).start();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "no-such-program-here: not found in the search path");

  TempDir t;
  term::Cmd c = term::command(toolPath("probe"), {});
  c.dir = t / "removed";
  auto s = c.start();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message().rfind("chdir " + c.dir + ": ", 0), 0u) << s.error().message();

  Error e = term::command(t / "missing-tool", {}).run();
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("missing-tool"), std::string::npos);
}

TEST(Command, FoundThroughTheSearchPath) {
  TempDir t;
  installTool("probe", t / "bin", "recomp-probe-copy");
  PathFirst first(t / "bin");
  auto full = term::lookPath("recomp-probe-copy");
  ASSERT_TRUE(full.ok()) << full.error().message();
  EXPECT_EQ(*full, join({t / "bin", onWindows ? "recomp-probe-copy.exe" : "recomp-probe-copy"}));
  Report r = run(term::command("recomp-probe-copy", {"hello"}));
  EXPECT_EQ(values(r, "arg"), std::vector<std::string>{"hello"});
}

TEST(Command, StartedChildIsWaitedFor) {
  term::Cmd c = term::command(toolPath("probe"), {});
  c.env = {"PROBE_EXIT=7", "PROBE_QUIET=1"};
  auto child = c.start();
  ASSERT_TRUE(child.ok()) << child.error().message();
  EXPECT_GT(child->pid(), 0);
  auto st = child->wait();
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(*st, 7);
}

}  // namespace
