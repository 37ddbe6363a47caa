// Launchers and play: labels, which files are launchers, the listing of a build folder, the
// commands of play and open on both systems, and real starts through stand-ins.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/launchers.h"
#include "app/open.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "term/cmdline.h"

namespace {

TEST(PlayLabel, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"Quillon (recomp).cmd", "Play Quillon"},
      {"Quillon.cmd", "Play Quillon"},
      {"Quillon (Recomp).bat", "Play Quillon (Recomp)"},
      {"Quillon (recomp) HD.lnk", "Play Quillon (recomp) HD"},
      {"Quillon (recomp)(recomp).sh", "Play Quillon (recomp)"},  // once only
      {"  Quillon  (recomp).cmd", "Play Quillon"},
      {"Quillon (recomp) .cmd", "Play Quillon (recomp)"},  // only at the very end
      {"Quillon", "Play Quillon"},
      {"Quillon.v2 (recomp).command", "Play Quillon.v2"},
  };
  for (auto& [name, want] : cases) {
    EXPECT_EQ(playLabel(name), want);
    EXPECT_EQ(playLabel(join({"some", "folder", name})), want);
  }
}

TEST(Launchers, ExtensionSetsOfBothSystems) {
  const struct {
    const char* p;
    bool posix, win;
  } cases[] = {
      {"Quillon.cmd", false, true}, {"Quillon.CMD", false, true},    {"Quillon.Bat", false, true},
      {"Quillon.lnk", false, true}, {"Quillon.sh", true, false},     {"Quillon.SH", true, false},
      {"Quillon.command", true, false}, {"Quillon.exe", false, false}, {"Quillon", false, false},
      {"Quillon.cmd.txt", false, false}, {"dir.cmd/Quillon", false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(isLauncherFor(false, c.p), c.posix) << c.p;
    EXPECT_EQ(isLauncherFor(true, c.p), c.win) << c.p;
  }
}

class BuildFolder : public ::testing::Test {
 protected:
  BuildFolder() {
    a.manifest.Repo = "brenvik/quillon-recomp";
    a.manifest.Play = "Quillon*";
    a.state.Root = t.path();
  }
  std::string repo() { return t / "quillon-recomp"; }
  std::string file(const std::string& name) {
    put(join({repo(), name}));
    return join({repo(), name});
  }
  TempDir t;
  App a;
};

TEST_F(BuildFolder, FindsLaunchersByExactPatternAndAnyCaseOfExtension) {
  std::string l = onWindows ? ".cmd" : ".sh";
  std::string L = onWindows ? ".CMD" : ".SH";
  std::string main = file("Quillon (recomp)" + l);
  file("Quillon (recomp).exe");
  file("Quillon readme.txt");
  file("quillon-lower" + l);  // the pattern's case is exact, on Windows too
  std::string caps = file("QuillonB" + L);
  std::string lowerAfter = file("Quillona" + l);
  file(onWindows ? "Quillon.sh" : "Quillon.cmd");  // the other system's launcher
  std::string folder = join({repo(), "Quillon folder" + l});
  ASSERT_FALSE(makeDirs(folder));  // a folder with a launcher's name is kept too

  a.findLaunchers();
  // Byte order: " " before "B" before "a"; upper case before lower case.
  const std::vector<std::string> want = {main, folder, caps, lowerAfter};
  EXPECT_EQ(a.launchers, want);
  a.findLaunchers();
  EXPECT_EQ(a.launchers, want);  // rebuilt, never appended to
}

TEST_F(BuildFolder, PatternMayReachIntoSubFolders) {
  std::string l = onWindows ? ".bat" : ".command";
  std::string x = file(join({"bin64", "Quillon" + l}));
  file(join({"bin32", "Other" + l}));
  a.manifest.Play = "bin*/Quillon*";
  a.findLaunchers();
  EXPECT_EQ(a.launchers, std::vector<std::string>{x});

  a.manifest.Play = "Quillon[";
  a.findLaunchers();
  EXPECT_TRUE(a.launchers.empty());
  a.state.Root = t / "elsewhere";
  a.manifest.Play = "Quillon*";
  a.findLaunchers();
  EXPECT_TRUE(a.launchers.empty());
}

// The build root is the player's folder, taken as it is written: characters that are
// metacharacters in the play pattern mean nothing in it. A root named "games [ssd]" still finds its
// launcher (a set would have matched "games s" instead), and a root named "root*" finds its own
// launcher and not those of the sibling folders its name would match.
TEST(Launchers, BuildRootIsTakenLiterally) {
  const std::string l = onWindows ? ".cmd" : ".sh";
  const struct {
    const char* root;
    std::vector<const char*> decoys;  // sibling roots the name would match as a pattern
    bool posixOnly;                   // "*", "?" and "\" cannot stand in a Windows folder name
  } cases[] = {
      {"games [ssd]", {"games s", "games d"}, false},
      {"[ab]", {"a", "b"}, false},
      {"x[", {}, false},
      {"root*", {"rootX", "root2"}, true},
      {"ro?t", {"roxt"}, true},
      {"back\\slash", {"backslash"}, true},
  };
  for (auto& c : cases) {
    if (onWindows && c.posixOnly) continue;
    TempDir t;
    App a;
    a.manifest.Repo = "brenvik/quillon-recomp";
    a.manifest.Play = "Quillon*";
    a.state.Root = t / c.root;
    std::string mine = join({a.repoDir(), "Quillon (recomp)" + l});
    put(mine);
    for (const char* d : c.decoys) put(join({t / d, "quillon-recomp", "Quillon (recomp)" + l}));
    a.findLaunchers();
    EXPECT_EQ(a.launchers, std::vector<std::string>{mine}) << c.root;

    // The pattern may still reach into sub-folders and back out of them.
    std::string sub = join({a.repoDir(), "bin64", "Quillon" + l});
    put(sub);
    a.manifest.Play = "bin*/Quillon*";
    a.findLaunchers();
    EXPECT_EQ(a.launchers, std::vector<std::string>{sub}) << c.root;
    a.manifest.Play = "bin64/../Quillon (recomp)" + l;  // no metacharacter: the path itself
    a.findLaunchers();
    EXPECT_EQ(a.launchers, std::vector<std::string>{mine}) << c.root;
  }
}

TEST(PlayCommand, BothForms) {
  term::Cmd w = playCommandFor(true, "C:\\Games\\quillon-recomp\\Quillon (recomp).cmd");
  EXPECT_EQ(w.name, "cmd");
  EXPECT_EQ(w.args, (std::vector<std::string>{"/c", "start", "", "Quillon (recomp).cmd"}));
  EXPECT_EQ(w.dir, "C:\\Games\\quillon-recomp");
  EXPECT_TRUE(w.hidden);
  EXPECT_TRUE(w.env.empty());
  EXPECT_EQ(term::winCommandLine("C:\\windows\\system32\\cmd.exe", w.args, w.cmdSafe),
            R"(C:\windows\system32\cmd.exe /c start "" "Quillon (recomp).cmd")");
  // A name that cmd would otherwise split into a second command stays one quoted name.
  w = playCommandFor(true, "C:\\G\\Q&calc.cmd");
  EXPECT_EQ(term::winCommandLine("cmd.exe", w.args, w.cmdSafe), R"(cmd.exe /c start "" "Q&calc.cmd")");
  w = playCommandFor(true, "C:\\G\\Quillon.cmd");
  EXPECT_EQ(term::winCommandLine("cmd.exe", w.args, w.cmdSafe), R"(cmd.exe /c start "" Quillon.cmd)");

  term::Cmd p = playCommandFor(false, "/home/u/recomp/quillon-recomp/Quillon (recomp).sh");
  EXPECT_EQ(p.name, "/bin/sh");
  EXPECT_EQ(p.args, std::vector<std::string>{"/home/u/recomp/quillon-recomp/Quillon (recomp).sh"});
  EXPECT_EQ(p.dir, "/home/u/recomp/quillon-recomp");
  EXPECT_FALSE(p.hidden);
}

TEST(OpenCommand, BothForms) {
  term::Cmd w = openCommandFor(true, "C:\\Games\\quillon-recomp");
  EXPECT_EQ(w.name, "rundll32");
  EXPECT_EQ(w.args, (std::vector<std::string>{"url.dll,FileProtocolHandler", "C:\\Games\\quillon-recomp"}));
  EXPECT_TRUE(w.hidden);
  term::Cmd p = openCommandFor(false, "https://example.invalid/releases/tag/v0.2.0");
  EXPECT_EQ(p.name, "xdg-open");
  EXPECT_EQ(p.args, std::vector<std::string>{"https://example.invalid/releases/tag/v0.2.0"});
  EXPECT_FALSE(p.hidden);
}

// A folder that is gone makes the start fail; the message carries the system's reason.
TEST(Play, MissingFolderSetsTheMessage) {
  TempDir t;
  App a;
  a.msg = "earlier";
  std::string gone = join({t / "gone", onWindows ? "Quillon.cmd" : "Quillon.sh"});
  a.play(gone);
  ASSERT_TRUE(runQueued(a)) << "no answer from the start";
  EXPECT_EQ(a.msg.rfind("Could not start it: chdir " + t / "gone" + ": ", 0), 0u) << a.msg;
}

// open hands the path to the system's handler, found on the search path, and stays silent when
// there is none.
TEST(Open, StartsTheHandlerWithThePath) {
  TempDir t;
  std::string log = t / "handler.log";
  installTool("probe", t / "bin", onWindows ? "rundll32" : "xdg-open");
  {
    PathFirst first(t / "bin");
    ScopedEnv logTo("PROBE_LOG", log);
    openWithSystem(t / "a folder");
    ASSERT_TRUE(eventually([&] { return fileExists(log) && slurp(log).find("end\n") != std::string::npos; }));
  }
  Report r = parseReport(slurp(log));
  if (onWindows) EXPECT_EQ(values(r, "arg"), (std::vector<std::string>{"url.dll,FileProtocolHandler", t / "a folder"}));
  else EXPECT_EQ(values(r, "arg"), std::vector<std::string>{t / "a folder"});

  ScopedEnv nothing("PATH", t / "empty");
  openWithSystem(t.path());  // no handler: nothing happens, nothing throws
}

}  // namespace
