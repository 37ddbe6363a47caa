// The real installer in a real window on X11 (under Xvfb): installers/quillon, whose compiled-in
// manifest runs setup.sh from the game repository's archive, started (mostly with -build) against
// the local code host. The tests compare the window's pixels with the frame that an App in the
// test process draws for the expected screen, click the window's buttons and type keys through
// the display's input, drop folders on it as an XDND drag source, close the window as its close
// button does, and read the state file, the build log and the program log that each run leaves.
// The pictures seen are kept in BUILD_DIR/window-shots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <regex>
#include <thread>

#include "app/app.h"
#include "config.h"
#include "base/path.h"
#include "core/downloads.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/releases.h"
#include "support/resize.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"
#include "support/vdfref.h"
#include "support/zipwrite.h"

using namespace std::chrono_literals;

namespace {

const std::string gameRepo = "brenvik/quillon-recomp";
const std::string toolRepo = "brenvik/tarnwick";
const std::string stoppedNotice = "Stopped. Build again to carry on: finished steps are kept.";

std::string windowTitle() { return std::string("Quillon \u2014 recomp installer ") + version; }

// The longest the installer under test may run before it is ended. Its life is bound to the
// test's (it is ended with the test process, and by each test's end), so this is only the last
// guard, as long as the suite's own limit: a fixed life shorter than a slow test (ThreadSanitizer
// on a loaded machine takes minutes over the resizing) ended the installer under a test that was
// still using it.
constexpr int programSeconds = 900;

// A wait in a setup script for the test's go-ahead: the file GATES/NAME. It gives up after
// programSeconds, so that a failed test never leaves a script waiting, while a slow test never
// sees the script run ahead of it.
std::string gate(const std::string& name) {
  return "n=0; while [ ! -e \"$GATES/" + name + "\" ] && [ $n -lt " + std::to_string(programSeconds * 20) +
         " ]; do sleep 0.05; n=$((n+1)); done\n";
}

class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
    put(join({game, "FILE0001.EXE"}), "MZ");
    State st;
    st.Root = root;
    st.Game = game;
    put(tmp / "config/vostrel/quillon-recomp.json", encodeState(st));
    put(tmp / "gates/.keep");
    host.archive(toolRepo, "main", makeZip({zfile("tarnwick-main/tool.txt", "tarnwick\n")}));
    prepareFrom(want, fixturePath("installers/quillon.json"));
    want.state = st;
    want.found = "The folder you chose before";
  }

  void TearDown() override {
    // A failed test with the installer still running: what its threads were doing tells a hang
    // from a slow machine.
    if (HasFailure() && prog && !prog->ended())
      std::cerr << "the installer still runs; its threads:\n" << threadStacks(prog->pid()) << "\nits log:\n"
                << programLog() << "\n";
    // A test that stopped half-way: nothing it started may outlive it.
    if (prog) (void)prog->wait(0);
    for (const char* f : {"setup.pid", "child.pid", "away.pid"})
      if (int64_t p = gatePid(f); p > 0 && processAlive(p)) terminate(p);
  }

  // The game repository's archive at the commit, with setup.sh.
  void serveSetup(const std::string& script) {
    std::string top = "quillon-recomp-" + std::string(commit) + "/";
    host.archive(gameRepo, commit,
                 makeZip({zfile(top + "README.md", "# Quillon recomp\n"),
                          zfile(top + "setup.sh", "#!/bin/sh\necho $$ > \"$GATES/setup.pid\"\n" + script, 0755)}));
  }

  void open(const std::string& name) { put(join({tmp.path(), "gates", name})); }

  // Starts the installer (with -build unless told otherwise) and waits for its window.
  void launch(bool build = true, const std::vector<std::string>& moreEnv = {},
              const std::string& exe = "installers/quillon") {
    ASSERT_TRUE(parkPointer()) << "the pointer could not be moved out of the window's way";
    std::vector<std::string> argv{built(exe)};
    if (build) argv.push_back("-build");
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + tmp / "config", "HOME=" + tmp / "home",
                                 "RECOMP_WEB_URL=" + host.webURL(), "RECOMP_API_URL=" + host.apiURL(),
                                 "GATES=" + tmp / "gates"};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    prog = std::make_unique<Started>(argv, env, programSeconds);
    long long pid = prog->pid();
    ASSERT_NE(pid, 0) << "the installer did not start";
    eventually([&] { return (win = findWindow(windowTitle(), pid)) != 0 || prog->ended(); }, 20);
    ASSERT_NE(win, 0u) << "no window titled \"" << windowTitle() << "\" appeared; stderr: " << prog->wait(0).err;
  }

  // A build whose setup leaves one launcher, and the done screen that want then draws.
  void buildOneLauncher() {
    serveSetup("printf '#!/bin/sh\\n' > 'Quillon (recomp).sh'\n");
    launch();
    if (HasFatalFailure()) return;
    want.run.screen = Screen::done;
    want.state.Built = commit;
    want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).sh"})};
  }

  bool shows(const std::string& name, double seconds = 15) { return showsScreen(win, want, name, seconds); }

  // The id a setup script wrote to GATES/name; 0 while it has not.
  int64_t gatePid(const std::string& name) { return pidFromFile(join({tmp.path(), "gates", name})); }

  // Builds with a setup that prints step and then waits on a sleeping child, and waits until
  // both have written their ids.
  void launchLongSetup(const std::string& step) {
    serveSetup("echo '" + step + "'\nsleep 600 &\necho $! > \"$GATES/child.pid\"\nwait\n");
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return gatePid("setup.pid") && gatePid("child.pid"); }));
  }

  // Closes the window as its close button does; the installer must end with status 0.
  void closeAndWait() {
    ASSERT_TRUE(closeWindow(win));
    if (!eventually([&] { return prog->ended(); }, 20))
      ADD_FAILURE() << "the installer did not end within 20 s of its close button; its threads:\n"
                    << threadStacks(prog->pid()) << "\nits log:\n" << programLog();
    Ran r = prog->wait(0);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  // The build logs, oldest first (a second build in the same second gets "-2" added).
  std::vector<std::string> buildLogs() {
    std::vector<std::string> out;
    auto list = listDir(root + "/logs");
    if (!list.ok()) return out;
    for (const DirEntry& e : *list) {
      EXPECT_TRUE(std::regex_match(e.name, std::regex(R"(quillon-recomp-\d{8}-\d{6}(-\d+)?\.log)"))) << e.name;
      out.push_back(root + "/logs/" + e.name);
    }
    std::sort(out.begin(), out.end(), [](const std::string& x, const std::string& y) {
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return out;
  }
  // The one build log.
  std::string buildLog() {
    auto logs = buildLogs();
    EXPECT_EQ(logs.size(), 1u) << "expected one build log in " << root << "/logs";
    return logs.empty() ? "" : logs.front();
  }

  std::string programLog() {
    auto t = readFile(tmp / "config/vostrel/launcher.log");
    return t.ok() ? *t : "";
  }

  State savedState() {
    State st;
    EXPECT_TRUE(parseState(slurp(tmp / "config/vostrel/quillon-recomp.json"), st));
    return st;
  }

  TempDir tmp;
  CodeHost host;
  std::string game = tmp / "Quillon CD";
  std::string root = tmp / "build root";
  App want;  // draws what the window should show
  std::unique_ptr<Started> prog;
  WindowId win = 0;
};

}  // namespace

// The whole road in the window: -build opens on the work screen, whose step line and bar follow
// the setup's progress lines; the done screen follows with a play button for the launcher the
// setup wrote; the commit is saved; both logs tell the end.
TEST_F(RealWindow, BuildReachesTheDoneScreen) {
  serveSetup("game=\"$2\"\n"
             "echo \"[1/3] Checking the game in $game\"\n"
             "[ -f \"$game/FILE0001.EXE\" ] || { echo \"Setup stopped: no game in $game\"; exit 4; }\n"
             "echo \"VOSTREL=$VOSTREL\"\n" +
             gate("1") +
             "echo '[2/3] Building the recomp'\n" +
             gate("2") +
             "echo '[3/3] Writing the launcher'\n"
             "printf '#!/bin/sh\\necho playing\\n' > 'Quillon (recomp).sh'\n"
             "echo Done.\n");
  launch();
  if (HasFatalFailure()) return;

  want.run.screen = Screen::work;
  want.run.steps = 3;
  want.run.step = 1;
  want.run.stepText = "Checking the game in " + game;
  ASSERT_TRUE(shows("work-step-1"));
  open("1");
  want.run.step = 2;
  want.run.stepText = "Building the recomp";
  ASSERT_TRUE(shows("work-step-2"));
  open("2");

  want.run.screen = Screen::done;
  want.state.Built = commit;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).sh"})};
  ASSERT_TRUE(shows("done"));
  closeAndWait();

  EXPECT_EQ(savedState().Built, commit);
  std::string logPath = buildLog();
  std::string log = slurp(logPath);
  std::string head = "recomp installer: " + gameRepo + " at " + commit + ", " + osName + "/" + archName +
                     "\ngame: " + game + "\nbuilding in: " + root + "/quillon-recomp\n";
  EXPECT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_NE(log.find("> sh setup.sh -GameDir " + game + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("VOSTREL=1\n"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code 0 after (\\d+h)?(\\d+m)?\\d+s\n$"))) << log;
  EXPECT_NE(programLog().find("setup exit 0:  (its output: " + logPath + ")\n"), std::string::npos) << programLog();
}

// A second run over a finished build, with a setup that now gives its own reason and a non-zero
// code: the failure screen shows that reason (first letter raised) over the tail of the output,
// although the first run's launcher is still there; the first run's record stays.
TEST_F(RealWindow, SecondRunWithAFailingSetupShowsItsReason) {
  buildOneLauncher();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("done-before-second-run"));
  closeAndWait();
  ASSERT_EQ(buildLogs().size(), 1u);

  std::vector<std::string> out = {"[1/2] Checking the tools the build needs"};
  for (const char* t : {"cc", "make", "cmake", "ninja", "python", "git", "zip", "unzip", "perl", "sed", "awk"})
    out.push_back(std::string("  ") + t + ": found");
  out.push_back("  tarnwick: missing");
  out.push_back("[2/2] Installing tarnwick");
  out.push_back("Setup stopped: the tools did not install");
  std::string script;
  for (const std::string& l : out) script += "echo '" + l + "'\n";
  // A commit's archive never changes, so the first run's is kept; this test serves another one at
  // the same commit, and removes the kept one for it to be fetched.
  removeAll(root + "/downloads");
  serveSetup(script + "exit 3\n");
  launch();
  if (HasFatalFailure()) return;

  want.run.screen = Screen::fail;
  want.run.reason = "The tools did not install";
  want.run.lines.assign(out.begin(), out.end());
  want.run.lines.push_back("");
  want.run.logPath = "the build log";  // only whether there is one shows: "Open the log" is enabled
  ASSERT_TRUE(shows("fail"));
  closeAndWait();

  EXPECT_EQ(savedState().Built, commit);
  auto logs = buildLogs();
  ASSERT_EQ(logs.size(), 2u);
  std::string log = slurp(logs[1]);
  EXPECT_NE(log.find("Setup stopped: the tools did not install\n"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code 3 after \\d+s\n$"))) << log;
  EXPECT_NE(programLog().find("setup exit 3: The tools did not install (its output: " + logs[1] + ")\n"),
            std::string::npos)
      << programLog();
}

// A real click on "Cancel" while the setup runs: the setup, its child and a grandchild that left
// the session all end; the start screen shows the stop notice and stays; the logs say -2.
TEST_F(RealWindow, CancelClickStopsTheSetup) {
  serveSetup("echo '[1/2] Building for a long time'\n"
             "sleep 600 &\n"
             "echo $! > \"$GATES/child.pid\"\n"
             "setsid sleep 600 &\n"
             "echo $! > \"$GATES/away.pid\"\n"
             "wait\n");
  launch();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return gatePid("setup.pid") && gatePid("child.pid") && gatePid("away.pid"); }));
  int64_t pids[] = {gatePid("setup.pid"), gatePid("child.pid"), gatePid("away.pid")};
  want.run.screen = Screen::work;
  want.run.steps = 2;
  want.run.step = 1;
  want.run.stepText = "Building for a long time";
  ASSERT_TRUE(shows("work-before-cancel"));

  // The middle of "Cancel" at (704, 518), 160 × 40.
  ASSERT_TRUE(clickAt(win, 784, 538));
  for (int64_t p : pids) EXPECT_TRUE(eventually([&] { return !processAlive(p); }, 10)) << "process " << p << " still runs";
  want.run.screen = Screen::start;
  want.msg = stoppedNotice;
  ASSERT_TRUE(shows("start-after-cancel"));
  ASSERT_TRUE(eventually([&] { return programLog().find("setup exit -2: ") != std::string::npos; }, 10))
      << programLog();
  // The build's end, now logged, does not move the window off the start screen.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(shows("start-after-cancel", 2));
  closeAndWait();

  std::string logPath = buildLog();
  std::string log = slurp(logPath);
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code -2 after \\d+s\n$"))) << log;
  EXPECT_NE(log.find("\nStopped during \"Building for a long time\".\n"), std::string::npos) << log;
  EXPECT_NE(programLog().find("setup exit -2: Stopped during \"Building for a long time\". (its output: " + logPath + ")\n"),
            std::string::npos)
      << programLog();
  EXPECT_EQ(savedState().Built, "");
}

// Closing the window while the setup runs ends the setup's whole tree and the installer, with
// status 0.
TEST_F(RealWindow, CloseDuringSetupEndsIt) {
  launchLongSetup("[1/1] Waiting");
  if (HasFatalFailure()) return;
  int64_t setup = gatePid("setup.pid"), child = gatePid("child.pid");
  closeAndWait();
  EXPECT_FALSE(processAlive(setup));
  EXPECT_FALSE(processAlive(child));
}

// Closing the window while the build task is busy: the installer ends with status 0, and nothing
// that the task still uses is freed under it (a sanitizer build reports a use after free on
// standard error and ends with another status). The setup floods its console, and a process of
// its own that left its tree writes on after the setup has been ended, so that the task is still
// taking output when the window's loop ends. Closed several times: the task's timing differs.
TEST_F(RealWindow, CloseDuringABusyBuildExitsCleanly) {
  serveSetup("echo '[1/1] Working'\n"
             "( setsid sh -c 'echo $$ > \"$GATES/away.pid\"; while echo flood flood flood flood; do :; done' & )\n"
             "while echo output output output output; do :; done\n");
  std::string away = tmp / "gates/away.pid";
  for (int run = 0; run < 10; run++) {
    SCOPED_TRACE("close " + std::to_string(run + 1));
    (void)removeFile(away);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return pidFromFile(away) != 0; }));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(closeWindow(win));
    Ran r = prog->wait(20);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    // It ends by itself once its console is gone; a failed run may leave it.
    if (int64_t p = pidFromFile(away); p > 0 && processAlive(p)) terminate(p);
  }
}

// Tab, Tab, Return: the focus ring goes to "Show details", then to the second button, "Cancel",
// which Return runs; the setup stops as after a click.
TEST_F(RealWindow, TabTabReturnRunsTheSecondButton) {
  launchLongSetup("[1/2] Building for a long time");
  if (HasFatalFailure()) return;
  int64_t child = gatePid("child.pid");
  want.run.screen = Screen::work;
  want.run.steps = 2;
  want.run.step = 1;
  want.run.stepText = "Building for a long time";
  ASSERT_TRUE(shows("keys-work"));

  ASSERT_TRUE(pressKeys(win, {"Tab", "Tab"}));
  want.paint.focus = "cancel";
  want.focusScreen = Screen::work;
  ASSERT_TRUE(shows("keys-work-cancel-focused"));
  ASSERT_TRUE(pressKeys(win, {"Return"}));
  EXPECT_TRUE(eventually([&] { return !processAlive(child); }, 10)) << "the setup's child still runs";
  want.run.screen = Screen::start;
  want.paint.focus.clear();
  want.msg = stoppedNotice;
  ASSERT_TRUE(shows("keys-start-after-cancel"));
  closeAndWait();
}

// Return on the start screen, with nothing focused, is "Build my recomp".
TEST_F(RealWindow, ReturnOnTheStartScreenBuilds) {
  serveSetup("echo '[1/1] Writing the launcher'\n"
             "printf '#!/bin/sh\\necho playing\\n' > 'Quillon (recomp).sh'\n");
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("keys-start"));
  ASSERT_TRUE(pressKeys(win, {"Return"}));
  want.run.screen = Screen::done;
  want.state.Built = commit;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).sh"})};
  ASSERT_TRUE(shows("keys-done"));
  closeAndWait();
  EXPECT_EQ(savedState().Built, commit);
}

// Folders dropped on the start screen: one without the game says which file is missing; the game
// file itself, dropped from the game's folder, makes that folder the game, "Chosen by you"; the
// choice is saved with the next build.
TEST_F(RealWindow, DroppedFolderBecomesTheGame) {
  State st;
  st.Root = root;
  put(tmp / "config/vostrel/quillon-recomp.json", encodeState(st));
  want.state = st;
  want.found = "";
  std::string other = tmp / "Some other folder";
  put(join({other, "readme.txt"}));
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("drop-not-found"));

  ASSERT_TRUE(dropOn(win, 450, 300, {other})) << "the window did not take the drop";
  want.msg = "That folder has no FILE0001.EXE. Pick the one the game is installed in.";
  ASSERT_TRUE(shows("drop-other-folder"));

  ASSERT_TRUE(dropOn(win, 450, 300, {join({game, "FILE0001.EXE"})})) << "the window did not take the drop";
  want.msg = "";
  want.state.Game = game;
  want.found = "Chosen by you";
  ASSERT_TRUE(shows("drop-game"));
  closeAndWait();
}

// installers/releases knows two releases by the digest of FILE0001.EXE: the window names the one
// in the saved game folder after the found line; a copy that is neither, copied all in lower case,
// gets the warning in the note's place, the file named as it is on disk, and the build stays on.
TEST_F(RealWindow, KnownAndUnknownCopiesNamed) {
  prepareFrom(want, fixturePath("installers/releases.json"));
  want.state.Game = game;
  for (const ReleaseCopy& c : releaseCopies()) {
    SCOPED_TRACE(c.name);
    removeAll(game);
    put(join({game, c.file}), c.content);
    want.copy = c.copy;
    launch(false, {}, "installers/releases");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shows(std::string("copy-") + c.name));
    closeAndWait();
  }
}

// Without zenity and kdialog on the search path, "Choose folder…" says so and what to do instead.
TEST_F(RealWindow, ChooseFolderWithoutADialogProgram) {
  put(tmp / "bin/.keep");
  launch(false, {"PATH=" + tmp / "bin"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("no-dialog-start"));
  // The middle of "Choose folder…" at (674, 162), 170 × 40.
  ASSERT_TRUE(clickAt(win, 759, 182));
  want.msg = "No folder dialog is installed (zenity or kdialog). Drop the folder on this window instead.";
  want.paint.input.x = 759;
  want.paint.input.y = 182;
  ASSERT_TRUE(shows("no-dialog-notice"));
  closeAndWait();
}

// A build folder and a game folder named in Chinese and Japanese, as the start screen shows
// them: the window draws them with the system's CJK font, exactly as the App of the test with
// the system's fonts behind its own draws them (which is not the missing-glyph boxes). With
// fontconfig told of DejaVu alone, or of a folder of the user's that holds the very CJK font, the
// boxes stay and no font file is read: only the system's font folders count.
TEST_F(RealWindow, CjkFoldersDrawnWithTheSystemFont) {
  const std::string cjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  ASSERT_TRUE(fileExists(cjkFont)) << cjkFont << " is missing: scripts/deps.sh installs fonts-wqy-microhei";
  State st;
  st.Root = tmp / "田中/recomp";
  st.Game = tmp / "ゲーム/Quillon CD";
  put(join({st.Game, "FILE0001.EXE"}), "MZ");
  put(tmp / "config/vostrel/quillon-recomp.json", encodeState(st));
  want.state = st;
  App boxes;
  prepareFrom(boxes, fixturePath("installers/quillon.json"));
  boxes.paint.fallback = nullptr;
  boxes.state = st;
  boxes.found = want.found;
  Canvas font, box;
  render(want, font);  // the first need: the search starts
  ASSERT_TRUE(want.paint.fallback->settle(30));
  render(want, font);
  render(boxes, box);
  ASSERT_GT(differ(font, box, 0, 150, 900, 310).count, 0) << "the expected picture shows no CJK glyphs";
  keep("cjk-boxes-expected", box);

  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("cjk-system-font"));
  closeAndWait();
  auto fontLines = [&] {
    std::string log = programLog();
    size_t n = 0;
    for (size_t at = log.find(" font: "); at != std::string::npos; at = log.find(" font: ", at + 1)) n++;
    return n;
  };
  EXPECT_EQ(fontLines(), 1u) << programLog();
  EXPECT_NE(programLog().find(" font: /usr/share/fonts/"), std::string::npos) << programLog();

  put(tmp / "userfonts/wqy-microhei.ttc", slurp(cjkFont));
  const std::pair<std::string, std::string> configs[] = {{"dejavu", "/usr/share/fonts/truetype/dejavu"},
                                                         {"user-folder", tmp / "userfonts"}};
  for (const auto& [name, folder] : configs) {
    std::string conf = tmp / ("fonts-" + name + ".conf");
    put(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
              "  <dir>" + folder + "</dir>\n  <cachedir>" + tmp / "fc-cache" + "</cachedir>\n</fontconfig>\n");
    launch(false, {"FONTCONFIG_FILE=" + conf});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showsScreen(win, boxes, "cjk-boxes-" + name));
    // Long enough for a search to end: still the boxes.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(showsScreen(win, boxes, "cjk-boxes-" + name, 1));
    closeAndWait();
    EXPECT_EQ(fontLines(), 1u) << name << ": a font was read\n" << programLog();
  }
}

// Nine launchers on the done screen, as many as no window holds. The wheel, turned over the
// window, scrolls the column a button a notch; a click plays the ninth once it is in view. Tab
// walks the nine in order, each scrolled into view as it takes the focus, and Return plays the
// ninth. Every frame is the App's of the test, which draws nothing over the hint line.
TEST_F(RealWindow, NineLaunchersByWheelAndByTab) {
  std::string dir = join({root, "quillon-recomp"});
  for (int i = 1; i <= 9; i++)
    put(join({dir, strf("Quillon %d.sh", i)}), strf("#!/bin/sh\necho played > \"$GATES/played-%d\"\n", i));
  want.findLaunchers();
  ASSERT_EQ(want.launchers.size(), 9u);
  want.run.screen = Screen::done;
  // The hint line and below, as a done screen without launchers shows them.
  App bare;
  prepareFrom(bare, fixturePath("installers/quillon.json"));
  bare.state = want.state;
  bare.run.screen = Screen::done;
  Canvas empty;
  render(bare, empty);
  auto clearOfTheHint = [&](const std::string& when) {
    Canvas img;
    render(want, img);
    EXPECT_EQ(differ(img, empty, 0, 498, 470, 580).count, 0) << when << ": something over the hint line";
  };
  // One tick of the App of the test with the window's input.
  auto tick = [&](int x, int y, double wheel, std::vector<Key> keys = {}) {
    Canvas img;
    render(want, img);  // the hits of the frame on the screen
    Input in;
    in.x = x;
    in.y = y;
    in.wheel = wheel;
    in.keys = std::move(keys);
    want.tick(in);
  };

  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("nine-top"));
  clearOfTheHint("at the top");
  for (int notch = 1; notch <= 5; notch++) {
    ASSERT_TRUE(wheelAt(win, 700, 450, -1));
    tick(700, 450, -1);
    ASSERT_TRUE(shows(strf("nine-wheel-%d", notch)));
    clearOfTheHint(strf("after %d notches", notch));
  }
  // The ninth, at the bottom of the view: 196 + 8 × 72 − 336 = 436.
  ASSERT_TRUE(clickAt(win, 246, 465));
  EXPECT_TRUE(eventually([&] { return fileExists(tmp / "gates/played-9"); })) << "the click did not play the ninth";
  tick(246, 465, 0);
  ASSERT_TRUE(shows("nine-ninth-clicked"));

  ASSERT_TRUE(wheelAt(win, 700, 450, 6));
  tick(700, 450, 6);
  ASSERT_TRUE(shows("nine-wheel-back"));
  removeAll(tmp / "gates/played-9");
  for (int i = 1; i <= 9; i++) {
    ASSERT_TRUE(pressKeys(win, {"Tab"}));
    tick(700, 450, 0, {Key::Tab});
    ASSERT_EQ(want.paint.focus, want.launchers[size_t(i - 1)]);
    ASSERT_TRUE(shows(strf("nine-tab-%d", i)));
    clearOfTheHint(strf("after %d Tabs", i));
  }
  ASSERT_TRUE(pressKeys(win, {"Return"}));
  EXPECT_TRUE(eventually([&] { return fileExists(tmp / "gates/played-9"); })) << "Return did not play the ninth";
  closeAndWait();
}

// "Add to Steam" in the window. A build ends on the done screen, which offers the button since
// Steam is installed in the home folder (the native ~/.local/share/Steam, one account signed in
// once); a click adds the launcher to that account's shortcuts.vdf with its pictures, and the
// notice says so. With Steam running (a process named steam, whose id ~/.steam/steam.pid holds)
// the next click writes nothing and says to close Steam first.
TEST_F(RealWindow, AddToSteamFromTheDoneScreen) {
  const std::string steam = tmp / "home/.local/share/Steam";
  ASSERT_TRUE(makeDirs(join({steam, "userdata", "12345"})).ok());
  const std::string shortcuts = join({steam, "userdata", "12345", "config", "shortcuts.vdf"});
  buildOneLauncher();
  if (HasFatalFailure()) return;
  want.steamShown = true;
  ASSERT_TRUE(shows("steam-offered"));

  // The pointer stays on the button after the click: the frame expected shows it hovered.
  auto pointAt = [&](int x, int y) {
    Canvas img;
    render(want, img);
    Input in;
    in.x = x;
    in.y = y;
    want.tick(in);
  };
  ASSERT_TRUE(clickAt(win, 739, 379));
  ASSERT_TRUE(eventually([&] { return fileExists(shortcuts); })) << "the click wrote no shortcuts.vdf";
  pointAt(739, 379);
  want.msg = "Added to Steam: 1 game. Start Steam to see them.";
  ASSERT_TRUE(shows("steam-added"));
  const std::string written = slurp(shortcuts);
  std::vector<vdf::Node> entries = vdf::shortcuts(written);
  ASSERT_EQ(entries.size(), 1u) << vdf::dump(vdf::decode(written));
  ASSERT_NE(entries[0].at("AppName"), nullptr);
  EXPECT_EQ(entries[0].at("AppName")->text, "Quillon");
  EXPECT_EQ(entries[0].at("Exe")->text, "\"" + want.launchers[0] + "\"");
  const std::string id = std::to_string(uint32_t(entries[0].at("appid")->number));
  for (const char* pic : {"p.png", ".png", "_hero.png", "_icon.png"})
    EXPECT_TRUE(fileExists(join({steam, "userdata", "12345", "config", "grid", id + pic}))) << pic;

  Started client({installTool("fakesetup", tmp / "bin", "steam"), "sleep:120000"});
  ASSERT_NE(client.pid(), 0);
  put(tmp / "home/.steam/steam.pid", std::to_string(client.pid()) + "\n");
  ASSERT_TRUE(clickAt(win, 739, 379));
  want.msg = "Close Steam, then press \"Add to Steam\" again: Steam rewrites its shortcuts when it closes.";
  ASSERT_TRUE(shows("steam-running"));
  EXPECT_TRUE(slurp(shortcuts) == written);
  closeAndWait();
}

// The window resized, smaller and larger, in every order and many times over, as a window manager
// or the user may do although it offers no border to drag: the installer keeps running, and each
// size shows the frame clipped at the right and bottom, never scaled, with the background colour
// beyond it. A burst of resizes with no wait between them ends the same way.
TEST_F(RealWindow, ResizedAnyWayShowsTheFrameClipped) {
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("resize-start"));
  // Every size keeps the centred window on the virtual screen (1280 × 1024): a window reaching
  // past the screen's edge cannot be read back.
  const std::vector<std::pair<int, int>> sizes = {{600, 400}, {1000, 700}, {890, 570}, {900, 580}, {320, 200},
                                                   {1060, 780}, {899, 579}, {901, 581}, {1, 1},     {900, 580}};
  // A crash ends in the fatal path, whose message box keeps the process (and its last picture)
  // alive: its line in the program log tells.
  resizeAnyWay(win, want, sizes, "", [&] {
    if (programLog().find(" stopped: ") != std::string::npos) return "the installer crashed:\n" + programLog();
    if (prog->ended()) return "the installer ended: " + prog->wait(0).err;
    return std::string();
  });
  closeAndWait();
}

// A download that fails here - the archive cannot be written to a full disk, or no HTTP library
// is installed - is named as this computer's failure, with the system's words, never blamed on
// the connection. The disk is made full by a preloaded library for the downloads folder alone.
TEST_F(RealWindow, LocalDownloadFailuresAreNamedAsSuch) {
  serveSetup("echo never\n");
  put(tmp / "temp/.keep");
  std::string asan = getEnv("ASAN_OPTIONS");
  // ASan, when the build has it, must not object to a library loaded before it.
  std::string order = "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::string reason;
    int requests;
  } cases[] = {
      {"a full disk",
       {"LD_PRELOAD=" + built("tools/diskfull.so"), "DISKFULL=" + root + "/downloads", "TMPDIR=" + tmp / "temp", order},
       "Could not write the download of " + gameRepo + ": No space left on device.", 1},
      {"no libcurl", {"LD_PRELOAD=" + built("tools/nocurl.so"), order},
       "Could not download " + gameRepo + ": the HTTP client library libcurl is not installed.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int before = host.hits(CodeHost::archivePath(gameRepo, commit));
    launch(true, c.env);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually([&] { return programLog().find("setup exit -1: " + c.reason + " (its output: ") != std::string::npos; }, 20))
        << programLog();
    EXPECT_EQ(host.hits(CodeHost::archivePath(gameRepo, commit)) - before, c.requests);
    closeAndWait();
  }
  EXPECT_EQ(programLog().find("Check the internet connection"), std::string::npos) << programLog();
}

// Closing the window in the middle of a download ends the installer at once and leaves nothing in
// the system's temporary folder: what arrived is in the build root's downloads folder with its
// validator. The next run asks for the rest alone, builds, and says so in its build log, whose
// header tells where it ran.
TEST_F(RealWindow, ClosedMidDownloadResumesAtTheNextRun) {
  serveSetup("printf '#!/bin/sh\\n' > 'Quillon (recomp).sh'\n");
  const std::string first = CodeHost::archivePath(gameRepo, commit);
  const std::string part = root + "/downloads/" + downloadStem(gameRepo, commit) + ".part";
  Fault stall = Fault::stallMid(std::chrono::minutes(10));
  stall.times = 1;
  host.fault(first, stall);
  ASSERT_FALSE(makeDirs(tmp / "temp"));
  launch(true, {"TMPDIR=" + tmp / "temp"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return fileExists(part) && slurp(part).size() > 0; }, 20));
  closeAndWait();
  host.resume();  // the stalled answer ends; the installer is gone
  EXPECT_TRUE(listDir(tmp / "temp")->empty()) << listDir(tmp / "temp")->front().name;
  EXPECT_TRUE(fileExists(part + ".validator"));
  const uint64_t half = slurp(part).size();

  launch(true, {"TMPDIR=" + tmp / "temp"});
  if (HasFatalFailure()) return;
  want.run.screen = Screen::done;
  want.state.Built = commit;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).sh"})};
  ASSERT_TRUE(shows("done-after-resume"));
  closeAndWait();
  EXPECT_EQ(host.hits(first), 2);
  EXPECT_EQ(host.lastRequest(first).headers["range"], "bytes=" + std::to_string(half) + "-");
  auto logs = buildLogs();
  ASSERT_EQ(logs.size(), 2u);
  std::string log = slurp(logs[1]);
  EXPECT_NE(log.find("\ninstaller: " + std::string(version) + "\nsystem: "), std::string::npos) << log;
  EXPECT_NE(log.find("\ngame folder: " + game + " (The folder you chose before)\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": " + std::to_string(half) + " bytes of "), std::string::npos) << log;
  EXPECT_NE(log.find("\n  resumed at "), std::string::npos) << log;
  EXPECT_TRUE(listDir(tmp / "temp")->empty());
  // Kept for the report: the header as a player would send it.
  (void)writeFile(keptPath("linux-build-log.txt"), log);
}

// This repository's own installer has no setup command for Linux. Its start screen says so in the
// note's place, in the warning colour, with the build button off; -build ends at once on the
// failure screen with that reason, before any download, and "Try again" is off there.
TEST_F(RealWindow, ProductInstallerSaysAtOnceThatItCannotBuildHere) {
  prepareFrom(want, join({SOURCE_DIR, "game", "launcher.json"}));
  const std::string none = "This installer has no setup command for Linux.";
  ASSERT_EQ(want.manifest.noSetup(), none);
  launch(false, {}, "recomp-installer");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("product-start"));
  ASSERT_TRUE(pressKeys(win, {"Return"}));  // the build button, were it on
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(shows("product-start-after-return", 2));
  closeAndWait();

  launch(true, {}, "recomp-installer");
  if (HasFatalFailure()) return;
  want.run.screen = Screen::fail;
  want.run.reason = none;
  want.run.logPath = "the build log";
  ASSERT_TRUE(shows("product-build"));
  closeAndWait();
  EXPECT_EQ(host.hits(CodeHost::archivePath(gameRepo, commit)), 0) << "downloaded for a build that cannot run";
  EXPECT_NE(programLog().find("setup exit -1: " + none), std::string::npos) << programLog();
}

// The game folder on a mount that stopped answering (every file-status call, open and listing
// under it waits, through the preloaded tools/stall.so): the window opens all the same, draws the
// start screen without the game, and ends when it is closed. Once the mount answers, the window
// shows the game found there.
TEST_F(RealWindow, HungGameFolderKeepsTheWindowGoing) {
  std::string gate = tmp / "gates/mount-answers";
  std::string asan = getEnv("ASAN_OPTIONS");
  std::vector<std::string> env{"LD_PRELOAD=" + built("tools/stall.so"), "STALL_UNDER=" + game,
                               "STALL_GATE=" + gate,
                               "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"};
  for (bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "the mount answers" : "the mount stays dead");
    want.state.Game = "";  // what a folder that has not answered shows: not found yet
    launch(false, env);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shows(answers ? "hung-mount-before" : "hung-mount"));
    if (answers) {
      put(gate);
      want.state.Game = game;
      ASSERT_TRUE(shows("hung-mount-answered"));
    }
    closeAndWait();
    if (HasFatalFailure()) return;
  }
}

// The saved build root on a mount that stopped answering (tools/stall.so, as above): the listing
// of an earlier build there never answers, yet the window opens on the start screen with the saved
// folders and the game found, and ends when it is closed.
TEST_F(RealWindow, HungBuildRootKeepsTheWindowGoing) {
  std::string asan = getEnv("ASAN_OPTIONS");
  launch(false, {"LD_PRELOAD=" + built("tools/stall.so"), "STALL_UNDER=" + root, "STALL_GATE=" + tmp / "gates/never",
                 "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("hung-root"));
  closeAndWait();
}

// FIFOs in the places of the state file and of launcher.log, which nothing will ever open from
// the other end: the window opens all the same, on the start screen as without a saved state, and
// the log goes to the temporary folder's "vostrel", with a line for each that says why.
TEST_F(RealWindow, FifosInPlaceOfTheStateAndTheLog) {
  std::string stateFile = tmp / "config/vostrel/quillon-recomp.json", log = tmp / "config/vostrel/launcher.log";
  ASSERT_FALSE(removeFile(stateFile));
  ASSERT_EQ(::mkfifo(stateFile.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
  ASSERT_FALSE(makeDirs(tmp / "temp"));
  want.state = State{};
  want.state.Root = join({tmp / "home", "recomp"});
  want.found = "";
  launch(false, {"TMPDIR=" + tmp / "temp"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(shows("fifo-state-and-log"));
  closeAndWait();

  std::string text = slurp(tmp / "temp/vostrel/launcher.log");
  size_t logWhy = text.find(" " + log + " is not a regular file; the log is kept here instead\n");
  size_t start = text.find(" start ");
  size_t stateWhy = text.find(" " + stateFile + " is not a regular file; starting without the saved state\n");
  EXPECT_NE(logWhy, std::string::npos) << text;
  EXPECT_NE(stateWhy, std::string::npos) << text;
  EXPECT_LT(logWhy, start) << text;
  EXPECT_LT(start, stateWhy) << text;
}
