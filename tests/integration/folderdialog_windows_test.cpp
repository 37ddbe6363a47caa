// The system's own folder dialog on Windows (IFileOpenDialog picking folders), opened by the two
// start-screen actions and answered as a user does: a folder typed into its name box and Return,
// or Cancel. Its answer becomes the game (checked) or the build root; a cancel changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "app/app.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/shelldialog.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

class ShellDialog : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the dialog (DISPLAY unset under Wine): run under xvfb-run";
  }
  // Opens the dialog through act, answers it with folder ("" cancels) and waits for it to close.
  void answer(const std::function<void()>& act, const std::string& title, const std::string& folder) {
    act();
    WindowId dlg = answerFolderDialog(title, folder, GetCurrentProcessId());
    ASSERT_NE(dlg, 0u) << "no dialog titled \"" << title << "\" could be answered";
    ASSERT_TRUE(eventually([&] { return !IsWindow(reinterpret_cast<HWND>(uintptr_t(dlg))); }, 20))
        << "the dialog stayed open";
  }
  TempDir t;
};

// "Choose folder…": a folder without the game's files gives the notice and keeps the game; the
// game's folder is taken, "Chosen by you"; a cancel queues nothing.
TEST_F(ShellDialog, ChooseGame) {
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.state.Game = "C:\\before";
  a.found = "The folder you chose before";
  a.msg.clear();
  put(t / "Game/FILE0001.EXE");
  ASSERT_FALSE(makeDirs(t / "Empty"));
  const std::string title = "The folder Quillon (CD) is installed in";

  answer([&] { a.chooseGame(); }, title, t / "Empty");
  ASSERT_TRUE(runQueued(a));  // the dialog's answer
  ASSERT_TRUE(runQueued(a));  // the check of the folder, made beside the window
  EXPECT_EQ(a.state.Game, "C:\\before");
  EXPECT_EQ(a.found, "The folder you chose before");
  EXPECT_EQ(a.msg, "That folder has no FILE0001.EXE. Pick the one the game is installed in.");

  answer([&] { a.chooseGame(); }, title, t / "Game");
  ASSERT_TRUE(runQueued(a));
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.state.Game, t / "Game");
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "");

  answer([&] { a.chooseGame(); }, title, "");
  Sleep(300);  // the dialog's thread is done with its answer by now
  std::lock_guard<std::mutex> lock(a.actions.mu);
  EXPECT_TRUE(a.actions.later.empty()) << "a cancel queued an action";
  EXPECT_EQ(a.state.Game, t / "Game");
}

// "Change…": the folder becomes the build root unchecked, and the launchers of a build there are
// listed; nothing else changes.
TEST_F(ShellDialog, ChooseRoot) {
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Play = "Quillon*";
  a.state = State{};
  a.state.Root = t / "old";
  a.state.Game = t / "game";
  a.found = "Chosen by you";
  a.msg = "a message";
  std::string launcher = join({t / "new root", "quillon-recomp", "Quillon.cmd"});
  put(launcher);

  answer([&] { a.chooseRoot(); }, "Where to build it", t / "new root");
  ASSERT_TRUE(runQueued(a));  // the dialog's answer
  ASSERT_TRUE(runQueued(a)) << "the new root's launchers were not listed";
  EXPECT_EQ(a.state.Root, t / "new root");
  EXPECT_EQ(a.launchers, std::vector<std::string>{launcher});
  EXPECT_EQ(a.state.Game, t / "game");
  EXPECT_EQ(a.msg, "a message");
}

}  // namespace
