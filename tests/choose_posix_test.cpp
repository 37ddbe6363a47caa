// The folder dialogs of systems other than Windows (which has its own): zenity first,
// kdialog where zenity is missing, and a notice where neither is.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/dialog.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

// Elsewhere than Windows: zenity first, kdialog where zenity is not installed, and a notice from
// "Choose folder…" and "Change…" where neither is, each saying what to do instead.
class Dialogs : public Dialog {
 protected:
  // Runs the dialog task over both dialogs to its end; the folders delivered, and "none" when it
  // reported that no dialog program is there.
  std::vector<std::string> pickAll(App& a, const std::string& title = "Title") {
    std::vector<std::string> got;
    pickRun(a, pickCommands(title), [&](std::string p) { got.push_back(p); },
            [&] { got.push_back("none"); });
    std::vector<Action> todo;
    {
      std::lock_guard<std::mutex> lock(a.actions.mu);
      todo.swap(a.actions.later);
    }
    for (Action& f : todo) f();
    return got;
  }
};

TEST_F(Dialogs, KdialogWhereZenityIsMissing) {
  ScopedEnv only("PATH", t / "kde");
  installTool("probe", t / "kde", "kdialog");
  const struct {
    const char* out;
    const char* exit;
    std::vector<std::string> want;
  } cases[] = {
      {"/home/u/Quillon\n", "0", {"/home/u/Quillon"}},
      {"", "1", {}},  // cancelled: nothing, and no notice either
      {"/home/u/Q\n", "1", {}},
  };
  for (auto& c : cases) {
    ScopedEnv out("PROBE_OUT", c.out);
    ScopedEnv exit("PROBE_EXIT", c.exit);
    App a;
    EXPECT_EQ(pickAll(a, "The folder Quillon (CD) is installed in"), c.want) << c.out;
  }
  Report r = parseReport(slurp(t / "dialog.log"));
  EXPECT_EQ(values(r, "arg"),
            (std::vector<std::string>{"--title", "The folder Quillon (CD) is installed in", "--getexistingdirectory"}));
}

TEST_F(Dialogs, ZenityFirst) {
  installTool("probe", t / "bin", "kdialog");
  ScopedEnv only("PATH", t / "bin");
  ScopedEnv out("PROBE_OUT", "/home/u/Quillon\n");
  App a;
  EXPECT_EQ(pickAll(a), std::vector<std::string>{"/home/u/Quillon"});
  Report r = parseReport(slurp(t / "dialog.log"));
  EXPECT_EQ(values(r, "arg"), (std::vector<std::string>{"--file-selection", "--directory", "--title=Title"}));
}

TEST_F(Dialogs, NeitherInstalled) {
  ScopedEnv only("PATH", t / "empty");
  App a;
  EXPECT_EQ(pickAll(a), std::vector<std::string>{"none"});
}

TEST_F(Dialogs, ChooseFolderWithoutADialogShowsTheNotice) {
  ScopedEnv only("PATH", t / "empty");
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE"};
  a.state.Game = "/before";
  a.found = "The folder you chose before";
  a.msg = "";
  a.chooseGame();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.msg, "No folder dialog is installed (zenity or kdialog). Drop the folder on this window instead.");
  EXPECT_EQ(a.state.Game, "/before");
  EXPECT_EQ(a.found, "The folder you chose before");

  // "Change…" says so too, and what to do: a drop cannot set the build root. Nothing else changes.
  a.msg = "";
  a.state.Root = "/root before";
  a.chooseRoot();
  ASSERT_TRUE(runQueued(a)) << "\"Change\xe2\x80\xa6\" did nothing at all";
  EXPECT_EQ(a.msg, "No folder dialog is installed (zenity or kdialog). Install one to choose where to build.");
  EXPECT_EQ(a.state.Root, "/root before");
  EXPECT_EQ(a.state.Game, "/before");
}

// A folder whose path is not UTF-8 (a name made under another encoding) cannot be kept in the
// state, whose JSON text would turn its bytes into U+FFFD and name another folder at the next
// start: chosen as the game or as the build root, or dropped, it is refused with a notice, and
// the folders in force stay. A UTF-8 name outside ASCII is taken as any other.
TEST_F(Dialogs, FoldersWhosePathIsNotUtf8AreRefused) {
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE"};
  a.state = State{};
  a.state.Root = t / "root";
  a.state.Game = "/before";
  a.found = "The folder you chose before";
  a.run.screen = Screen::start;
  const std::string latin1 = t / "r\xe9p", utf8 = t / "r\xc3\xa9p";
  put(join({latin1, "FILE0001.EXE"}));
  put(join({utf8, "FILE0001.EXE"}));

  auto answered = [&](const std::string& folder, std::function<void()> ask) {
    ScopedEnv out("PROBE_OUT", folder + "\n");
    a.msg = "";
    ask();
    // The dialog's answer, then (for a game folder) the check of it.
    ASSERT_TRUE(runQueued(a));
    eventually([&] {
      runLater(a);
      return !a.msg.empty() || a.found == "Chosen by you";
    }, 5);
  };

  answered(latin1, [&] { a.chooseGame(); });
  EXPECT_EQ(a.msg, badNameNotice);
  EXPECT_EQ(a.state.Game, "/before");
  EXPECT_EQ(a.found, "The folder you chose before");

  answered(latin1, [&] { a.chooseRoot(); });
  EXPECT_EQ(a.msg, badNameNotice);
  EXPECT_EQ(a.state.Root, t / "root");

  a.msg = "";
  a.dropGame({join({latin1, "FILE0001.EXE"})});
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.msg, badNameNotice);
  EXPECT_EQ(a.state.Game, "/before");

  answered(utf8, [&] { a.chooseGame(); });
  EXPECT_EQ(a.msg, "");
  EXPECT_EQ(a.state.Game, utf8);
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "");
}

}  // namespace
