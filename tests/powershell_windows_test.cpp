// The two PowerShell forms on Windows: the folder dialog and the desktop shortcuts. A stand-in
// powershell.exe first on the search path records the exact command line and environment it
// got; the system's own PowerShell (a stub that prints nothing under Wine) and a missing one show
// the failure paths.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "app/desktop.h"
#include "core/path.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "term/cmdline.h"

namespace {

class StandIn : public ::testing::Test {
 protected:
  StandIn() : first_(t / "bin"), log_("PROBE_LOG", t / "powershell.log") {
    exe = installTool("probe", t / "bin", "powershell");
  }
  Report report() { return parseReport(slurp(t / "powershell.log")); }
  // The environment entries that the installer adds for PowerShell.
  std::vector<std::string> added(const Report& r, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : values(r, "env"))
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  TempDir t;
  PathFirst first_;
  ScopedEnv log_;
  std::string exe;
};

TEST_F(StandIn, FolderDialogCommandLineAndEnvironment) {
  ScopedEnv out("PROBE_OUT", "C:\\Users\\Jos\xC3\xA9\\Quillon\\\r\n");
  App a;
  std::vector<std::string> got;
  const std::string title = "The folder Quillon (CD) is installed in";
  pickRun(a, pickCommandFor(true, title), [&](std::string p) { got.push_back(p); });
  for (Action& f : a.later) f();
  EXPECT_EQ(got, std::vector<std::string>{"C:\\Users\\Jos\xC3\xA9\\Quillon"});

  Report r = report();
  const std::string script =
      "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
      "Add-Type -AssemblyName System.Windows.Forms; $d = New-Object System.Windows.Forms.FolderBrowserDialog; "
      "$d.Description = $env:PICK_TITLE; if ($d.ShowDialog() -eq 'OK') { $d.SelectedPath }";
  EXPECT_EQ(value(r, "line"), exe + " -NoProfile -STA -Command \"" + script + "\"");
  EXPECT_EQ(values(r, "arg"), (std::vector<std::string>{"-NoProfile", "-STA", "-Command", script}));
  EXPECT_EQ(value(r, "show"), "0");  // hidden
  EXPECT_EQ(added(r, "PICK_TITLE="), std::vector<std::string>{"PICK_TITLE=" + title});
  // The appended entry is the last of the environment.
  EXPECT_EQ(values(r, "env").back(), "PICK_TITLE=" + title);
}

TEST_F(StandIn, ShortcutsCommandLineEnvironmentAndMessages) {
  ScopedEnv quiet("PROBE_OUT", "");
  App a;
  a.launchers = {"C:\\R\\quillon-recomp\\Quillon (recomp).cmd", "C:\\R\\quillon-recomp\\Quillon HD.bat"};
  a.desktop();
  EXPECT_EQ(a.msg, "The shortcuts are on your desktop.");

  Report r = report();
  term::Cmd c = shortcutCommand(a.launchers);
  EXPECT_EQ(value(r, "line"), exe + " -NoProfile -Command \"" + c.args[2] + "\"");
  EXPECT_EQ(values(r, "arg"), c.args);
  EXPECT_EQ(value(r, "show"), "0");
  EXPECT_EQ(added(r, "TARGETS="),
            std::vector<std::string>{
                "TARGETS=C:\\R\\quillon-recomp\\Quillon (recomp).cmd|C:\\R\\quillon-recomp\\Quillon HD.bat"});

  ScopedEnv fail("PROBE_EXIT", "1");
  a.desktop();
  EXPECT_EQ(a.msg, "Could not make the shortcuts: exit status 1");
}

TEST_F(StandIn, NoPowerShellAtAll) {
  ScopedEnv only("PATH", t / "empty");
  App a;
  a.launchers = {"C:\\R\\quillon-recomp\\Quillon.cmd"};
  a.desktop();
  EXPECT_EQ(a.msg, "Could not make the shortcuts: powershell: not found in the search path");

  a.msg = "kept";
  pickRun(a, pickCommandFor(true, "Where to build it"), [&](std::string) { a.msg = "changed"; });
  EXPECT_TRUE(a.later.empty());
  EXPECT_EQ(a.msg, "kept");
}

// Wine's own powershell.exe shows no dialog and prints nothing: the choice is a cancel.
TEST(SystemPowerShell, DialogThatShowsNothingChangesNothing) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "outside Wine the real PowerShell would open a dialog and wait for a user";
  if (!term::lookPath("powershell").ok()) GTEST_SKIP() << "no powershell on the search path";
  App a;
  a.st.Game = "C:\\before";
  a.found = "The folder you chose before";
  pickRun(a, pickCommandFor(true, "Where to build it"), [&](std::string p) { a.st.Game = p; });
  EXPECT_TRUE(a.later.empty());
  EXPECT_EQ(a.st.Game, "C:\\before");
}

}  // namespace
