// Hidden commands on Windows: the window settings and the exact command line a program receives.
#include <gtest/gtest.h>

#include "support/proc.h"
#include "term/cmdline.h"
#include "term/term.h"

namespace {

// A hidden command asks for SW_HIDE (0); a plain one sets no show-window flag at all.
TEST(CommandWindows, HiddenWindowSetting) {
  term::Cmd c = term::command(toolPath("probe"), {"a b"});
  auto r = c.output();
  ASSERT_TRUE(r.ok()) << r.error().message();
  Report rep = parseReport(r->out);
  EXPECT_EQ(value(rep, "show"), "0");
  EXPECT_EQ(value(rep, "line"), term::winCommandLine(toolPath("probe"), {"a b"}));

  c.hidden = false;
  r = c.output();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(value(parseReport(r->out), "show"), "-1");
}

// cmd-safe quoting reaches the program as written, and CommandLineToArgvW still gives back the
// same arguments.
TEST(CommandWindows, CmdSafeQuotingKeepsTheArguments) {
  term::Cmd c = term::command(toolPath("probe"), {"/c", "start", "", "Quillon & more.cmd", "x(1).cmd"});
  c.cmdSafe = true;
  auto r = c.output();
  ASSERT_TRUE(r.ok()) << r.error().message();
  Report rep = parseReport(r->out);
  EXPECT_EQ(value(rep, "line"), toolPath("probe") + R"x( /c start "" "Quillon & more.cmd" "x(1).cmd")x");
  EXPECT_EQ(values(rep, "arg"), c.args);
}

}  // namespace
