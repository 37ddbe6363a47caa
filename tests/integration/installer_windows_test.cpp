// The real Windows installer (recomp-installer.exe, with the product's own compiled-in manifest)
// started by the test through CreateProcess, in a real window: the screenshot mode writes the eight
// screens exactly as the App in the test process draws them; -build against the local code host
// runs the archive's Setup.cmd through cmd under a pseudo console to the done screen, with the
// commit saved in the state file under %APPDATA% and both logs written; a click on Cancel stops
// a long setup. The window's pixels are compared with the frame that an App in the test process
// draws for the expected screen; the pictures seen are kept in BUILD_DIR/window-shots. Keys and
// dropped folders reach the window as its own messages; a CD-ROM drive made in the Wine prefix
// holds the game of installers/disc, found at start-up. A Setup.cmd's plain echo reaches the logs,
// the done screen makes shell links on the desktop and in the Start menu, and "Choose folder…"
// opens the system's folder dialog owned by the window.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

#include "app/app.h"
#include "app/shots.h"
#include "config.h"
#include "base/path.h"
#include "core/downloads.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/win.h"
#include "support/codehost.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/releases.h"
#include "support/resize.h"
#include "support/run.h"
#include "support/shelldialog.h"
#include "support/tmp.h"
#include "support/ui.h"
#include "support/winedrive.h"
#include "support/zipwrite.h"

namespace {

const std::string gameRepo = "brenvik/quillon-recomp";
const std::string toolRepo = "brenvik/tarnwick";

std::string windowTitle() { return std::string("Quillon \u2014 recomp installer ") + version; }

// The product's manifest, as a path the Windows program can open (Wine's Z: is the host's root).
std::string productManifest() { return join({"Z:" + std::string(SOURCE_DIR), "game", "launcher.json"}); }

std::vector<std::string> names(const std::string& d) {
  std::vector<std::string> out;
  auto l = listDir(d);
  if (l.ok())
    for (const DirEntry& e : *l) out.push_back(e.name);
  return out;
}

// The Setup.cmd of a long setup: it leaves a helper running with start /b (whose parent, cmd,
// never waits for it), then runs fakesetup (which writes to the console itself and so is seen
// under Wine too) with a child that ends at once and so leaves its own child orphaned.
std::string longSetupCmd(const std::string& gates) {
  std::string fake = "\"" + toolPath("fakesetup") + "\"";
  return "@echo off\r\nstart /b \"\" " + fake + " \"pid:" + join({gates, "helper.pid"}) + "\" sleep:600000\r\n" + fake +
         " \"say:[1/2] Building for a long time\\r\\n\" \"pid:" + join({gates, "setup.pid"}) + "\" \"spawn:@" +
         join({gates, "child.pid"}) + "," + join({gates, "grand.pid"}) + "\" sleep:600000\r\n";
}

// The processes of the long setup, once all of them have written their ids.
std::vector<int64_t> longSetupTree(const std::string& gates) {
  std::vector<int64_t> tree;
  eventually([&] {
    tree.clear();
    for (const char* f : {"helper.pid", "setup.pid", "grand.pid"})
      if (int64_t p = pidFromFile(join({gates, f}))) tree.push_back(p);
    return tree.size() == 3;
  }, 60);
  return tree;
}

class RealExe : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the window (DISPLAY unset under Wine): run under xvfb-run";
    put(tmp / "temp/.keep");
    put(tmp / "home/.keep");
    put(tmp / "gates/.keep");
  }

  void TearDown() override {
    // A test that stopped half-way: nothing it started may outlive it.
    if (prog) {
      Ran r = prog->wait(0);
      if (HasFailure()) (void)writeFile(keptPath(testName() + "-stderr.txt"), r.err);
    }
    // What the installer wrote, kept beside the window pictures when the test failed: the
    // program log, every build log (a build that never ended shows where it stopped).
    if (HasFailure()) {
      (void)writeFile(keptPath(testName() + "-launcher.log"), programLog());
      for (const std::string& n : names(join({root, "logs"})))
        (void)writeFile(keptPath(testName() + "-" + n), slurp(join({root, "logs", n})));
      // What the build left where it ran, and the state as saved.
      std::string files;
      std::function<void(const std::string&)> walk = [&](const std::string& d) {
        auto l = listDir(d);
        if (!l.ok()) return;
        for (const DirEntry& e : *l) {
          files += join({d, e.name}) + "\n";
          if (e.dir) walk(join({d, e.name}));
        }
      };
      walk(tmp.path());
      files += "\nstate: " + slurp(statePath) + "\n";
      (void)writeFile(keptPath(testName() + "-files.txt"), files);
    }
    for (const char* f : {"setup.pid", "child.pid", "helper.pid", "grand.pid"})
      if (int64_t p = pidFromFile(join({tmp.path(), "gates", f})); p > 0 && processAlive(p)) terminate(p);
  }

  // The environment of the installer: its folders in the test's folder, the code host on
  // loopback.
  std::vector<std::string> env() {
    return {"APPDATA=" + appdata, "LOCALAPPDATA=" + localAppdata, "USERPROFILE=" + home, "TEMP=" + temp,
            "TMP=" + temp, "RECOMP_WEB_URL=" + host.webURL(), "RECOMP_API_URL=" + host.apiURL()};
  }

  // A game folder and a saved state naming it and the build root; the archives, the game's with
  // this Setup.cmd; want drawing the start screen of that state.
  void prepareBuild(const std::string& setupCmd) {
    put(join({game, "FILE0001.EXE"}), "MZ");
    State st;
    st.Root = root;
    st.Game = game;
    put(statePath, encodeState(st));
    std::string top = "quillon-recomp-" + std::string(commit) + "/";
    host.archive(gameRepo, commit, makeZip({zfile(top + "Setup.cmd", setupCmd)}));
    host.archive(toolRepo, "main", makeZip({zfile("tarnwick-main/tool.txt", "tarnwick\n")}));
    prepareFrom(want, productManifest());
    want.state = st;
    want.found = "The folder you chose before";
  }

  // Starts the installer (with -build unless told otherwise) and waits for its window.
  void launch(bool build = true, const std::string& exe = "recomp-installer") {
    ASSERT_TRUE(parkPointer()) << "the pointer could not be moved out of the window's way";
    std::vector<std::string> argv{built(exe)};
    if (build) argv.push_back("-build");
    prog = std::make_unique<Started>(argv, env(), 90);
    long long pid = prog->pid();
    ASSERT_NE(pid, 0) << "the installer did not start";
    eventually([&] { return (win = findWindow(windowTitle(), pid)) != 0 || prog->ended(); }, 30);
    ASSERT_NE(win, 0u) << "no window titled \"" << windowTitle() << "\" appeared";
  }

  // Starts the installer on the long setup and waits until its processes have all started;
  // their ids in tree.
  void launchLongSetup() {
    std::string gates = tmp / "gates";
    prepareBuild(longSetupCmd(gates));
    launch();
    if (HasFatalFailure()) return;
    tree = longSetupTree(gates);
    ASSERT_EQ(tree.size(), 3u) << "the setup's processes did not all start";
  }

  // Closes the window as its close button does; the installer must end with status 0.
  void closeAndWait() {
    ASSERT_TRUE(closeWindow(win));
    Ran r = prog->wait(30);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  // The one build log's path.
  std::string buildLog() {
    auto logs = names(join({root, "logs"}));
    EXPECT_EQ(logs.size(), 1u);
    if (logs.empty()) return "";
    EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(quillon-recomp-\d{8}-\d{6}\.log)"))) << logs[0];
    return join({root, "logs", logs[0]});
  }

  static std::string testName() {
    return std::string("RealExe-") + testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  std::string programLog() {
    auto t = readFile(join({appdata, "vostrel", "launcher.log"}));
    return t.ok() ? *t : "";
  }

  TempDir tmp;
  CodeHost host;
  std::string home = tmp / "home", appdata = tmp / "appdata", localAppdata = tmp / "localappdata",
              temp = tmp / "temp";
  std::string game = tmp / "Quillon CD", root = tmp / "build root";
  std::string statePath = join({appdata, "vostrel", "quillon-recomp.json"});
  App want;  // draws what the window should show
  std::unique_ptr<Started> prog;
  std::vector<int64_t> tree;  // the long setup's processes
  WindowId win = 0;
};

// Points this process's folders, for one scope, where the installer's run had them (VOSTREL,
// which start-up sets, is restored too).
class Folders {
 public:
  explicit Folders(const TempDir& t)
      : appdata_("APPDATA", t / "appdata"), profile_("USERPROFILE", t / "home"), temp_("TEMP", t / "temp"),
        tmp_("TMP", t / "temp"), vostrel_("VOSTREL", std::nullopt) {}

 private:
  ScopedEnv appdata_, profile_, temp_, tmp_, vostrel_;
};

}  // namespace

// -shots: eight PNGs, byte for byte the ones that the same eight scenes give when this process ticks
// and draws an App from the same manifest; the run ends by itself with status 0.
TEST_F(RealExe, ShotsWritesTheEightScreens) {
  std::string out = tmp / "shots from the exe";
  ASSERT_TRUE(parkPointer()) << "the pointer could not be moved out of the window's way";
  Ran r = runProgram({built("recomp-installer"), "-shots", out}, env(), 60);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = {"screen-0.png", "screen-1.png", "screen-2.png", "screen-3.png",
                                        "screen-4.png", "screen-5.png", "screen-6.png", "screen-7.png"};
  ASSERT_EQ(names(out), all);

  // The same run in this process, without a window: start-up from the embedded manifest, then
  // one tick and one frame at a time until the mode ends.
  std::string mine = tmp / "shots here";
  {
    Folders f(tmp);
    auto made = newApp();
    ASSERT_TRUE(made.ok()) << made.error().message();
    App& a = **made;
    a.paint.scale = 1;
    ShotDirector d(a, mine);
    Frame fr;
    for (int tick = 0; tick < 200 && d.tick(Input{}); tick++) {
      fr.reset(900, 580);
      d.draw(fr);
    }
  }
  ASSERT_EQ(names(mine), all);
  for (const std::string& n : all) {
    std::string got = slurp(join({out, n})), want = slurp(join({mine, n}));
    EXPECT_EQ(got.substr(0, 8), "\x89PNG\r\n\x1a\n") << n;
    if (got == want) continue;
    std::string a = keptPath("exe-" + n), b = keptPath("here-" + n);
    (void)writeFile(a, got);
    (void)writeFile(b, want);
    ADD_FAILURE() << n << " of the exe differs from the scene drawn here (see " << a << " and " << b << ")";
  }
}

// -build with the product's setup command (cmd /c Setup.cmd -Yes -GameDir {game}): the archive's
// Setup.cmd checks the game folder, notes VOSTREL and writes "Quillon (recomp).cmd"; the window
// reaches the done screen with its play button, the state under %APPDATA% holds the commit and
// the build log ends with the exit-code footer.
TEST_F(RealExe, BuildWithSetupCmd) {
  prepareBuild("@echo off\r\n"
               "if not \"%~2\" == \"-GameDir\" exit /b 5\r\n"
               "if not exist \"%~3\\FILE0001.EXE\" exit /b 4\r\n"
               "echo [1/2] Building\r\n"
               "> vostrel.txt echo %VOSTREL%\r\n"
               "> \"Quillon (recomp).cmd\" echo @echo playing\r\n"
               "echo [2/2] Done\r\n"
               "exit /b 0\r\n");
  launch();
  if (HasFatalFailure()) return;

  auto built = [&] {
    State now;
    auto text = readFile(statePath);
    return text.ok() && parseState(*text, now) && now.Built == commit;
  };
  EXPECT_TRUE(eventually(built, 60)) << slurp(statePath);

  want.state.Built = commit;
  want.run.screen = Screen::done;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).cmd"})};
  EXPECT_TRUE(showsScreen(win, want, "windows-done", 10));

  // A real click on "Rebuild" (614, 304, 250 × 42) goes back to the start screen, whose
  // "Change…" button now lies under the pointer.
  ASSERT_TRUE(clickAt(win, 739, 325));
  want.run.screen = Screen::start;
  want.paint.input.x = 739;
  want.paint.input.y = 325;
  EXPECT_TRUE(showsScreen(win, want, "windows-start-after-rebuild", 10));
  closeAndWait();

  EXPECT_EQ(slurp(join({root, "quillon-recomp", "vostrel.txt"})), "1\r\n");
  std::string logPath = buildLog();
  std::string log = slurp(logPath);
  std::string head = "recomp installer: " + gameRepo + " at " + commit + ", windows/amd64\ngame: " + game +
                     "\nbuilding in: " + join({root, "quillon-recomp"}) + "\n";
  EXPECT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_NE(log.find("> cmd /c Setup.cmd -Yes -GameDir " + game + "\n"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code 0 after (\\d+h)?(\\d+m)?\\d+s\n$"))) << log;
  EXPECT_NE(programLog().find("setup exit 0:  (its output: " + logPath + ")"), std::string::npos) << programLog();
}

// Closing the window in the middle of a download ends the installer and leaves nothing in the
// system's temporary folder (TEMP and TMP are the test's own): what arrived is in the build
// root's downloads folder with its validator. The next run asks for the rest alone and builds;
// its build log's header tells where it ran (Windows' version, and Wine's under Wine).
TEST_F(RealExe, ClosedMidDownloadResumesAtTheNextRun) {
  prepareBuild("@echo off\r\n> \"Quillon (recomp).cmd\" echo @echo playing\r\nexit /b 0\r\n");
  const std::string first = CodeHost::archivePath(gameRepo, commit);
  const std::string part = join({root, "downloads", downloadStem(gameRepo, commit) + ".part"});
  Fault stall = Fault::stallMid(std::chrono::minutes(10));
  stall.times = 1;
  host.fault(first, stall);
  (void)removeFile(join({temp, ".keep"}));
  launch();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return fileExists(part) && slurp(part).size() > 0; }, 30));
  closeAndWait();
  host.resume();
  EXPECT_EQ(names(temp), std::vector<std::string>{});
  EXPECT_TRUE(fileExists(part + ".validator"));
  const uint64_t half = slurp(part).size();

  launch();
  if (HasFatalFailure()) return;
  want.state.Built = commit;
  want.run.screen = Screen::done;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).cmd"})};
  EXPECT_TRUE(showsScreen(win, want, "windows-done-after-resume", 30));
  closeAndWait();
  EXPECT_EQ(host.hits(first), 2);
  EXPECT_EQ(host.lastRequest(first).headers["range"], "bytes=" + std::to_string(half) + "-");
  auto logs = names(join({root, "logs"}));
  ASSERT_EQ(logs.size(), 2u);
  std::string log = slurp(join({root, "logs", logs[1]}));
  EXPECT_NE(log.find("\ninstaller: " + std::string(version) + "\nsystem: Windows"), std::string::npos) << log;
  if (underWine()) {
    EXPECT_NE(log.find(", Wine "), std::string::npos) << log;
  }
  EXPECT_NE(log.find("\ngame folder: " + game + " (The folder you chose before)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n  resumed at "), std::string::npos) << log;
  EXPECT_EQ(names(temp), std::vector<std::string>{});
  (void)writeFile(keptPath("windows-build-log.txt"), log);
}

// A real click on "Cancel" during the long setup: the start screen shows the stop notice, every
// process of the setup's tree ends (the start /b helper and the orphan included) and the logs
// say -2.
TEST_F(RealExe, CancelClickStopsTheSetup) {
  launchLongSetup();
  if (HasFatalFailure()) return;
  want.run.screen = Screen::work;
  want.run.steps = 2;
  want.run.step = 1;
  want.run.stepText = "Building for a long time";
  ASSERT_TRUE(showsScreen(win, want, "windows-work-before-cancel"));

  // The middle of "Cancel" at (704, 518), 160 × 40.
  ASSERT_TRUE(clickAt(win, 784, 538));
  want.run.screen = Screen::start;
  want.msg = "Stopped. Build again to carry on: finished steps are kept.";
  want.paint.input.x = 784;
  want.paint.input.y = 538;
  EXPECT_TRUE(showsScreen(win, want, "windows-start-after-cancel"));
  for (int64_t p : tree) EXPECT_TRUE(eventually([&] { return !processAlive(p); }, 10)) << "process " << p << " outlived the stop";
  ASSERT_TRUE(eventually([&] { return programLog().find("setup exit -2: ") != std::string::npos; }, 30))
      << programLog();
  closeAndWait();
  std::string log = slurp(buildLog());
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code -2 after \\d+s\n$"))) << log;
}

// Closing the window during the long setup ends the installer with status 0 and the whole tree
// with it.
TEST_F(RealExe, CloseDuringSetupEndsTheTree) {
  launchLongSetup();
  if (HasFatalFailure()) return;
  closeAndWait();
  for (int64_t p : tree) EXPECT_TRUE(eventually([&] { return !processAlive(p); }, 10)) << "process " << p << " outlived the window";
}

// A user whose profile folder's name is not ASCII ("Пётр Łukasz", its AppData inside it, the
// temporary folder too) and a game folder named outside ASCII as well; the saved state names only
// the game, so the build root is the default one under the profile. -build reaches the done screen:
// the archives are unpacked there, Setup.cmd finds the game through {game} and leaves its
// launcher, and the state file under that AppData holds the default root, the game and the commit.
TEST_F(RealExe, BuildUnderANonAsciiProfile) {
  home = tmp / "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80 \xc5\x81ukasz";  // Пётр Łukasz
  appdata = join({home, "AppData", "Roaming"});
  localAppdata = join({home, "AppData", "Local"});
  temp = join({localAppdata, "Temp"});
  statePath = join({appdata, "vostrel", "quillon-recomp.json"});
  game = tmp / "Quillon \xe2\x80\x93 \xc5\x81\xc3\xb3" "d\xc5\xba \xd0\x94\xd0\xb8\xd1\x81\xd0\xba";  // Quillon – Łódź Диск
  root = join({home, "recomp"});
  put(join({temp, ".keep"}));
  put(join({game, "FILE0001.EXE"}), "MZ");
  std::string quoted;  // the folder as a JSON string: its backslashes doubled
  for (char c : game) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  put(statePath, "{\"game\": \"" + quoted + "\"}");
  std::string top = "quillon-recomp-" + std::string(commit) + "/";
  host.archive(gameRepo, commit,
               makeZip({zfile(top + "Setup.cmd", "@echo off\r\n"
                                                 "if not \"%~2\" == \"-GameDir\" exit /b 5\r\n"
                                                 "if not exist \"%~3\\FILE0001.EXE\" exit /b 4\r\n"
                                                 "echo [1/1] Building\r\n"
                                                 "> \"Quillon (recomp).cmd\" echo @echo playing\r\n"
                                                 "exit /b 0\r\n"),
                        zfile(top + "tools/\xc3\xa9t\xc3\xa9.txt", "summer\n")}));  // été.txt
  host.archive(toolRepo, "main", makeZip({zfile("tarnwick-main/tool.txt", "tarnwick\n")}));
  prepareFrom(want, productManifest());
  want.state.Root = root;
  want.state.Game = game;
  want.found = "The folder you chose before";
  launch();
  if (HasFatalFailure()) return;

  auto saved = [&] {
    State now;
    auto text = readFile(statePath);
    return text.ok() && parseState(*text, now) && now.Built == commit;
  };
  ASSERT_TRUE(eventually(saved, 60)) << slurp(statePath) << programLog();
  State now;
  ASSERT_TRUE(parseState(slurp(statePath), now));
  EXPECT_EQ(now.Root, root);
  EXPECT_EQ(now.Game, game);

  std::string repo = join({root, "quillon-recomp"});
  want.state.Built = commit;
  want.run.screen = Screen::done;
  want.launchers = {join({repo, "Quillon (recomp).cmd"})};
  EXPECT_TRUE(showsScreen(win, want, "windows-done-non-ascii-profile", 10));
  closeAndWait();

  EXPECT_EQ(slurp(join({repo, "tools", "\xc3\xa9t\xc3\xa9.txt"})), "summer\n");
  EXPECT_EQ(slurp(join({root, "tarnwick", "tool.txt"})), "tarnwick\n");
  std::string logPath = buildLog();
  std::string log = slurp(logPath);
  EXPECT_EQ(log.rfind("recomp installer: " + gameRepo + " at " + commit + ", windows/amd64\ngame: " + game +
                          "\nbuilding in: " + repo + "\n", 0),
            0u)
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code 0 after (\\d+h)?(\\d+m)?\\d+s\n$"))) << log;
  EXPECT_NE(programLog().find("setup exit 0:  (its output: " + logPath + ")"), std::string::npos) << programLog();
}

// Tab, Tab, Return during the long setup: the ring goes to "Show details", then to the second
// button, "Cancel", which Return runs; the setup's tree ends.
TEST_F(RealExe, TabTabReturnRunsTheSecondButton) {
  std::string gates = tmp / "gates";
  prepareBuild(longSetupCmd(gates));
  launch();
  if (HasFatalFailure()) return;
  std::vector<int64_t> tree = longSetupTree(gates);
  ASSERT_EQ(tree.size(), 3u) << "the setup's processes did not all start";
  want.run.screen = Screen::work;
  want.run.steps = 2;
  want.run.step = 1;
  want.run.stepText = "Building for a long time";
  ASSERT_TRUE(showsScreen(win, want, "windows-keys-work"));

  ASSERT_TRUE(pressKeys(win, {"Tab", "Tab"}));
  want.paint.focus = "cancel";
  want.focusScreen = Screen::work;
  ASSERT_TRUE(showsScreen(win, want, "windows-keys-cancel-focused"));
  ASSERT_TRUE(pressKeys(win, {"Return"}));
  want.run.screen = Screen::start;
  want.paint.focus.clear();
  want.msg = "Stopped. Build again to carry on: finished steps are kept.";
  EXPECT_TRUE(showsScreen(win, want, "windows-keys-start-after-cancel"));
  for (int64_t p : tree) EXPECT_TRUE(eventually([&] { return !processAlive(p); }, 10)) << "process " << p << " outlived the stop";
  closeAndWait();
}

// Return on the start screen, with nothing focused, is "Build my recomp".
TEST_F(RealExe, ReturnOnTheStartScreenBuilds) {
  prepareBuild("@echo off\r\n"
               "echo [1/1] Building\r\n"
               "> \"Quillon (recomp).cmd\" echo @echo playing\r\n"
               "exit /b 0\r\n");
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(showsScreen(win, want, "windows-keys-start"));
  ASSERT_TRUE(pressKeys(win, {"Return"}));
  want.state.Built = commit;
  want.run.screen = Screen::done;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).cmd"})};
  EXPECT_TRUE(showsScreen(win, want, "windows-keys-done", 60));
  closeAndWait();
}

// Folders dropped on the start screen: one without the game says which file is missing; the game
// file itself, dropped from the game's folder, makes that folder the game, "Chosen by you".
TEST_F(RealExe, DroppedFolderBecomesTheGame) {
  put(join({game, "FILE0001.EXE"}), "MZ");
  std::string other = tmp / "Some other folder";
  put(join({other, "readme.txt"}));
  State st;
  st.Root = root;
  put(statePath, encodeState(st));
  prepareFrom(want, productManifest());
  want.state = st;
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(showsScreen(win, want, "windows-drop-not-found"));

  ASSERT_TRUE(dropOn(win, 450, 300, {other}));
  want.msg = "That folder has no FILE0001.EXE. Pick the one the game is installed in.";
  ASSERT_TRUE(showsScreen(win, want, "windows-drop-other-folder"));

  ASSERT_TRUE(dropOn(win, 450, 300, {join({game, "FILE0001.EXE"})}));
  want.msg = "";
  want.state.Game = game;
  want.found = "Chosen by you";
  ASSERT_TRUE(showsScreen(win, want, "windows-drop-game"));
  closeAndWait();
}

// installers/releases knows two releases by the digest of FILE0001.EXE: the real .exe names the
// one in the saved game folder after the found line; a copy that is neither, its file in lower
// case, gets the warning in the note's place, the file named as it is on disk, the build on.
TEST_F(RealExe, KnownAndUnknownCopiesNamed) {
  prepareFrom(want, fixturePath("installers/releases.json"));
  State st;
  st.Root = root;
  st.Game = game;
  put(statePath, encodeState(st));
  want.state = st;
  want.found = "The folder you chose before";
  for (const ReleaseCopy& c : releaseCopies()) {
    SCOPED_TRACE(c.name);
    removeAll(game);
    put(join({game, c.file}), c.content);
    want.copy = c.copy;
    launch(false, "installers/releases");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showsScreen(win, want, std::string("windows-copy-") + c.name));
    closeAndWait();
  }
}

// A CD-ROM drive of the Wine prefix (its type in HKLM\Software\Wine\Drives, its link in
// dosdevices) holding the game's files: the installer opens on the start screen and shows it
// found there, without a saved state. installers/disc names a proof file of its own, so that no
// other test running meanwhile takes this drive for its game.
TEST_F(RealExe, CdromDriveFoundAtStartUp) {
  if (!underWine()) GTEST_SKIP() << "the CD-ROM drive is made through Wine's mount manager; Windows has none";
  put(tmp / "Quillon disc/QDISC.BIN", "disc");
  WineDrive cd('o', DRIVE_CDROM, tmp / "Quillon disc");
  ASSERT_EQ(cd.error(), "");
  prepareFrom(want, fixturePath("installers/disc.json"));
  want.state.Root = join({home, "recomp"});
  want.state.Game = "O:\\";
  want.found = "Found on the disc in O:";
  launch(false, "installers/disc");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(showsScreen(win, want, "windows-cdrom-found"));
  closeAndWait();
}

// -build before the game is known: the search beside the window finds it on the CD-ROM drive and
// the build starts then, with the drive's root as the game folder; the state keeps it.
TEST_F(RealExe, CdromGameBuiltWithTheBuildFlag) {
  if (!underWine()) GTEST_SKIP() << "the CD-ROM drive is made through Wine's mount manager; Windows has none";
  put(tmp / "Quillon disc/QDISC.BIN", "disc");
  WineDrive cd('o', DRIVE_CDROM, tmp / "Quillon disc");
  ASSERT_EQ(cd.error(), "");
  std::string top = "quillon-recomp-" + std::string(commit) + "/";
  host.archive(gameRepo, commit,
               makeZip({zfile(top + "Setup.cmd", "@echo off\r\n"
                                                 "if not exist \"%~3\\QDISC.BIN\" exit /b 4\r\n"
                                                 "echo [1/1] Building\r\n"
                                                 "> \"Quillon (recomp).cmd\" echo @echo playing\r\n"
                                                 "exit /b 0\r\n")}));
  host.archive(toolRepo, "main", makeZip({zfile("tarnwick-main/tool.txt", "tarnwick\n")}));
  std::string root = join({home, "recomp"});
  prepareFrom(want, fixturePath("installers/disc.json"));
  want.state.Root = root;
  want.state.Game = "O:\\";
  want.state.Built = commit;
  want.found = "Found on the disc in O:";
  want.run.screen = Screen::done;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).cmd"})};
  launch(true, "installers/disc");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(showsScreen(win, want, "windows-cdrom-built", 60));
  closeAndWait();
  State saved;
  ASSERT_TRUE(parseState(slurp(statePath), saved));
  EXPECT_EQ(saved.Game, "O:\\");
  EXPECT_EQ(saved.Built, commit);
}

namespace {

// The fonts folder, as the installer finds it (its known path).
std::string fontsFolder() {
  PWSTR p = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &p) == S_OK && p) out = fromWide(p);
  if (p) CoTaskMemFree(p);
  return out;
}

// A file put into the fonts folder for one scope.
class FontInFolder {
 public:
  FontInFolder(const std::string& name, const std::string& data) : path_(join({fontsFolder(), name})) {
    put(path_, data);
  }
  ~FontInFolder() { removeAll(path_); }
  FontInFolder(const FontInFolder&) = delete;
  FontInFolder& operator=(const FontInFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace

// A build folder and a game folder named in Chinese and Japanese, as the start screen shows them.
// With a CJK collection in the fonts folder under a standard name (Debian's WenQuanYi Micro Hei
// standing in for Microsoft YaHei's msyh.ttc) the window draws them with it, exactly as the App of
// the test draws them (which is not the missing-glyph boxes). Without a standard CJK font, the
// same file under its own name in the fonts folder included, the boxes stay and nothing is read.
TEST_F(RealExe, CjkFoldersDrawnWithTheStandardFont) {
  std::string cjk = "Z:" + clean("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  if (!underWine()) GTEST_SKIP() << "Debian's CJK font is reached through Wine's Z: drive; Windows has its own fonts";
  ASSERT_TRUE(fileExists(cjk)) << cjk << " is missing: scripts/deps.sh installs fonts-wqy-microhei";
  ASSERT_FALSE(fontsFolder().empty());
  const std::string data = slurp(cjk);
  State st;
  st.Root = tmp / "田中/recomp";
  st.Game = tmp / "ゲーム/Quillon CD";
  put(join({st.Game, "FILE0001.EXE"}), "MZ");
  put(statePath, encodeState(st));
  prepareFrom(want, productManifest());
  want.state = st;
  want.found = "The folder you chose before";
  App boxes;
  prepareFrom(boxes, productManifest());
  boxes.paint.fallback = nullptr;
  boxes.state = st;
  boxes.found = want.found;

  {
    FontInFolder yahei("msyh.ttc", data);
    Canvas font, box;
    render(want, font);  // the first need: the search starts
    ASSERT_TRUE(want.paint.fallback->settle(30));
    render(want, font);
    render(boxes, box);
    ASSERT_GT(differ(font, box, 0, 150, 900, 310).count, 0) << "the expected picture shows no CJK glyphs";
    launch(false);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(showsScreen(win, want, "windows-cjk-standard-font"));
    closeAndWait();
    EXPECT_NE(programLog().find("\\msyh.ttc (0) for U+"), std::string::npos) << programLog();
  }
  {
    FontInFolder own("wqy-microhei.ttc", data);
    launch(false);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(showsScreen(win, boxes, "windows-cjk-boxes"));
    Sleep(2000);  // long enough for a search to end: still the boxes
    EXPECT_TRUE(showsScreen(win, boxes, "windows-cjk-boxes", 1));
    closeAndWait();
    EXPECT_EQ(programLog().find("wqy-microhei"), std::string::npos) << programLog();
  }
}

// Nine launchers on the done screen, as many as no window holds. The wheel scrolls the column a
// button a notch, and Tab walks the nine in order, each scrolled into view as it takes the focus;
// every frame is the App's of the test, which draws nothing over the hint line. A click on the
// ninth, once in view, plays it.
TEST_F(RealExe, NineLaunchersByWheelAndByTab) {
  std::string dir = join({root, "quillon-recomp"});
  std::string played = tmp / "played-9.txt";
  for (int i = 1; i <= 9; i++)
    put(join({dir, strf("Quillon %d.cmd", i)}), "@echo off\r\n> \"" + tmp / strf("played-%d.txt", i) + "\" echo played\r\n");
  State st;
  st.Root = root;
  put(statePath, encodeState(st));
  prepareFrom(want, productManifest());
  want.state = st;
  want.findLaunchers();
  ASSERT_EQ(want.launchers.size(), 9u);
  want.run.screen = Screen::done;
  App bare;
  prepareFrom(bare, productManifest());
  bare.state = st;
  bare.run.screen = Screen::done;
  Canvas empty;
  render(bare, empty);
  auto clearOfTheHint = [&](const std::string& when) {
    Canvas img;
    render(want, img);
    EXPECT_EQ(differ(img, empty, 0, 498, 470, 580).count, 0) << when << ": something over the hint line";
  };
  auto tick = [&](int x, int y, double wheel, std::vector<Key> keys = {}) {
    Canvas img;
    render(want, img);
    Input in;
    in.x = x;
    in.y = y;
    in.wheel = wheel;
    in.keys = std::move(keys);
    want.tick(in);
  };

  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(showsScreen(win, want, "windows-nine-top"));
  clearOfTheHint("at the top");
  for (int notch = 1; notch <= 5; notch++) {
    ASSERT_TRUE(wheelAt(win, 700, 450, -1));
    tick(0, 0, -1);
    ASSERT_TRUE(showsScreen(win, want, strf("windows-nine-wheel-%d", notch)));
    clearOfTheHint(strf("after %d notches", notch));
  }
  ASSERT_TRUE(wheelAt(win, 700, 450, 6));
  tick(0, 0, 6);
  ASSERT_TRUE(showsScreen(win, want, "windows-nine-wheel-back"));
  for (int i = 1; i <= 9; i++) {
    ASSERT_TRUE(pressKeys(win, {"Tab"}));
    tick(0, 0, 0, {Key::Tab});
    ASSERT_EQ(want.paint.focus, want.launchers[size_t(i - 1)]);
    ASSERT_TRUE(showsScreen(win, want, strf("windows-nine-tab-%d", i)));
    clearOfTheHint(strf("after %d Tabs", i));
  }
  // The ninth, in view at the bottom (196 + 8 × 72 − 336 = 436).
  ASSERT_TRUE(clickAt(win, 246, 465));
  EXPECT_TRUE(eventually([&] { return fileExists(played); }, 30)) << "the click did not play the ninth";
  closeAndWait();
}

// The window resized, smaller and larger, in every order and many times over (the system does so
// when the window moves to a monitor of another scale, and other programs may): the installer
// keeps running, and each size shows the frame clipped at the right and bottom, never scaled,
// with the background colour beyond it. A burst of resizes with no wait between them ends the
// same way.
TEST_F(RealExe, ResizedAnyWayShowsTheFrameClipped) {
  prepareBuild("@echo off\r\n");
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(showsScreen(win, want, "windows-resize-start"));
  // Every size keeps the window on the virtual screen (1280 × 1024). The smallest is above the
  // least that the system lets a window with a title bar have (Wine's: 106 × 2 inside).
  const std::vector<std::pair<int, int>> sizes = {{600, 400}, {1000, 700}, {890, 570}, {900, 580}, {320, 200},
                                                   {1060, 780}, {899, 579}, {901, 581}, {160, 60},  {900, 580}};
  // A crash ends in the fatal path, whose message box keeps the process (and its last picture)
  // alive: its line in the program log tells.
  resizeAnyWay(win, want, sizes, "windows-", [&] {
    if (programLog().find(" stopped: ") != std::string::npos) return "the installer crashed:\n" + programLog();
    if (prog->ended()) return "the installer ended: " + prog->wait(0).err;
    return std::string();
  });
  closeAndWait();
}

// A real Setup.cmd that reports with plain echo, as the product's does, run by the product's
// command (cmd /c Setup.cmd ...): its progress lines and its "Setup stopped:" line reach the build
// log, and the reason reaches the program log and the fail screen's record, not the exit code's
// fallback. Under Wine the lines get there only through the installer's own .exe as the
// console's go-between.
TEST_F(RealExe, PlainEchoOfTheSetupCmdArrives) {
  prepareBuild("@echo off\r\n"
               "echo [1/2] Fetching tools\r\n"
               "echo [2/2] Building tarnwick\r\n"
               "echo Setup stopped: the tools did not install\r\n"
               "exit /b 1\r\n");
  launch();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return programLog().find("setup exit ") != std::string::npos; }, 60)) << programLog();
  closeAndWait();
  std::string logPath = buildLog();
  std::string log = slurp(logPath);
  for (const char* l : {"[1/2] Fetching tools\n", "[2/2] Building tarnwick\n", "Setup stopped: the tools did not install\n"})
    EXPECT_NE(log.find(l), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code 1 after \\d+s\n$"))) << log;
  EXPECT_NE(programLog().find("setup exit 1: The tools did not install (its output: " + logPath + ")"), std::string::npos)
      << programLog();
}

// "Add shortcuts to the desktop" on the done screen: a shell link on the (prefix's) desktop and
// one in the Start menu's Quillon folder, both starting the launcher in its folder; the notice
// says where they are.
TEST_F(RealExe, ShortcutsOnTheDesktopAndInTheStartMenu) {
  auto known = [](REFKNOWNFOLDERID id) {
    PWSTR p = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p)) && p) out = fromWide(p);
    if (p) CoTaskMemFree(p);
    return out;
  };
  const std::string desktopLink = join({known(FOLDERID_Desktop), "Quillon (recomp).lnk"});
  const std::string menu = join({known(FOLDERID_Programs), "Quillon"});
  const std::string menuLink = join({menu, "Quillon (recomp).lnk"});
  removeAll(desktopLink);
  removeAll(menu);
  prepareBuild("@echo off\r\n"
               "echo [1/1] Building\r\n"
               "> \"Quillon (recomp).cmd\" echo @echo playing\r\n"
               "exit /b 0\r\n");
  launch();
  if (HasFatalFailure()) return;
  want.state.Built = commit;
  want.run.screen = Screen::done;
  want.launchers = {join({root, "quillon-recomp", "Quillon (recomp).cmd"})};
  ASSERT_TRUE(showsScreen(win, want, "windows-shortcuts-done", 60));

  // The middle of "Add shortcuts to the desktop" at (614, 196), 250 × 42.
  ASSERT_TRUE(clickAt(win, 739, 217));
  want.msg = "The shortcuts are on your desktop and in the Start menu.";
  want.paint.input.x = 739;
  want.paint.input.y = 217;
  EXPECT_TRUE(showsScreen(win, want, "windows-shortcuts-made"));
  closeAndWait();
  EXPECT_TRUE(fileExists(desktopLink)) << desktopLink;
  EXPECT_TRUE(fileExists(menuLink)) << menuLink;
  removeAll(desktopLink);
  removeAll(menu);
}

// "Choose folder…" opens the system's folder dialog owned by the installer's window; a folder
// typed into it and Return become the game, "Chosen by you", on the start screen.
TEST_F(RealExe, ChooseFolderOpensTheSystemDialog) {
  put(join({game, "FILE0001.EXE"}), "MZ");
  State st;
  st.Root = root;
  put(statePath, encodeState(st));
  prepareFrom(want, productManifest());
  want.state = st;
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(showsScreen(win, want, "windows-dialog-before"));

  // The middle of "Choose folder…" at (674, 162), 170 × 40.
  ASSERT_TRUE(clickAt(win, 759, 182));
  const std::string title = "The folder Quillon (CD) is installed in";
  WindowId open = 0;
  ASSERT_TRUE(eventually([&] { return (open = findWindow(title, prog->pid())) != 0; }, 30)) << "no folder dialog opened";
  Canvas seen;
  // The dialog as it showed, for a person to look at (BUILD_DIR/window-shots).
  if (eventually([&] { return capture(open, seen); }, 5)) keep("windows-dialog-open", seen);
  WindowId dlg = answerFolderDialog(title, game, prog->pid());
  ASSERT_NE(dlg, 0u) << "no folder dialog of the installer could be answered";
  EXPECT_EQ(ownerOf(dlg), win) << "the dialog is not owned by the installer's window";
  want.state.Game = game;
  want.found = "Chosen by you";
  want.paint.input.x = 759;
  want.paint.input.y = 182;
  EXPECT_TRUE(showsScreen(win, want, "windows-dialog-chosen"));
  closeAndWait();
}
