// Desktop entries on Linux, written into a temporary home with a stand-in xdg-user-dir, and
// checked by desktop-file-validate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "app/app.h"
#include "app/desktop.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

class Desktop : public ::testing::Test {
 protected:
  Desktop()
      : home_("HOME", t / "home"), first_(t / "bin"), out_("PROBE_OUT", t / "home/Desktop\n"), quiet_("PROBE_QUIET", "1") {
    installTool("probe", t / "bin", "xdg-user-dir");
    EXPECT_FALSE(makeDirs(t / "home/Desktop"));
    a.manifest.Repo = "brenvik/quillon-recomp";
    repo = t / "home/recomp/quillon-recomp";
    a.launchers = {join({repo, "Quillon (recomp).sh"}), join({repo, "Quillon HD.command"})};
  }
  // Presses the button and waits for the shortcuts' task to say what it made.
  void shortcuts() {
    a.desktop();
    ASSERT_TRUE(runQueued(a)) << "the shortcuts' task said nothing";
  }
  std::string apps(const std::string& f) { return join({t / "home/.local/share/applications", f}); }
  std::string desk(const std::string& f) { return join({t / "home/Desktop", f}); }
  static int mode(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }

  TempDir t;
  ScopedEnv home_;
  PathFirst first_;
  ScopedEnv out_;
  ScopedEnv quiet_;
  App a;
  std::string repo;
};

TEST_F(Desktop, EntriesInTheApplicationsFolderAndOnTheDesktop) {
  shortcuts();
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu and on the desktop.");
  const std::string one = "[Desktop Entry]\nType=Application\nName=Quillon (recomp)\nExec=\"" + repo +
                          "/Quillon (recomp).sh\"\nPath=" + repo + "\nTerminal=false\n";
  const std::string two = "[Desktop Entry]\nType=Application\nName=Quillon HD\nExec=\"" + repo +
                          "/Quillon HD.command\"\nPath=" + repo + "\nTerminal=false\n";
  for (const std::string& p : {apps("quillon-recomp-quillon-recomp.desktop"), desk("quillon-recomp-quillon-recomp.desktop")}) {
    EXPECT_EQ(slurp(p), one) << p;
    EXPECT_EQ(mode(p), 0755) << p;
  }
  for (const std::string& p : {apps("quillon-recomp-quillon-hd.desktop"), desk("quillon-recomp-quillon-hd.desktop")}) {
    EXPECT_EQ(slurp(p), two) << p;
    EXPECT_EQ(mode(p), 0755) << p;
  }

  // Pressing again rewrites the same files, mode included.
  put(apps("quillon-recomp-quillon-recomp.desktop"), "stale");
  ASSERT_FALSE(setMode(apps("quillon-recomp-quillon-recomp.desktop"), 0600));
  a.msg.clear();
  shortcuts();
  EXPECT_EQ(slurp(apps("quillon-recomp-quillon-recomp.desktop")), one);
  EXPECT_EQ(mode(apps("quillon-recomp-quillon-recomp.desktop")), 0755);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu and on the desktop.");
}

// The entries get the executable mode less the umask: under 077 they are the owner's alone.
TEST_F(Desktop, EntriesHonourTheUmask) {
  mode_t old = ::umask(077);
  shortcuts();
  ::umask(old);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu and on the desktop.");
  for (const std::string& p : {apps("quillon-recomp-quillon-recomp.desktop"), desk("quillon-recomp-quillon-recomp.desktop"),
                               apps("quillon-recomp-quillon-hd.desktop"), desk("quillon-recomp-quillon-hd.desktop")})
    EXPECT_EQ(mode(p), 0700) << p;
}

TEST_F(Desktop, WithoutADesktopFolderOnlyTheApplicationsFolder) {
  const struct {
    const char* out;
    const char* exit;
    bool removeTool;
  } cases[] = {
      {"/nowhere/Desktop\n", "0", false},  // names no folder
      {"/tmp\n", "1", false},              // fails, whatever it printed
      {"", "0", true},                     // no xdg-user-dir at all
  };
  for (auto& c : cases) {
    TempDir fresh;
    ScopedEnv home("HOME", fresh.path());
    ScopedEnv out("PROBE_OUT", c.out);
    ScopedEnv exit("PROBE_EXIT", c.exit);
    std::optional<ScopedEnv> path;
    if (c.removeTool) path.emplace("PATH", fresh / "empty");
    shortcuts();
    // Only the menu is claimed: no desktop entry was written.
    EXPECT_EQ(a.msg, "The shortcuts are in your applications menu.");
    auto entries = listDir(join({fresh.path(), ".local", "share", "applications"}));
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(entries->size(), 2u);
    EXPECT_TRUE(fileExists(join({fresh.path(), ".local/share/applications/quillon-recomp-quillon-recomp.desktop"})));
  }
}

TEST_F(Desktop, FirstFailedWriteStops) {
  put(t / "home/.local");  // a file where the folders should be
  shortcuts();
  EXPECT_EQ(a.msg.rfind("Could not make the shortcuts: ", 0), 0u) << a.msg;
  EXPECT_GT(a.msg.size(), std::string("Could not make the shortcuts: ").size());
  // The applications folder comes first: nothing reached the desktop either.
  EXPECT_FALSE(fileExists(desk("quillon-recomp-quillon-recomp.desktop")));
}

// The desktop's own validator accepts the entries, also for paths full of characters that the
// Exec rules reserve.
TEST_F(Desktop, ValidatorAcceptsTheEntries) {
  std::string odd = join({t / "home/recomp/odd $dir `x` \"q\" 100% back\\slash", "Quillon's \"best\" (recomp).sh"});
  a.launchers.push_back(odd);
  shortcuts();
  ASSERT_EQ(a.msg, "The shortcuts are in your applications menu and on the desktop.");
  auto entries = listDir(t / "home/.local/share/applications");
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 3u);
  for (const DirEntry& e : *entries) {
    term::Cmd v = term::command("desktop-file-validate", {apps(e.name)});
    v.hidden = false;
    auto r = v.output();
    if (!r.ok()) GTEST_SKIP() << "desktop-file-validate (package desktop-file-utils) is not installed";
    EXPECT_EQ(r->status, 0) << e.name << ": " << r->out;
    EXPECT_EQ(r->out.find("error"), std::string::npos) << e.name << ": " << r->out;
  }
  // The name stays readable as it was.
  std::string text = slurp(apps("quillon-recomp-quillon-s-best-recomp.desktop"));
  EXPECT_NE(text.find("\nName=Quillon's \"best\" (recomp)\n"), std::string::npos) << text;
}

}  // namespace
