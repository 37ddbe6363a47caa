// Shortcuts on Windows, made through the shell's own link object into the user's real folders
// (under Wine those of the build's prefix): one .lnk per launcher on the desktop and one in the
// Start menu's folder of the game, each read back through the shell to see its target and its
// working folder; a failure names the file and the system's reason. Each test's names are its
// own, and what it made is removed again.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/path.h"
#include "platform/fs.h"
#include "platform/win.h"
#include "support/later.h"
#include "support/tmp.h"

namespace {

std::string known(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &p)) && p) out = fromWide(p);
  if (p) CoTaskMemFree(p);
  return out;
}

// What a .lnk says, as the shell reads it.
struct Link {
  std::string target, folder, args;
};
Link readLink(const std::string& path) {
  ComScope com;
  Link l;
  Com<IShellLinkW> link;
  Com<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid())) ||
      FAILED(file->Load(toWide(path).c_str(), STGM_READ)))
    return l;
  wchar_t buf[MAX_PATH * 2] = {};
  if (SUCCEEDED(link->GetPath(buf, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) l.target = fromWide(buf, wcslen(buf));
  buf[0] = 0;
  if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH * 2))) l.folder = fromWide(buf, wcslen(buf));
  buf[0] = 0;
  if (SUCCEEDED(link->GetArguments(buf, MAX_PATH * 2))) l.args = fromWide(buf, wcslen(buf));
  return l;
}

class Shortcuts : public testing::Test {
 protected:
  void SetUp() override {
    desktop = known(FOLDERID_Desktop);
    programs = known(FOLDERID_Programs);
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(programs.empty());
    std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    a.manifest.Repo = "brenvik/quillon-recomp";
    a.manifest.Title = "Quillon test " + tag;
    menu = join({programs, a.manifest.Title});
    std::string build = tmp / "recomp/quillon-recomp";
    a.launchers = {join({build, "Quillon (recomp) " + tag + ".cmd"}), join({build, "Quillon HD " + tag + ".bat"})};
    for (const std::string& l : a.launchers) put(l, "@echo playing\r\n");
    for (const std::string& l : a.launchers) {
      std::string stem = base(l).substr(0, base(l).size() - 4);
      desktopLinks.push_back(join({desktop, stem + ".lnk"}));
      menuLinks.push_back(join({menu, stem + ".lnk"}));
    }
  }
  // Presses the button and waits for the shortcuts' task to say what it made.
  void shortcuts() {
    a.desktop();
    ASSERT_TRUE(runQueued(a)) << "the shortcuts' task said nothing";
  }
  void TearDown() override {
    for (const std::string& f : desktopLinks) removeAll(f);
    removeAll(menu);
  }

  TempDir tmp;
  App a;
  std::string desktop, programs, menu;
  std::vector<std::string> desktopLinks, menuLinks;
};

// Two launchers: two links on the desktop and two in the game's own Start menu folder, each
// starting its launcher (no arguments) in the launcher's folder. Pressing the button again
// rewrites them.
TEST_F(Shortcuts, OnTheDesktopAndInTheStartMenu) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    shortcuts();
    EXPECT_EQ(a.msg, "The shortcuts are on your desktop and in the Start menu.");
    for (size_t i = 0; i < a.launchers.size(); i++) {
      for (const std::string& lnk : {desktopLinks[i], menuLinks[i]}) {
        ASSERT_TRUE(fileExists(lnk)) << lnk;
        Link l = readLink(lnk);
        EXPECT_EQ(l.target, a.launchers[i]) << lnk;
        EXPECT_EQ(l.folder, dir(a.launchers[i])) << lnk;
        EXPECT_EQ(l.args, "") << lnk;
      }
    }
  }
}

// What is in the way is named with the system's reason, and nothing is said to be made: a folder
// where the desktop's link should go, a file where the game's Start menu folder should be.
TEST_F(Shortcuts, FailuresNameTheFile) {
  ASSERT_FALSE(makeDirs(desktopLinks[1]));
  shortcuts();
  std::string head = "Could not make the shortcuts: save " + desktopLinks[1] + ": ";
  EXPECT_EQ(a.msg.rfind(head, 0), 0u) << a.msg;
  EXPECT_GT(a.msg.size(), head.size()) << "no reason given";
  removeAll(desktopLinks[1]);

  removeAll(menu);
  put(menu, "not a folder");
  shortcuts();
  EXPECT_EQ(a.msg.rfind("Could not make the shortcuts: ", 0), 0u) << a.msg;
  EXPECT_NE(a.msg.find(menu), std::string::npos) << a.msg;
  EXPECT_FALSE(fileExists(menuLinks[0]));
}

}  // namespace
