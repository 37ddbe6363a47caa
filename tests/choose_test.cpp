// Folder choice: the reading of a dialog's answer, the dialog programs' commands, and the answer
// of the system's own dialog taken into the pending actions.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "core/os.h"
#include "core/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/link.h"
#include "support/proc.h"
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

// The dialog programs of the systems that have no dialog of their own, in the order tried.
TEST(PickCommands, ZenityThenKdialog) {
  const std::string title = "The folder Quillon (CD) is installed in";
  std::vector<term::Cmd> c = pickCommands(title);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].name, "zenity");
  EXPECT_EQ(c[0].args, (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
  EXPECT_EQ(c[1].name, "kdialog");
  EXPECT_EQ(c[1].args, (std::vector<std::string>{"--title", title, "--getexistingdirectory"}));
  for (const term::Cmd& d : c) {
    EXPECT_TRUE(d.env.empty());
    EXPECT_FALSE(d.hidden);
  }
}

// The system's own dialog (Windows): its answer taken as a dialog program's output is, a drive
// root kept whole by this system's rules; a cancel does nothing; a dialog that could not be shown
// says so instead of doing nothing.
TEST(PickShown, AnswersAndFailure) {
  const struct {
    Result<std::string> shown;
    std::vector<std::string> want;
    const char* msg;
  } cases[] = {
      {std::string("D:\\"), {windows ? "D:\\" : "D:"}, ""},
      {std::string("C:\\Users\\Jos\xC3\xA9\\Quillon"), {"C:\\Users\\Jos\xC3\xA9\\Quillon"}, ""},
      {std::string(""), {}, ""},
      {Error("folder dialog: make: Class not registered"), {},
       "Could not open the folder dialog: folder dialog: make: Class not registered"},
  };
  for (const auto& c : cases) {
    App a;
    std::vector<std::string> got;
    pickShown(a, c.shown, [&](std::string p) { got.push_back(p); });
    std::vector<Action> todo;
    {
      std::lock_guard<std::mutex> lock(a.mu);
      todo.swap(a.later);
    }
    for (Action& f : todo) f();
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(a.msg, c.msg);
  }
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
  a.m = manifest{};
  a.m.Repo = "brenvik/quillon-recomp";
  a.m.Play = "Quillon*";
  std::string game = t / "Quillon CD";
  put(join({game, "FILE0001.EXE"}));
  a.st = state{};
  a.st.Root = t / "old";
  a.st.Game = game;
  a.scr = startScreen;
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
    EXPECT_EQ(a.st.Root, t / "old");
  }
  EXPECT_EQ(names(game), std::vector<std::string>{"FILE0001.EXE"}) << "the game folder was changed";

  ScopedEnv out("PROBE_OUT", t / "elsewhere" + "\n");
  a.chooseRoot();
  ASSERT_TRUE(runQueued(a));
  EXPECT_EQ(a.st.Root, t / "elsewhere");
  EXPECT_EQ(a.msg, "");
}
