// Folder choice through a dialog program (systems other than Windows): the dialog task run
// against a stand-in zenity on the search path, its answers, its title, and the two start-screen
// actions that use it.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/dialog.h"
#include "support/later.h"
#include "support/link.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

TEST_F(Dialog, AnswersBecomeOnePendingActionOrNone) {
  const struct {
    const char* out;
    const char* exit;
    std::vector<std::string> want;
  } cases[] = {
      {"D:\\\r\n", "0", {"D:"}},  // a Windows drive root, by this system's rules a plain name
      {"/\n", "0", {"/"}},
      {"  /home/u/Quillon \n\n", "0", {"/home/u/Quillon"}},
      {"C:\\Users\\Jos\xC3\xA9\\Spiele\\Quillon\r\n", "0", {"C:\\Users\\Jos\xC3\xA9\\Spiele\\Quillon"}},
      {"", "0", {}},             // cancelled: nothing printed
      {"", "1", {}},             // cancelled: zenity's status
      {"C:\\Games\r\n", "2", {}},  // failed
  };
  for (auto& c : cases) {
    ScopedEnv out("PROBE_OUT", c.out);
    ScopedEnv exit("PROBE_EXIT", c.exit);
    App a;
    EXPECT_EQ(pick(a), c.want) << c.out;
    EXPECT_TRUE(a.actions.later.empty());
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
  EXPECT_EQ(values(r, "arg"), (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
}

TEST_F(Dialog, ChooseGameChecksTheFolder) {
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.state.Game = "/before";
  a.found = "The folder you chose before";
  put(t / "Game/file0001.exe");
  ASSERT_FALSE(makeDirs(t / "Empty"));

  {
    ScopedEnv out("PROBE_OUT", t / "Empty" + "\n");
    a.chooseGame();
    ASSERT_TRUE(runQueued(a));  // the dialog's answer
    ASSERT_TRUE(runQueued(a));  // the check of the folder, made beside the window
  }
  EXPECT_EQ(a.state.Game, "/before");
  EXPECT_EQ(a.found, "The folder you chose before");
  EXPECT_EQ(a.msg, "That folder has no FILE0001.EXE. Pick the one the game is installed in.");

  {
    ScopedEnv out("PROBE_OUT", t / "Game" + "/\n");
    a.chooseGame();
    ASSERT_TRUE(runQueued(a));
    ASSERT_TRUE(runQueued(a));
  }
  EXPECT_EQ(a.state.Game, t / "Game");
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "");

  Report r = parseReport(slurp(t / "dialog.log"));
  EXPECT_EQ(values(r, "arg").at(2), "--title=The folder Quillon (CD) is installed in");
}

TEST_F(Dialog, ChooseRootListsTheLaunchersThere) {
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Play = "Quillon*";
  a.state = State{};
  a.state.Root = t / "old";
  a.state.Game = t / "game";
  a.found = "Chosen by you";
  a.msg = "a message";
  a.run.screen = Screen::start;
  std::string launcher = join({t / "new root", "quillon-recomp", "Quillon.sh"});
  put(launcher);

  ScopedEnv out("PROBE_OUT", t / "new root" + "\n");
  a.chooseRoot();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.state.Root, t / "new root");
  ASSERT_TRUE(runQueued(a)) << "the new root's launchers were not listed";
  EXPECT_EQ(a.launchers, std::vector<std::string>{launcher});
  // Nothing else changes: not the game, the message or the screen.
  EXPECT_EQ(a.state.Game, t / "game");
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(a.msg, "a message");
  EXPECT_EQ(a.run.screen, Screen::start);
  Report r = parseReport(slurp(t / "dialog.log"));
  EXPECT_EQ(values(r, "arg").at(2), "--title=Where to build it");
}

}  // namespace

namespace {

std::vector<std::string> names(const std::string& d) {
  std::vector<std::string> out;
  if (auto l = listDir(d); l.ok())
    for (const DirEntry& e : *l) out.push_back(e.name);
  return out;
}

}  // namespace

// "Change…" with the game folder, a folder inside it (made or not yet), or a folder reached
// through a link to it, is refused when chosen - not at "Build" - with the notice that says what
// to do; the build root stays. A folder elsewhere is then taken, and the refusal's notice goes.
TEST_F(Dialog, ChooseRootRefusesTheGameFolder) {
  const std::string notice = "The build folder is inside the game folder, which is never changed. Choose another "
                             "one with \"Change\xe2\x80\xa6\".";
  App& a = shared();
  a.manifest = Manifest{};
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Play = "Quillon*";
  std::string game = t / "Quillon CD";
  put(join({game, "FILE0001.EXE"}));
  a.state = State{};
  a.state.Root = t / "old";
  a.state.Game = game;
  a.run.screen = Screen::start;
  std::string link = linkFolder(game, t / "link to the game");
  if (!link.empty()) GTEST_SKIP() << "no link to a folder can be made here (" << link << ")";
  const std::pair<std::string, std::string> cases[] = {
      {"a folder in it", join({game, "build"})},
      {"the game folder itself", game},
      {"deeper, not yet made", join({game, "a", "b"})},
      {"through a link to it", join({t / "link to the game", "build"})},
  };
  for (const auto& [name, p] : cases) {
    SCOPED_TRACE(name);
    a.msg = "";
    ScopedEnv out("PROBE_OUT", p + "\n");
    a.chooseRoot();
    ASSERT_TRUE(runQueued(a));
    EXPECT_EQ(a.msg, notice);
    EXPECT_EQ(a.state.Root, t / "old");
  }
  EXPECT_EQ(names(game), std::vector<std::string>{"FILE0001.EXE"}) << "the game folder was changed";

  ScopedEnv out("PROBE_OUT", t / "elsewhere" + "\n");
  a.chooseRoot();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.state.Root, t / "elsewhere");
  EXPECT_EQ(a.msg, "");
}
