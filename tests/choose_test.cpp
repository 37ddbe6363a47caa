// Folder choice: the reading of a dialog's answer, the dialog programs' commands, and the answer
// of the system's own dialog taken into the pending actions.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/choose.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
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
    EXPECT_EQ(pickedFolder(c.out), onWindows ? c.win : c.posix) << c.out;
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
      {std::string("D:\\"), {onWindows ? "D:\\" : "D:"}, ""},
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
      std::lock_guard<std::mutex> lock(a.actions.mu);
      todo.swap(a.actions.later);
    }
    for (Action& f : todo) f();
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(a.msg, c.msg);
  }
}

// A folder the caller refuses ("Change…" into the game folder) is not taken: its notice shows.
TEST(PickShown, RefusedFolderShowsTheNotice) {
  App a;
  std::vector<std::string> got;
  pickShown(a, std::string("C:\\Games\\Quillon\\build"), [&](std::string p) { got.push_back(p); },
            [](const std::string& p) { return p.find("Quillon") != std::string::npos ? "refused" : ""; });
  std::vector<Action> todo;
  {
    std::lock_guard<std::mutex> lock(a.actions.mu);
    todo.swap(a.actions.later);
  }
  for (Action& f : todo) f();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(a.msg, "refused");
}

}  // namespace
