// Folder choice: the dialog's command on both systems, the reading of its answer, and the
// dialog task run against a stand-in dialog program on the search path.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "core/os.h"
#include "core/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/dialog.h"
#include "support/tmp.h"

namespace {

TEST(PickedFolder, TrimmedAndWithoutTrailingSeparators) {
  const struct {
    const char* out;
    const char* posix;  // the folder with POSIX rules
    const char* win;    // with Windows rules
  } cases[] = {
      // A drive root keeps its separator: "D:" alone would be the drive's current folder.
      {"D:\\\r\n", "D:", "D:\\"},
      {"d:\\", "d:", "d:\\"},
      {"D:/", "D:", "D:\\"},
      {"D:", "D:", "D:\\"},
      {"D:\\Games\\", "D:\\Games", "D:\\Games"},
      {"/", "/", "/"},  // one character stays
      {"\\", "\\", "\\"},
      {"  C:\\Games\\Quillon \t\r\n", "C:\\Games\\Quillon", "C:\\Games\\Quillon"},
      {"C:\\Games\\Quillon\\\\/", "C:\\Games\\Quillon", "C:\\Games\\Quillon"},
      {"/home/u/Quillon/\n", "/home/u/Quillon", "/home/u/Quillon"},
      {"", "", ""},  // cancelled
      {"\r\n", "", ""},
      {"//", "", ""},
      {"\xEF\xBB\xBF" "C:\\Users\\Jos\xC3\xA9\\Quillon\r\n", "C:\\Users\\Jos\xC3\xA9\\Quillon",
       "C:\\Users\\Jos\xC3\xA9\\Quillon"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pickedFolderFor(false, c.out), c.posix) << c.out;
    EXPECT_EQ(pickedFolderFor(true, c.out), c.win) << c.out;
    EXPECT_EQ(pickedFolder(c.out), windows ? c.win : c.posix) << c.out;
  }
}

TEST(PickCommand, BothForms) {
  const std::string title = "The folder Quillon (CD) is installed in";
  term::Cmd w = pickCommandFor(true, title);
  EXPECT_EQ(w.name, "powershell");
  ASSERT_EQ(w.args.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(w.args.begin(), w.args.begin() + 3),
            (std::vector<std::string>{"-NoProfile", "-STA", "-Command"}));
  // The dialog script, after the statement that makes PowerShell write UTF-8.
  EXPECT_EQ(w.args[3],
            "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
            "Add-Type -AssemblyName System.Windows.Forms; $d = New-Object System.Windows.Forms.FolderBrowserDialog; "
            "$d.Description = $env:PICK_TITLE; if ($d.ShowDialog() -eq 'OK') { $d.SelectedPath }");
  EXPECT_EQ(w.env, std::vector<std::string>{"PICK_TITLE=" + title});
  EXPECT_TRUE(w.hidden);

  term::Cmd z = pickCommandFor(false, title);
  EXPECT_EQ(z.name, "zenity");
  EXPECT_EQ(z.args, (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
  EXPECT_TRUE(z.env.empty());
}

// The PICK_TITLE entries of the dialog's environment, as it reported them.
std::vector<std::string> titles(const Report& r) {
  std::vector<std::string> out;
  for (const std::string& e : values(r, "env"))
    if (e.rfind("PICK_TITLE=", 0) == 0) out.push_back(e);
  return out;
}

TEST_F(Dialog, AnswersBecomeOnePendingActionOrNone) {
  const struct {
    const char* out;
    const char* exit;
    std::vector<std::string> want;
  } cases[] = {
      {"D:\\\r\n", "0", {windows ? "D:\\" : "D:"}},  // a drive root
      {"/\n", "0", {"/"}},
      {"  /home/u/Quillon \n\n", "0", {"/home/u/Quillon"}},
      {"C:\\Users\\Jos\xC3\xA9\\Spiele\\Quillon\r\n", "0", {"C:\\Users\\Jos\xC3\xA9\\Spiele\\Quillon"}},
      {"", "0", {}},             // cancelled: PowerShell prints nothing
      {"", "1", {}},             // cancelled: zenity's status
      {"C:\\Games\r\n", "2", {}},  // failed
  };
  for (auto& c : cases) {
    ScopedEnv out("PROBE_OUT", c.out);
    ScopedEnv exit("PROBE_EXIT", c.exit);
    App a;
    EXPECT_EQ(pick(a), c.want) << c.out;
    EXPECT_TRUE(a.later.empty());
  }
}

TEST_F(Dialog, NoDialogProgramChangesNothing) {
  ScopedEnv only("PATH", t / "empty");
  App a;
  EXPECT_TRUE(pick(a).empty());
}

TEST_F(Dialog, TitleReachesTheDialog) {
  ScopedEnv out("PROBE_OUT", "");
  App a;
  const std::string title = "The folder Quillon (CD) is installed in \xC3\xA9";
  pick(a, title);
  Report r = parseReport(slurp(t / "dialog.log"));
  if (windows) {
    EXPECT_EQ(titles(r), std::vector<std::string>{"PICK_TITLE=" + title});
    for (const std::string& arg : values(r, "arg")) EXPECT_EQ(arg.find("Quillon"), std::string::npos) << arg;
  } else {
    EXPECT_EQ(values(r, "arg"), (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
  }
}

TEST_F(Dialog, ChooseGameChecksTheFolder) {
  App& a = shared();
  a.m = manifest{};
  a.m.Game.Name = "Quillon (CD)";
  a.m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.st.Game = "/before";
  a.found = "The folder you chose before";
  put(t / "Game/file0001.exe");
  ASSERT_FALSE(makeDirs(t / "Empty"));

  {
    ScopedEnv out("PROBE_OUT", t / "Empty" + "\n");
    a.chooseGame();
    ASSERT_TRUE(runQueued(a));  // the dialog's answer
    ASSERT_TRUE(runQueued(a));  // the check of the folder, made beside the window
  }
  EXPECT_EQ(a.st.Game, "/before");
  EXPECT_EQ(a.found, "The folder you chose before");
  EXPECT_EQ(a.msg, "That folder has no FILE0001.EXE. Pick the one the game is installed in.");

  {
    ScopedEnv out("PROBE_OUT", t / "Game" + (windows ? "\\\r\n" : "/\n"));
    a.chooseGame();
    ASSERT_TRUE(runQueued(a));
    ASSERT_TRUE(runQueued(a));
  }
  EXPECT_EQ(a.st.Game, t / "Game");
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "");

  Report r = parseReport(slurp(t / "dialog.log"));
  if (windows) EXPECT_EQ(titles(r).at(0), "PICK_TITLE=The folder Quillon (CD) is installed in");
  else EXPECT_EQ(values(r, "arg").at(2), "--title=The folder Quillon (CD) is installed in");
}

TEST_F(Dialog, ChooseRootListsTheLaunchersThere) {
  App& a = shared();
  a.m = manifest{};
  a.m.Repo = "brenvik/quillon-recomp";
  a.m.Play = "Quillon*";
  a.st = state{};
  a.st.Root = t / "old";
  a.st.Game = t / "game";
  a.found = "Chosen by you";
  a.msg = "a message";
  a.scr = startScreen;
  std::string launcher = join({t / "new root", "quillon-recomp", windows ? "Quillon.cmd" : "Quillon.sh"});
  put(launcher);

  ScopedEnv out("PROBE_OUT", t / "new root" + "\n");
  a.chooseRoot();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.st.Root, t / "new root");
  EXPECT_EQ(a.launchers, std::vector<std::string>{launcher});
  // Nothing else changes: not the game, the message or the screen.
  EXPECT_EQ(a.st.Game, t / "game");
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "a message");
  EXPECT_EQ(a.scr, startScreen);
  Report r = parseReport(slurp(t / "dialog.log"));
  if (windows) EXPECT_EQ(titles(r).at(0), "PICK_TITLE=Where to build it");
  else EXPECT_EQ(values(r, "arg").at(2), "--title=Where to build it");
}

}  // namespace
