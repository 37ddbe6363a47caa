// The build driver as real builds: an App without a window, sources from the local code host,
// fakesetup as the setup command under a real pseudo console, the tick run by hand. Each test
// follows one road of the build to its screen, reason, state, build log and program-log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/buildlog.h"
#include "config.h"
#include "base/os.h"
#include "core/downloads.h"
#include "core/progress.h"
#include "base/path.h"
#include "gfx/font.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "support/codehost.h"
#include "support/fifo.h"
#include "support/later.h"
#include "support/link.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/readgate.h"
#include "support/screen.h"
#include "support/tmp.h"
#include "support/zipwrite.h"
#include "term/term.h"

using namespace std::chrono_literals;

namespace {

const std::string gameRepo = "brenvik/quillon-recomp";
const std::string toolRepo = "brenvik/tarnwick";
const std::string launcherExt = onWindows ? ".cmd" : ".sh";
constexpr const char* stoppedNotice = "Stopped. Build again to carry on: finished steps are kept.";

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

class Build : public testing::Test {
 protected:
  Build()
      : env_(host),
        config_(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", tmp / "config"),
        game(tmp / "Quillon CD"),
        root(tmp / "root") {}

  void SetUp() override {
    put(join({game, "FILE0001.EXE"}), "MZ");
    host.archive(gameRepo, commit, makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n")}));
    host.archive(toolRepo, "main", makeZip({zfile("tarnwick-main/tool.txt", "tarnwick\n")}));
    a.manifest.Title = "Quillon";
    a.manifest.Repo = gameRepo;
    a.manifest.Game.Name = "Quillon (CD)";
    a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
    a.manifest.Sources = {{toolRepo, "main", "tarnwick"}};
    a.manifest.Play = "Quillon*";
    a.state.Root = root;
    a.state.Game = game;
    a.stateFile = tmp / "config/vostrel/quillon-recomp.json";
    ASSERT_TRUE(settleGame(a));  // the start screen's check, which enables the build
  }

  // The setup command: fakesetup with these actions.
  void setup(std::vector<std::string> actions) {
    actions.insert(actions.begin(), toolPath("fakesetup"));
    a.manifest.Setup = {{osName, actions}};
  }

  std::string noteLog() {
    auto t = readFile(tmp / "config/vostrel/launcher.log");
    return t.ok() ? *t : "";
  }

  // Waits until n builds have written their line to the program log, so that their tasks are
  // done with the App, then runs one tick (the pending actions).
  void finished(int n = 1) {
    ASSERT_TRUE(eventually([&] { return count(noteLog(), "setup exit") >= n; }, 60)) << noteLog();
    { std::lock_guard<std::mutex> lock(a.run.mu); }  // finish has let go of the App
    a.tick(Input{});
  }

  Screen currentScreen() {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.screen;
  }
  std::string reason() {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.reason;
  }
  std::string allLines() {
    std::lock_guard<std::mutex> lock(a.run.mu);
    std::string s;
    for (const std::string& l : a.run.lines) s += l + "\n";
    return s;
  }
  int64_t pid() {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.pid;
  }
  std::string buildLog() { return slurp(a.run.logPath); }

  std::string stepText() {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.stepText;
  }

  TempDir tmp;
  CodeHost host;
  OwnTemp temp;  // the downloads' temporary archives

 private:
  HostEnv env_;
  ScopedEnv config_;

 protected:
  std::string game, root;
  App a;
};

}  // namespace

// The whole road to the done screen: sources unpacked, the setup run in the build folder with
// the game folder as one argument, progress taken from lines among escape sequences and
// redraws, the commit recorded and saved, the build log and the program log written.
TEST_F(Build, SuccessReachesTheDoneScreen) {
  // Wine's pseudo console passes a window title on without its closing BEL (so it would stay in
  // the text, as it must without a BEL); the title is left out there.
  setup({std::string(onWindows ? "say:" : "say:\\e]0;Quillon setup\\a") + "\\e[?25l[1/3] Fetching tools\\r\\n",
         "say:  50%\\r  75%\\r\\e[32m100%\\e[0m\\r\\n",
         "say:\\e[1m[2/3] Building tarnwick\\e[0m\\r\\n",
         "file:Quillon (recomp)" + launcherExt,
         "say:[3/3]\\tFinishing\\r\\n",
         "args", "-GameDir", "{game}"});
  a.build();
  EXPECT_EQ(currentScreen(), Screen::work);
  finished();

  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_EQ(a.state.Built, commit);
  EXPECT_NE(slurp(a.stateFile).find(commit), std::string::npos);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(pid(), 0);
  ASSERT_EQ(a.launchers.size(), 1u);
  EXPECT_TRUE(fileExists(join({root, "quillon-recomp", "README.md"})));
  EXPECT_TRUE(fileExists(join({root, "tarnwick", "tool.txt"})));

  std::string lines = allLines();
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    EXPECT_EQ(a.run.step, 3);
    EXPECT_EQ(a.run.steps, 3);
    EXPECT_EQ(a.run.stepText, "Finishing");
  }
  EXPECT_NE(lines.find("Downloading " + gameRepo + " (" + std::string(commit) + ")\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Downloading " + toolRepo + " (main)\n"), std::string::npos) << lines;
  // Echoed as given, nothing quoted, while the program got the folder as one argument.
  std::string echo = "> " + toolPath("fakesetup") + " ";
  EXPECT_NE(lines.find(echo), std::string::npos) << lines;
  EXPECT_NE(lines.find(" args -GameDir " + game + "\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[" + game + "]\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[1/3] Fetching tools\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("100%\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("\n  50%"), std::string::npos) << lines;  // redrawn over
  EXPECT_EQ(lines.find("\x1b"), std::string::npos) << lines;

  // The build log: its name, header, body and footer.
  EXPECT_EQ(dir(a.run.logPath), join({root, "logs"}));
  std::string name = base(a.run.logPath);
  ASSERT_EQ(name.size(), std::string("quillon-recomp-YYYYMMDD-hhmmss.log").size()) << name;
  EXPECT_EQ(name.substr(0, 15), "quillon-recomp-");
  std::string log = buildLog();
  std::string header = strf("recomp installer: %s at %s, %s/%s\ngame: %s\nbuilding in: %s\n", gameRepo.c_str(),
                            commit, osName, archName, game.c_str(), join({root, "quillon-recomp"}).c_str());
  EXPECT_EQ(log.substr(0, header.size()), header);
  EXPECT_NE(log.find("Downloading " + toolRepo + " (main)\n"), std::string::npos);
  // Every redraw is a line in the log. (A Windows console renders only the line's last state.)
  if (!onWindows) {
    EXPECT_NE(log.find("  50%\n  75%\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("100%\n"), std::string::npos) << log;
  size_t foot = log.rfind("\n== exit code 0 after ");
  ASSERT_NE(foot, std::string::npos) << log;
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(log.substr(log.size() - 2), "s\n");
  EXPECT_NE(noteLog().find("setup exit 0:  (its output: " + a.run.logPath + ")"), std::string::npos) << noteLog();
}

// Three builds in a row: the first's download of the game's archive is cut at half, the second
// resumes it, the third reuses the archive kept from the second with no request for it (the
// branch of the extra source is downloaded every time). Each build log's header says where the
// build ran and what the downloads folder held for each source, and each source's line says how
// its archive was got.
TEST_F(Build, DownloadsSurviveFromOneBuildToTheNext) {
  const std::string first = CodeHost::archivePath(gameRepo, commit), tool = CodeHost::archivePath(toolRepo, "main");
  std::string noise;
  for (uint32_t x = 7; noise.size() < 2400000; x = x * 1103515245u + 12345u) noise += char(x >> 24);
  const std::string zip = makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n"),
                                   zfile("quillon-recomp-x/data.bin", noise, 0644, false)});
  host.archive(gameRepo, commit, zip);
  Fault cut = Fault::cut(int64_t(zip.size() / 2));
  cut.times = 1;
  host.fault(first, cut);
  a.found = "The folder you chose before";
  setup({"file:Quillon" + launcherExt});
  const std::string mb = megabytes(int64_t(zip.size() / 2), true) + " MB";
  const struct {
    Screen screen;
    std::string plan, got;  // the header's source line after "at <commit>: ", the line after "Downloading"
    int hits;               // requests for the game's archive so far
  } builds[] = {
      {Screen::fail, "to download", "", 1},
      {Screen::done, mb + " of " + megabytes(int64_t(zip.size()), true) + " MB of a cut download, to resume",
       "  resumed at " + mb + ": ", 2},
      {Screen::done, "the archive kept in downloads (" + megabytes(int64_t(zip.size()), true) + " MB), to reuse",
       "  reused the archive kept in downloads (", 2},
  };
  int n = 0;
  for (const auto& b : builds) {
    SCOPED_TRACE(n + 1);
    a.build();
    finished(++n);
    EXPECT_EQ(currentScreen(), b.screen) << reason();
    EXPECT_EQ(host.hits(first), b.hits);
    EXPECT_EQ(host.hits(tool), b.screen == Screen::done ? n - 1 : 0);
    std::string log = buildLog();
    std::string head = strf("recomp installer: %s at %s, %s/%s\ngame: %s\nbuilding in: %s\ninstaller: %s\nsystem: ",
                            gameRepo.c_str(), commit, osName, archName, game.c_str(), join({root, "quillon-recomp"}).c_str(),
                            version);
    EXPECT_EQ(log.substr(0, head.size()), head) << log;
    EXPECT_NE(log.find("\nbuild root: " + root + " ("), std::string::npos) << log;
    EXPECT_NE(log.find("\ngame folder: " + game + " (The folder you chose before)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nsource: " + gameRepo + " at " + commit + ": " + b.plan + "\nsource: " + toolRepo +
                       " at main: to download\nDownloading "),
              std::string::npos)
        << log;
    if (b.got.empty()) {
      // The cut download: its error, then what stays for the next build.
      EXPECT_NE(log.find("the connection closed after " + std::to_string(zip.size() / 2) + " of " +
                         std::to_string(zip.size()) + " bytes\n  left in downloads: " + mb + " of "),
                std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find("Downloading " + gameRepo + " (" + commit + ")\n" + b.got), std::string::npos) << log;
      EXPECT_NE(log.find("Downloading " + toolRepo + " (main)\n  downloaded "), std::string::npos) << log;
    }
    EXPECT_EQ(allLines().find("resumed"), std::string::npos) << "the screen's lines are the build's own";
  }
  EXPECT_EQ(host.sent(first), zip.size()) << "the archive was served more than once in all";
  EXPECT_TRUE(temp.leftovers().empty());
}

// The failure rows: the reason that each gives, and the fail screen.
TEST_F(Build, SetupOutcomes) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    int64_t code;
    std::string reason;
    Screen screen;
  };
  const std::string launcher = "file:Quillon" + launcherExt;
  const Case cases[] = {
      {"marker line, code 0, no launcher",
       {"say:Setup stopped: the tools did not install  \\r\\n", "exit:0"}, 0, "The tools did not install", Screen::fail},
      {"the later of two marker lines",
       {"say:Setup stopped: first\\r\\n", "say:Setup stopped: second reason\\r\\n", "exit:5"}, 5, "Second reason",
       Screen::fail},
      {"marker in the middle of a line, Unicode first letter",
       {"say:\\e[31mERROR\\e[0m Setup stopped: \\xc3\\xa9tape manquante\\n", "exit:1"}, 1, "\xc3\x89tape manquante",
       Screen::fail},
      {"exit code 3 without a marker", {"say:working\\n", "exit:3"}, 3, "The setup ended with exit code 3.", Screen::fail},
      {"code 0, no launcher, no marker", {"say:done\\n"}, 0, "", Screen::fail},
      {"marker, code 0 and a launcher", {launcher, "say:Setup stopped: but it built\\n"}, 0, "But it built", Screen::done},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeAll(join({root, "quillon-recomp"}));
    setup(c.actions);
    a.build();
    finished(++n);
    EXPECT_EQ(currentScreen(), c.screen);
    EXPECT_EQ(reason(), c.reason);
    std::string log = buildLog();
    EXPECT_NE(log.find(strf("\n== exit code %lld after ", static_cast<long long>(c.code))), std::string::npos) << log;
    EXPECT_NE(noteLog().find(strf("setup exit %lld: %s (its output: ", static_cast<long long>(c.code), c.reason.c_str())),
              std::string::npos)
        << noteLog();
  }
}

// A line far longer than a kept line (whose middle is cut out) with the marker in its middle: the
// reason is still found, and keeps the first 2 KiB after the marker.
TEST_F(Build, MarkerInTheMiddleOfAVeryLongLine) {
  if (underWine())
    GTEST_SKIP() << "Wine's pseudo console breaks a line at its 250 columns: no line this long reaches the "
                    "installer under Wine";
  const std::string filler(4000, 'x'), rest(3000, 'y');
  setup({"say:" + filler + "Setup stopped: the disk is full " + rest + "\\n", "exit:2"});
  a.build();
  finished(1);
  EXPECT_EQ(currentScreen(), Screen::fail);
  const std::string want = "The disk is full " + rest.substr(0, 2048 - std::string(" the disk is full ").size());
  EXPECT_EQ(reason(), want);
  EXPECT_NE(noteLog().find("setup exit 2: " + want + " (its output: "), std::string::npos) << noteLog();
}

// A setup that is missing, or that cannot start, fails with the installer's own reason. A missing
// one is known from the manifest: the build ends at once, before any request is made.
TEST_F(Build, NoSetupCommandOrNoStart) {
  std::string none = std::string("This installer has no setup command for ") + (onWindows ? "Windows" : "Linux") + ".";
  // This system's key wins even when its list is empty.
  a.manifest.Setup = {{osName, {}}, {"default", {toolPath("fakesetup")}}};
  a.build();
  finished(1);
  EXPECT_EQ(currentScreen(), Screen::fail);
  EXPECT_EQ(reason(), none);
  EXPECT_EQ(host.hits(), 0) << "downloaded for a build that can never run";
  EXPECT_EQ(allLines().find("Downloading"), std::string::npos) << allLines();
  EXPECT_NE(buildLog().find("\n== exit code -1 after "), std::string::npos);
  EXPECT_NE(noteLog().find("setup exit -1: " + none), std::string::npos) << noteLog();

  a.manifest.Setup = {{"other", {toolPath("fakesetup")}}};
  a.build();
  finished(2);
  EXPECT_EQ(reason(), none);
  EXPECT_EQ(host.hits(), 0);

  a.manifest.Setup = {{"default", {"no-such-setup-program", "{game}"}}};
  a.build();
  finished(3);
  EXPECT_EQ(currentScreen(), Screen::fail);
  EXPECT_EQ(reason().rfind("Could not start the setup: no-such-setup-program", 0), 0u) << reason();
  EXPECT_NE(allLines().find("no-such-setup-program: not found in the search path\n"), std::string::npos) << allLines();
  EXPECT_NE(noteLog().find("setup exit -1: Could not start the setup: "), std::string::npos);
}

// cmd expands %NAME% in a game folder put on its command line, quoted or not: with cmd or a
// command script as the setup program, such a folder is refused before anything is downloaded,
// whether the % is in the game folder's own name or in a folder above it. Other programs get it
// as it is.
TEST_F(Build, PercentInTheGameFolderOnlyForCmd) {
  const std::string reasonText =
      "The game folder's path holds %, which cmd would change. Rename the folder or copy the game to another one.";
  struct Case {
    std::string game;
    std::vector<std::string> cmd;
    bool refused;
  } cases[] = {
      {"100% Quillon", {"cmd", "/c", "Setup.cmd", "-Yes", "-GameDir", "{game}"}, true},
      {"100% Quillon", {"C:\\Tools\\SETUP.BAT", "--game={game}"}, true},
      {"Games 100%/Quillon", {"cmd", "/c", "Setup.cmd", "-Yes", "-GameDir", "{game}"}, true},
      {"100% Quillon", {toolPath("fakesetup"), "file:Quillon" + launcherExt, "args", "{game}"}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game + ": " + c.cmd[0]);
    game = tmp / c.game;
    put(join({game, "FILE0001.EXE"}), "MZ");
    a.state.Game = game;
    ASSERT_TRUE(settleGame(a));
    a.manifest.Setup = {{osName, c.cmd}};
    int before = host.hits();
    a.build();
    finished(++n);
    if (c.refused) {
      EXPECT_EQ(currentScreen(), Screen::fail);
      EXPECT_EQ(reason(), reasonText);
      EXPECT_EQ(host.hits(), before) << "a refused build downloaded";
      EXPECT_EQ(allLines().find("> "), std::string::npos) << allLines();
    } else {
      EXPECT_EQ(currentScreen(), Screen::done) << allLines();
      EXPECT_NE(allLines().find("[" + game + "]\n"), std::string::npos) << allLines();
    }
  }
}

// A failing second source: the first stays unpacked, the reason names the second, no setup runs.
TEST_F(Build, FailingSecondSource) {
  host.fault(CodeHost::archivePath(toolRepo, "main"), Fault::status(404));
  setup({"file:Quillon" + launcherExt});
  a.build();
  finished();
  EXPECT_EQ(currentScreen(), Screen::fail);
  EXPECT_EQ(reason(), "The code host has no brenvik/tarnwick at main (HTTP 404).");
  EXPECT_TRUE(fileExists(join({root, "quillon-recomp", "README.md"})));
  EXPECT_FALSE(fileExists(join({root, "quillon-recomp", "Quillon" + launcherExt})));
  std::string lines = allLines();
  EXPECT_NE(lines.find("Downloading " + toolRepo + " (main)\n"), std::string::npos);
  EXPECT_NE(lines.find("404"), std::string::npos) << lines;  // the fetch error's text
  EXPECT_EQ(lines.find("> "), std::string::npos) << lines;
  EXPECT_NE(buildLog().find("\n== exit code -1 after "), std::string::npos);
}

// A download that fails is named by what the code host answered, with what to do: a source it
// does not have; a refusal for now with the time it gave - Retry-After in seconds or as a date, or
// its rate limit's reset, the dates read against the answer's own Date - or without one; any other
// status. A transfer cut short keeps the advice to check the connection. No setup runs.
TEST_F(Build, DownloadFailuresSayWhatTheCodeHostAnswered) {
  setup({"file:Quillon" + launcherExt});
  const std::string tool = CodeHost::archivePath(toolRepo, "main");
  const std::string date = "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n";  // 784111777
  const std::string refusing = "The code host is refusing downloads from this address for now (HTTP ";
  const struct {
    const char* name;
    Fault fault;
    std::string want;
  } cases[] = {
      {"not there", Fault::status(404), "The code host has no brenvik/tarnwick at main (HTTP 404)."},
      {"too many requests, in seconds", Fault::status(429, "Retry-After: 700\r\n"),
       refusing + "429). Try again in 12 minutes."},
      {"forbidden, until a date", Fault::status(403, date + "Retry-After: Sun, 06 Nov 1994 08:50:38 GMT\r\n"),
       refusing + "403). Try again in 2 minutes."},
      {"the rate limit's reset", Fault::status(403, date + "X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: 784115377\r\n"),
       refusing + "403). Try again in 60 minutes."},
      {"no time given", Fault::status(429), refusing + "429). Try again later."},
      {"another status", Fault::status(503), "The code host answered HTTP 503 for brenvik/tarnwick. Try again later."},
      {"cut short", Fault::dropMid(), "Could not download brenvik/tarnwick. Check the internet connection and try again."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.fault(tool, c.fault);
    a.build();
    finished(++n);
    EXPECT_EQ(currentScreen(), Screen::fail);
    EXPECT_EQ(reason(), c.want);
    EXPECT_EQ(allLines().find("> "), std::string::npos) << allLines();
    EXPECT_NE(noteLog().find("setup exit -1: " + c.want), std::string::npos) << noteLog();
  }
}

// Without a logs folder the build goes on without a log: the screen gets everything, the path
// stays in logPath and the program log's line names no output file.
TEST_F(Build, NoLogFile) {
  put(join({root, "logs"}), "a file where the logs folder should be");
  setup({"say:[1/1] Only\\n", "file:Quillon" + launcherExt});
  a.build();
  finished();
  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_EQ(dir(a.run.logPath), join({root, "logs"}));
  EXPECT_FALSE(fileExists(a.run.logPath));
  EXPECT_NE(allLines().find("[1/1] Only\n"), std::string::npos) << allLines();
  std::string notes = noteLog();
  EXPECT_NE(notes.find("setup exit 0: \n"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("its output"), std::string::npos) << notes;
}

// The build log's header names the release the game folder holds, on the line after the game
// folder's (the log's first three lines stay as they were): the known release, "unknown" with the
// file that differs, or "unknown" for a check that had not answered when the build started (its
// reads held up, as on a slow disc).
TEST_F(Build, LogHeaderNamesTheRelease) {
  setup({"file:Quillon" + launcherExt});
  auto mz = sha256Of("MZ");
  ASSERT_TRUE(mz.ok());
  ReadGate gate(game);
  const struct {
    const char* name;
    std::string digest;
    bool held;
    std::string line;
  } cases[] = {
      {"known", hexDigest(*mz), false, "release: English 1.1\n"},
      {"unknown", std::string(64, '0'), false, "release: unknown (FILE0001.EXE differs from every known release)\n"},
      {"still checking", hexDigest(*mz), true, "release: unknown (its files were still being checked)\n"},
      {"no release known", "", false, ""},
  };
  int builds = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a.manifest.Game.Variants.clear();
    if (!c.digest.empty()) a.manifest.Game.Variants = {{"English 1.1", {{"FILE0001.EXE", c.digest}}}};
    if (c.held) gate.hold();
    a.checkCopy();
    if (!c.held) {
      ASSERT_TRUE(eventually([&] {
        runLater(a);
        return a.copy.is != CopyCheck::Is::checking;
      }));
    }
    a.build();
    finished(++builds);
    std::string header = strf("recomp installer: %s at %s, %s/%s\ngame: %s\nbuilding in: %s\n", gameRepo.c_str(), commit,
                              osName, archName, game.c_str(), join({root, "quillon-recomp"}).c_str());
    std::string log = buildLog();
    EXPECT_EQ(log.substr(0, header.size()), header);
    size_t folderLine = log.find("\ngame folder: ");
    ASSERT_NE(folderLine, std::string::npos) << log;
    size_t next = log.find('\n', folderLine + 1) + 1;
    if (c.line.empty()) EXPECT_EQ(log.find("\nrelease: "), std::string::npos) << log;
    else EXPECT_EQ(log.substr(next, c.line.size()), c.line) << log;
    gate.release();
  }
}

// A folder that is not the game: nothing changes, nothing starts.
TEST_F(Build, RefusedGameFolderChangesNothing) {
  a.state.Game = tmp / "empty";
  put(tmp / "empty/other.txt");
  ASSERT_TRUE(settleGame(a));
  a.msg = "kept";
  a.build();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(currentScreen(), Screen::start);
  EXPECT_EQ(a.msg, "kept");
  EXPECT_EQ(a.run.logPath, "");
  EXPECT_FALSE(isDir(join({root, "logs"})));
  EXPECT_FALSE(fileExists(a.stateFile));
  EXPECT_EQ(host.hits(), 0);
}

// A folder dialog opened before "Build my recomp" can answer while the build runs: its choice is
// for the next build. The running one keeps the build root and game folder it started with for
// every source, the setup and its result; the start screen shows the new choice afterwards.
TEST_F(Build, FolderChosenDuringABuildIsForTheNextOne) {
  std::string first = CodeHost::archivePath(gameRepo, commit);
  Fault slow = Fault::stallMid(800ms);
  slow.times = 1;
  host.fault(first, slow);
  setup({"file:Quillon" + launcherExt, "args", "{game}"});
  a.build();
  ASSERT_TRUE(eventually([&] { return host.hits(first) >= 1; }));
  // The dialogs' answers, as their pending actions apply them on the UI thread.
  std::string otherRoot = tmp / "other root", otherGame = tmp / "Other CD";
  put(join({otherGame, "FILE0001.EXE"}), "MZ");
  a.queue([&] {
    a.state.Root = otherRoot;
    a.state.Game = otherGame;
  });
  a.tick(Input{});
  finished();

  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_TRUE(fileExists(join({root, "quillon-recomp", "README.md"})));
  EXPECT_TRUE(fileExists(join({root, "tarnwick", "tool.txt"}))) << "the build split between two roots";
  EXPECT_TRUE(fileExists(join({root, "quillon-recomp", "Quillon" + launcherExt})));
  EXPECT_FALSE(isDir(otherRoot));
  EXPECT_NE(allLines().find("[" + game + "]\n"), std::string::npos) << allLines();
  ASSERT_EQ(a.launchers.size(), 1u);
  EXPECT_EQ(a.launchers[0], join({root, "quillon-recomp", "Quillon" + launcherExt}));
  EXPECT_EQ(a.state.Root, otherRoot);
  EXPECT_EQ(a.state.Game, otherGame);

  // The done screen is the build's that ran: where it was built, and the folder its button opens.
  EXPECT_EQ(a.doneDir, join({root, "quillon-recomp"}));
  for (int i = 0; i < 3; i++) a.paint.fontSources[size_t(i)] = builtinFont(i).value();
  Frame f(900, 580);
  a.draw(f);
  const std::string shown = a.paint.fit("Built in " + a.doneDir, 14, FontKind::regular, 828);
  bool builtIn = false;
  for (const Op& o : f.ops) builtIn = builtIn || (o.kind == Op::Text && o.s == shown);
  EXPECT_TRUE(builtIn) << "the done screen does not show the folder of the build that ran";
  // The saved Built belongs to the folders it was built for; the new ones wait for the next build.
  State saved;
  ASSERT_TRUE(parseState(slurp(a.stateFile), saved)) << slurp(a.stateFile);
  EXPECT_EQ(saved.Root, root);
  EXPECT_EQ(saved.Game, game);
  EXPECT_EQ(saved.Built, commit);
}

// Cancel while the setup runs: the tree is ended (a grandchild whose parent has already ended
// included), the start screen shows the notice and stays, the log and the program log record -2.
TEST_F(Build, CancelDuringTheSetup) {
  std::string child = tmp / "child.pid", mid = tmp / "mid.pid", grand = tmp / "grand.pid";
  setup({"file:Quillon" + launcherExt, "say:[1/2] Working\\n", "spawn:" + child + ",@" + mid + "," + grand,
         "sleep:600000"});
  a.build();
  ASSERT_TRUE(eventually([&] { return pid() != 0 && pidFromFile(child) && pidFromFile(grand); }, 60)) << allLines();
  int64_t setupPid = pid(), c = pidFromFile(child), g = pidFromFile(grand);
  ASSERT_TRUE(eventually([&] { return !processAlive(pidFromFile(mid)); }, 20)) << "the middle process did not end";
  a.cancel();
  EXPECT_EQ(currentScreen(), Screen::start);
  EXPECT_EQ(a.msg, stoppedNotice);
  EXPECT_FALSE(processAlive(setupPid));
  EXPECT_FALSE(processAlive(c));
  EXPECT_FALSE(processAlive(g)) << "the orphaned grandchild outlived the stop";
  finished();
  for (int i = 0; i < 3; i++) a.tick(Input{});
  EXPECT_EQ(currentScreen(), Screen::start);  // neither done (a launcher exists) nor fail
  EXPECT_EQ(a.state.Built, "");
  EXPECT_EQ(pid(), 0);
  // The reason is the step the setup was in, never an exit code it did not give.
  EXPECT_NE(buildLog().find("\nStopped during \"Working\".\n\n== exit code -2 after "), std::string::npos) << buildLog();
  EXPECT_NE(noteLog().find("setup exit -2: Stopped during \"Working\". (its output: "), std::string::npos) << noteLog();
}

// A real setup script of this system that reports with plain echo (nothing written to the
// console directly): its progress lines reach the step line and the lines, its "Setup stopped:"
// line the reason, and all of them the build log. Under Wine a command script's own output
// reaches the pseudo console only through the runner's go-between.
TEST_F(Build, PlainEchoOfARealScript) {
  const std::string body[] = {"[1/2] Fetching tools", "[2/2] Building tarnwick", "Setup stopped: the tools did not install"};
  std::string script = onWindows ? "@echo off\r\n" : "";
  for (const std::string& l : body) script += "echo " + l + (onWindows ? "\r\n" : "\n");
  script += onWindows ? "exit /b 1\r\n" : "exit 1\n";
  std::string name = onWindows ? "Setup.cmd" : "Setup.sh";
  host.archive(gameRepo, commit, makeZip({zfile("quillon-recomp-x/" + name, script)}));
  a.manifest.Setup = {{osName, onWindows ? std::vector<std::string>{"cmd", "/c", name} : std::vector<std::string>{"/bin/sh", name}}};
  a.build();
  finished();

  EXPECT_EQ(currentScreen(), Screen::fail) << allLines();
  EXPECT_EQ(reason(), "The tools did not install") << allLines();
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    EXPECT_EQ(a.run.step, 2);
    EXPECT_EQ(a.run.steps, 2);
    EXPECT_EQ(a.run.stepText, "Building tarnwick");
  }
  std::string lines = allLines(), log = buildLog();
  for (const std::string& l : body) {
    EXPECT_NE(lines.find(l + "\n"), std::string::npos) << lines;
    EXPECT_NE(log.find(l + "\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("\n== exit code 1 after "), std::string::npos) << log;
}

namespace {

// A setup script of this system that starts a long-lived program the way such scripts do
// (Windows: start "" ..., which gives it a console of its own; elsewhere: nohup ... &), waits
// until it runs, and then goes on with rest (lines of the script).
std::string startsAndGoesOn(const std::string& pidFile, const std::string& rest) {
  std::string fake = "\"" + toolPath("fakesetup") + "\"";
  if (onWindows)
    return "@echo off\r\nstart \"\" " + fake + " \"pid:" + pidFile + "\" sleep:600000\r\n" + fake + " \"await:" +
           pidFile + "\"\r\n" + rest;
  return "nohup " + fake + " 'pid:" + pidFile + "' sleep:600000 </dev/null >/dev/null 2>&1 &\n" + fake + " 'await:" +
         pidFile + "'\n" + rest;
}

}  // namespace

// What a setup that ends by itself leaves running (the game it started, a browser) is let go, as
// a closed console or terminal would leave it: it still runs after the done screen. The same
// setup stopped half-way leaves nothing: Stop ends the whole tree.
TEST_F(Build, WhatAFinishedSetupLeftRunningIsLetGo) {
  std::string name = onWindows ? "Setup.cmd" : "Setup.sh";
  a.manifest.Setup = {{osName, onWindows ? std::vector<std::string>{"cmd", "/c", name} : std::vector<std::string>{"/bin/sh", name}}};
  std::string fake = "\"" + toolPath("fakesetup") + "\"";

  std::string kept = tmp / "kept.pid";
  host.archive(gameRepo, commit,
               makeZip({zfile("quillon-recomp-x/" + name,
                              startsAndGoesOn(kept, fake + " \"file:Quillon" + launcherExt + "\"" + (onWindows ? "\r\n" : "\n")))}));
  a.build();
  finished();
  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  int64_t k = pidFromFile(kept);
  ASSERT_NE(k, 0) << "the long-lived program did not start";
  EXPECT_TRUE(processAlive(k)) << "what the setup left running was ended with it";
  // Nothing ends it a moment later either (a grace before a kill, a job closing).
  std::this_thread::sleep_for(1500ms);
  for (int i = 0; i < 3; i++) a.tick(Input{});
  EXPECT_TRUE(processAlive(k)) << "what the setup left running was ended after it";
  terminate(k);

  std::string stopped = tmp / "stopped.pid";
  // A commit's archive never changes, so the first build's is kept; this test serves another
  // one at the same commit, and removes the kept one for it to be fetched.
  removeAll(join({root, "downloads"}));
  host.archive(gameRepo, commit,
               makeZip({zfile("quillon-recomp-x/" + name,
                              startsAndGoesOn(stopped, fake + " sleep:600000 args \"" + stopped + "\"" + (onWindows ? "\r\n" : "\n")))}));
  a.build();
  int64_t s = 0;
  ASSERT_TRUE(eventually([&] { return pid() != 0 && (s = pidFromFile(stopped)) != 0; }, 60)) << allLines();
  ASSERT_FALSE(hostProcessesWith(stopped).empty()) << "the host's table shows none of this build's programs";
  a.cancel();
  EXPECT_TRUE(eventually([&] { return !processAlive(s); }, 10)) << "the stop left what the setup started running";
  finished(2);
  EXPECT_EQ(currentScreen(), Screen::start);
  // The script's next program may have been starting as the stop came: it too has ended. Each
  // program of this build names the pid file in its command line; the host's table shows them
  // all, also one that Wine lost track of (which would otherwise hold this run's output open).
  std::vector<HostProcess> left;
  EXPECT_TRUE(eventually([&] { return (left = hostProcessesWith(stopped)).empty(); }, 10))
      << "still running after the stop:\n" << describe(left);
  for (const HostProcess& h : left) endHostProcess(h.pid);
  if (processAlive(s)) terminate(s);
}

// Cancel during a download: that download ends at once and nothing of it is unpacked, nothing
// more is fetched, no setup starts, the temporary archive is gone.
TEST_F(Build, CancelDuringADownload) {
  std::string first = CodeHost::archivePath(gameRepo, commit);
  host.fault(first, Fault::stallMid(1500ms));
  setup({"file:Quillon" + launcherExt});
  a.build();
  ASSERT_TRUE(eventually([&] { return host.hits(first) >= 1; }));
  a.cancel();
  EXPECT_EQ(currentScreen(), Screen::start);
  finished();
  EXPECT_EQ(currentScreen(), Screen::start);
  EXPECT_FALSE(fileExists(join({root, "quillon-recomp", "README.md"})));
  EXPECT_EQ(host.hits(CodeHost::archivePath(toolRepo, "main")), 0);
  EXPECT_FALSE(fileExists(join({root, "quillon-recomp", "Quillon" + launcherExt})));
  EXPECT_TRUE(temp.leftovers().empty());
  std::string log = buildLog();
  EXPECT_EQ(log.find("\n> "), std::string::npos) << log;
  // Both logs name the step the build was in.
  const std::string stop = "Stopped during \"Getting the recomp's source: " + gameRepo + "\".";
  EXPECT_NE(log.find("\n" + stop + "\n\n== exit code -2 after "), std::string::npos) << log;
  EXPECT_NE(noteLog().find("setup exit -2: " + stop + " (its output: "), std::string::npos) << noteLog();
}

// A download that trickles in a byte at a time (each byte would keep a stall guard quiet) ends
// within a second of the stop; what arrived stays in the downloads folder with its validator, for
// the next build, and nothing is in the system's temporary folder.
TEST_F(Build, CancelEndsATrickledDownloadAtOnce) {
  std::string first = CodeHost::archivePath(gameRepo, commit);
  std::string noise;
  for (uint32_t x = 1; noise.size() < 20000; x = x * 1103515245u + 12345u) noise += char(x >> 24);
  host.archive(gameRepo, commit,
               makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n"), zfile("quillon-recomp-x/data.bin", noise)}));
  host.fault(first, Fault::slow(20));  // hours for the whole archive
  setup({"file:Quillon" + launcherExt});
  a.build();
  const std::string part = join({root, "downloads", downloadStem(gameRepo, commit) + ".part"});
  ASSERT_TRUE(eventually([&] { return host.hits(first) >= 1 && fileExists(part); }));
  std::this_thread::sleep_for(300ms);
  auto t0 = std::chrono::steady_clock::now();
  a.cancel();
  ASSERT_TRUE(eventually([&] { return count(noteLog(), "setup exit") >= 1; }, 10)) << "the download runs on";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_TRUE(temp.leftovers().empty());
  EXPECT_GT(slurp(part).size(), 0u);
  EXPECT_NE(buildLog().find("\n  left in downloads: "), std::string::npos) << buildLog();
  EXPECT_EQ(slurp(part + ".validator").rfind("ETag: \"", 0), 0u) << slurp(part + ".validator");
  finished();
  EXPECT_EQ(currentScreen(), Screen::start);
  EXPECT_FALSE(isDir(join({root, "quillon-recomp"})));
  EXPECT_EQ(host.hits(CodeHost::archivePath(toolRepo, "main")), 0);
  EXPECT_NE(buildLog().find("\n== exit code -2 after "), std::string::npos) << buildLog();
}

// Stop, then build again at once: the stopped task never unpacks over the folders afterwards, so
// a file that the new build's setup wrote keeps what the setup wrote.
TEST_F(Build, StoppedDownloadNeverUnpacksOverTheNextBuild) {
  std::string first = CodeHost::archivePath(gameRepo, commit);
  Fault slow = Fault::stallMid(1500ms);
  slow.times = 1;  // only the old build's download stalls
  host.fault(first, slow);
  setup({"file:README.md", "file:Quillon" + launcherExt});
  a.build();
  ASSERT_TRUE(eventually([&] { return host.hits(first) >= 1; }));
  a.cancel();
  a.build();
  finished(2);
  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  // Past the moment the old download would have ended.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(slurp(join({root, "quillon-recomp", "README.md"})), "launcher\n")
      << "the stopped build unpacked over the new build's files";
  EXPECT_TRUE(temp.leftovers().empty());
}

// A stopped build whose task is held up in the middle of unpacking (a slow disk, a file another
// program holds): the new build waits for it, saying so, before it touches the folders; then it
// runs as usual.
TEST_F(Build, NewBuildWaitsForTheStoppedOneToWindDown) {
  std::string dest = join({root, "quillon-recomp"});
  ASSERT_FALSE(makeDirs(dest, 0755));
  Fifo pipe(join({dest, "big.bin"}));
  if (!pipe.valid()) GTEST_SKIP() << "needs a named pipe in a folder to hold the unpacking up (POSIX only)";
  std::string first = CodeHost::archivePath(gameRepo, commit);
  std::string top = "quillon-recomp-x/";
  host.archive(gameRepo, commit,
               makeZip({zfile(top + "big.bin", std::string(4 << 20, 'b')), zfile(top + "README.md", "# old\n")}));
  setup({"say:[1/1] New build\n", "file:Quillon" + launcherExt});
  a.build();
  // The old task writes big.bin into the pipe until it is full, and waits there.
  ASSERT_TRUE(eventually([&] { return pipe.queued() >= 65536; })) << pipe.queued();
  host.archive(gameRepo, commit, makeZip({zfile(top + "README.md", "# new\n")}));
  a.cancel();
  a.build();
  ASSERT_TRUE(eventually([&] { return stepText() == "Waiting for the stopped build to wind down"; }, 5))
      << stepText();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(host.hits(first), 1) << "the new build downloaded while the old one still unpacked";
  EXPECT_EQ(currentScreen(), Screen::work);

  // The writer goes on; it stops at its next block and its task ends.
  EXPECT_LT(pipe.drain(10), uint64_t(4) << 20) << "the stopped task unpacked the whole entry";
  finished(2);
  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_EQ(host.hits(first), 2);
  EXPECT_EQ(slurp(join({dest, "README.md"})), "# new\n");
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    EXPECT_EQ(a.run.stepText, "New build");
  }
  EXPECT_EQ(count(noteLog(), "setup exit -2: "), 1) << noteLog();
  EXPECT_EQ(count(noteLog(), "setup exit 0: "), 1) << noteLog();
}

// A build started while the stopped build's task is still in a download: the old task neither
// starts its setup nor touches the new build's lines, pid, reason or screen; its own log still
// gets its footer, in a file of its own even within the same second.
TEST_F(Build, NewBuildWhileTheStoppedOneWindsDown) {
  std::string first = CodeHost::archivePath(gameRepo, commit);
  Fault slow = Fault::stallMid(1500ms);
  slow.times = 1;  // only the old build's download stalls
  host.fault(first, slow);
  setup({"say:[1/1] New build\\n", "file:Quillon" + launcherExt, "exit:0"});
  a.build();
  ASSERT_TRUE(eventually([&] { return host.hits(first) >= 1; }));
  auto logPath = [&] {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.logPath;
  };
  std::string oldLog = logPath();  // opened before the first request
  a.cancel();
  a.build();
  std::string newLog;
  ASSERT_TRUE(eventually([&] { return !(newLog = logPath()).empty(); }));
  EXPECT_NE(oldLog, newLog);
  finished(2);
  for (int i = 0; i < 3; i++) a.tick(Input{});

  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(pid(), 0);
  std::string lines = allLines();
  EXPECT_EQ(count(lines, "Downloading " + toolRepo), 1) << lines;  // the old task fetched no more
  EXPECT_EQ(count(lines, "> "), 1) << lines;
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    EXPECT_EQ(a.run.stepText, "New build");
  }
  std::string o = slurp(oldLog), n = slurp(newLog);
  // The old build's reason is the step it was in when the new one began, not the new build's.
  EXPECT_NE(o.find("\nStopped during \"Getting the recomp's source: " + gameRepo + "\".\n\n== exit code -2 after "),
            std::string::npos)
      << o;
  EXPECT_EQ(o.find("\n> "), std::string::npos) << o;
  EXPECT_EQ(o.rfind("recomp installer: ", 0), 0u);
  EXPECT_EQ(n.rfind("recomp installer: ", 0), 0u);
  EXPECT_NE(n.find("\n== exit code 0 after "), std::string::npos) << n;
  EXPECT_EQ(count(noteLog(), "setup exit -2: "), 1) << noteLog();
  EXPECT_EQ(count(noteLog(), "setup exit 0: "), 1) << noteLog();
}

// A build started at once after stopping a running setup: whatever the old task still reads
// stays out of the new build.
TEST_F(Build, NewBuildRightAfterStoppingASetup) {
  setup({"say:old output\\n", "sleep:600000"});
  a.build();
  ASSERT_TRUE(eventually([&] { return pid() != 0 && allLines().find("old output") != std::string::npos; }, 60));
  int64_t old = pid();
  a.cancel();
  EXPECT_FALSE(processAlive(old));
  setup({"say:[1/1] Fresh\\n", "file:Quillon" + launcherExt});
  a.build();
  finished(2);
  for (int i = 0; i < 3; i++) a.tick(Input{});
  EXPECT_EQ(currentScreen(), Screen::done) << allLines();
  EXPECT_EQ(allLines().find("old output"), std::string::npos) << allLines();
  EXPECT_EQ(pid(), 0);
  EXPECT_EQ(count(noteLog(), "setup exit -2: "), 1) << noteLog();
}

// Console output cut between two reads, as a pause between the setup's writes cuts it: a line's
// CR and LF, an escape sequence and a UTF-8 character. The lines, the step, the reason and the
// build log are those of the whole stream.
TEST_F(Build, OutputSplitBetweenReads) {
  if (onWindows) GTEST_SKIP() << "a Windows console renders the program's writes itself, so their splits never reach the reader";
  setup({"say:\\e[32m[1/3] Fetching\\e[0m\\r", "sleep:300", "say:\\n\\e[3", "sleep:300",
         "say:2m[2/3] Compiling\\e[0m\\r\\n[3/3] Caf\\xc3", "sleep:300", "say:\\xa9 au lait\\r\\n",
         "say:Setup \\x73topped: no room left\\r", "sleep:300", "say:\\n", "exit:4"});  // no marker in the echo
  a.build();
  finished();
  EXPECT_EQ(currentScreen(), Screen::fail);
  EXPECT_EQ(reason(), "No room left");
  {
    std::lock_guard<std::mutex> lock(a.run.mu);
    EXPECT_EQ(a.run.step, 3);
    EXPECT_EQ(a.run.steps, 3);
    EXPECT_EQ(a.run.stepText, "Caf\xc3\xa9 au lait");
  }
  const std::string body = "[1/3] Fetching\n[2/3] Compiling\n[3/3] Caf\xc3\xa9 au lait\nSetup stopped: no room left\n";
  EXPECT_NE(allLines().find("\n" + body), std::string::npos) << allLines();
  std::string log = buildLog();
  EXPECT_NE(log.find("\n" + body + "\n== exit code 4 after "), std::string::npos) << log;
}

namespace {

// A build root under base whose build folder (the root joined with "quillon-recomp") is exactly
// units UTF-16 code units long. Its folders are named "Łódź-𝄞-" and x's: 𝄞 is two code units
// (four bytes), the other letters outside ASCII one code unit each (two bytes). base is ASCII.
std::string rootFor(const std::string& base, size_t units) {
  const std::string piece = "\xc5\x81\xc3\xb3" "d\xc5\xba-\xf0\x9d\x84\x9e-";  // 8 code units, 13 bytes
  for (char c : base) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << base;
  size_t have = base.size() + 1 + std::string("quillon-recomp").size();
  EXPECT_LE(have + 10, units) << base;
  std::string root = base;
  while (have < units) {
    size_t left = units - have, take = left > 70 ? 60 : left;  // a separator, piece and x's
    root = join({root, piece + std::string(take - 1 - 8, 'x')});
    have += take;
  }
  return root;
}

}  // namespace

// cmd cannot work in a folder of 248 characters or more: such a build folder is refused when the
// build starts, before any download, with its length in UTF-16 code units (as Windows counts);
// one of 247 builds as usual. Other systems have no such limit.
TEST_F(Build, BuildFolderLengthLimit) {
  const char* refusal = "The build folder's path is too long for the setup (%d characters; at most 247). "
                        "Choose a shorter one with \"Change\xe2\x80\xa6\".";
  struct Case {
    size_t units;
    bool refused;
  } cases[] = {{247, false}, {248, onWindows}, {300, onWindows}};  // only Windows has the limit
  setup({"say:[1/1] Building\\n", "file:Quillon" + launcherExt});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    a.state.Root = rootFor(tmp / "roots", c.units);
    std::string repo = a.repoDir();
    int before = host.hits();
    a.build();
    finished(++n);
    if (c.refused) {
      EXPECT_EQ(currentScreen(), Screen::fail);
      EXPECT_EQ(reason(), strf(refusal, int(c.units)));
      EXPECT_EQ(host.hits(), before) << "downloaded before refusing";
      EXPECT_FALSE(isDir(repo));
      EXPECT_EQ(allLines().find("Downloading"), std::string::npos) << allLines();
      EXPECT_NE(buildLog().find("\n== exit code -1 after "), std::string::npos) << buildLog();
      EXPECT_NE(noteLog().find("setup exit -1: " + strf(refusal, int(c.units))), std::string::npos) << noteLog();
    } else {
      EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
      EXPECT_EQ(host.hits(), before + 2);
      EXPECT_TRUE(fileExists(join({repo, "README.md"})));
      ASSERT_EQ(a.launchers.size(), 1u);
      EXPECT_EQ(a.launchers[0], join({repo, "Quillon" + launcherExt}));
    }
  }
}

namespace {

// The step line as the work screen draws it: the text at (36, 162) of a whole recorded frame.
std::string drawnStep(App& a) {
  Frame f;
  drawWhole(a, f);
  for (const Op& o : texts(f))
    if (o.x == 36 && o.y == 162) return o.s;
  return "";
}

// Tenths in "12.3" form (one decimal, a point); -1 when s is not that.
int64_t tenths(std::string_view s) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 2 != s.size()) return -1;
  int64_t v = 0;
  for (size_t i = 0; i < s.size(); i++) {
    if (i == dot) continue;
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// A step line of a download split into its figures: "<head>, G of T MB (S MB/s)" or
// "<head>, G MB so far (S MB/s)", the speed part optional. Figures in tenths of a MB; -1 for
// what the line does not hold.
struct Shown {
  bool ok = false;
  int64_t got = -1, total = -1, speed = -1;
};
Shown parseStep(const std::string& line, const std::string& head) {
  Shown s;
  if (line.rfind(head + ", ", 0) != 0) return s;
  std::string rest = line.substr(head.size() + 2);
  if (size_t p = rest.find(" ("); p != std::string::npos) {
    std::string sp = rest.substr(p + 2);
    if (sp.size() < 7 || sp.substr(sp.size() - 6) != " MB/s)") return s;
    if ((s.speed = tenths(sp.substr(0, sp.size() - 6))) < 0) return s;
    rest = rest.substr(0, p);
  }
  if (size_t p = rest.find(" of "); p != std::string::npos) {
    if (rest.size() < p + 4 + 3 || rest.substr(rest.size() - 3) != " MB") return s;
    s.got = tenths(rest.substr(0, p));
    s.total = tenths(rest.substr(p + 4, rest.size() - 3 - p - 4));
    s.ok = s.got >= 0 && s.total >= 0;
  } else if (rest.size() > 10 && rest.substr(rest.size() - 10) == " MB so far") {
    s.got = tenths(rest.substr(0, rest.size() - 10));
    s.ok = s.got >= 0;
  }
  return s;
}

void loadFonts(App& a) {
  for (int i = 0; i < 3; i++) {
    auto src = builtinFont(i);
    ASSERT_TRUE(src.ok()) << src.error().message();
    a.paint.fontSources[size_t(i)] = *src;
  }
}

// Bytes that deflate cannot shrink, so that the archive is as large as its data.
std::string noise(size_t n, uint32_t seed = 1) {
  std::string s;
  s.reserve(n);
  for (uint32_t x = seed; s.size() < n; x = x * 1103515245u + 12345u) s += char(x >> 24);
  return s;
}

}  // namespace

// A download that players can watch: while the game's archive trickles in, the work screen's
// step line names the repository and the bytes - of the length the code host announced, or so
// far when it announced none - and, once it is known, the speed. The figures only grow, the total
// is the archive's size, and none of it reaches the output lines or the build log.
TEST_F(Build, DownloadProgressReachesTheStepLine) {
  loadFonts(a);
  const std::string first = CodeHost::archivePath(gameRepo, commit);
  const std::string zip = makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n"),
                                   zfile("quillon-recomp-x/data.bin", noise(1200000), 0644, false)});
  const int64_t totalTenths = (int64_t(zip.size()) + 50000) / 100000;
  host.archive(gameRepo, commit, zip);
  setup({"file:Quillon" + launcherExt});
  const std::string head = "Getting the recomp's source: " + gameRepo;
  int n = 0;
  for (bool length : {true, false}) {
    SCOPED_TRACE(length ? "with a length" : "without a length");
    Fault trickle = Fault::slow(500000);  // some 2.4 s for the archive
    trickle.noLength = !length;
    host.fault(first, trickle);
    removeAll(join({root, "downloads"}));  // the first round's archive was kept: this one downloads again
    uint64_t sentBefore = host.sent(first);
    a.build();
    std::vector<std::string> seen;
    auto t0 = std::chrono::steady_clock::now();
    while (host.sent(first) - sentBefore < zip.size() && std::chrono::steady_clock::now() - t0 < 30s) {
      std::string s = drawnStep(a);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      std::this_thread::sleep_for(20ms);
    }
    finished(++n);
    ASSERT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();

    std::string all;
    for (const std::string& s : seen) all += "  " + s + "\n";
    int64_t last = -1, speeds = 0, shown = 0;
    for (const std::string& s : seen) {
      if (s == "Getting the recomp's source") continue;  // before the answer came
      // The sampling stops on the code host's count of bytes sent, which can trail the client:
      // under load the archive's unpacking, or the next source's download, is caught too. Those
      // come after the download's figures and end them.
      if (s.rfind(head + ", unpacking ", 0) == 0 ||
          (s.rfind("Getting the recomp's source: ", 0) == 0 && s.rfind(head + ", ", 0) != 0))
        break;
      Shown p = parseStep(s, head);
      ASSERT_TRUE(p.ok) << "not a download's step line: " << s << "\n" << all;
      shown++;
      EXPECT_GE(p.got, last) << all;
      last = p.got;
      if (length) {
        EXPECT_EQ(p.total, totalTenths) << s;
      } else {
        EXPECT_EQ(p.total, -1) << s;
      }
      if (p.speed >= 0) {
        speeds++;
        EXPECT_LE(p.speed, 20) << "0.5 MB/s shown as " << s;  // a few seconds' average, not a burst
        EXPECT_GE(p.speed, 1) << "a flowing download shown as stalled: " << s;
      }
    }
    EXPECT_GE(shown, 4) << "the step line showed too few of the download's figures\n" << all;
    EXPECT_GE(speeds, 1) << "no speed was shown in some 2.4 s\n" << all;
    // The figures go to the step line alone (the log says once how much was downloaded).
    EXPECT_EQ(allLines().find(" MB"), std::string::npos) << allLines();
    EXPECT_EQ(buildLog().find(" MB/s"), std::string::npos) << buildLog();
    EXPECT_EQ(buildLog().find(" MB so far"), std::string::npos) << buildLog();
    EXPECT_NE(buildLog().find("Downloading " + gameRepo + " (" + commit + ")\n"), std::string::npos) << buildLog();
  }
}

// While a source unpacks, the step line counts its files (folders and links are not files). The
// unpacking is held up at its first file and then at its second (named pipes take their bytes only
// as fast as the test reads them), long enough for each count to be shown.
TEST_F(Build, UnpackingProgressReachesTheStepLine) {
  std::string dest = join({root, "quillon-recomp"});
  ASSERT_FALSE(makeDirs(dest, 0755));
  Fifo first(join({dest, "a.bin"})), second(join({dest, "big.bin"}));
  if (!first.valid() || !second.valid())
    GTEST_SKIP() << "needs named pipes in a folder to hold the unpacking up (POSIX only)";
  loadFonts(a);
  std::string top = "quillon-recomp-x/";
  host.archive(gameRepo, commit,
               makeZip({zdir(top), zfile(top + "a.bin", std::string(1 << 20, 'a')),
                        zfile(top + "big.bin", std::string(4 << 20, 'b')), zdir(top + "sub/"),
                        zfile(top + "sub/c.txt", "c"), zlink(top + "link", "a.bin")}));
  setup({"file:Quillon" + launcherExt});
  a.build();
  const std::string head = "Getting the recomp's source: " + gameRepo + ", unpacking ";
  ASSERT_TRUE(eventually([&] { return first.queued() >= 65536; })) << first.queued();
  EXPECT_TRUE(eventually([&] { return drawnStep(a) == head + "0 of 3 files"; }, 5)) << drawnStep(a);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(first.drain(20), uint64_t(1) << 20);
  ASSERT_TRUE(eventually([&] { return second.queued() >= 65536; })) << second.queued();
  EXPECT_TRUE(eventually([&] { return drawnStep(a) == head + "1 of 3 files"; }, 5)) << drawnStep(a);
  EXPECT_EQ(second.drain(20), uint64_t(4) << 20);
  finished();
  EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
  EXPECT_EQ(allLines().find("unpacking"), std::string::npos) << allLines();
  EXPECT_EQ(buildLog().find("unpacking"), std::string::npos) << buildLog();
}

namespace {

// A folder that this process cannot write: one made without write permission; or, where that
// does not hold this process back (a superuser; Windows, where a folder's read-only attribute
// stops nothing), the system's read-only /sys (Z:\sys under Wine). "" when there is none.
std::string unwritableFolder(const std::string& base) {
  auto writable = [](const std::string& d) {
    std::string p = join({d, "write-test"});
    auto f = File::open(p, File::Write | File::Create | File::Excl);
    if (!f.ok()) return false;
    (void)f->close();
    (void)removeFile(p);
    return true;
  };
  std::string ro = join({base, "read-only"});
  EXPECT_FALSE(makeDirs(ro, 0755));
  std::error_code ec;
  std::filesystem::permissions(std::filesystem::u8path(ro),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, ec);
  if (!writable(ro)) return ro;
  std::string sys = onWindows ? "Z:\\sys" : "/sys";
  if (isDir(sys) && !writable(sys)) return sys;
  return "";
}

// The entries of a folder, names only.
std::vector<std::string> names(const std::string& d) {
  std::vector<std::string> out;
  auto l = listDir(d);
  if (l.ok())
    for (const DirEntry& e : *l) out.push_back(e.name);
  return out;
}

}  // namespace

// A build root that cannot be written - a file in its place, a file where one of its folders
// should be, a read-only folder - is refused before any request, with the folder and the system's
// own words; a writable one is left without the probe that proved it.
TEST_F(Build, UnwritableBuildRootIsRefusedFirst) {
  const std::string head = "The build folder ", tail = ". Choose another one with \"Change\xe2\x80\xa6\".";
  put(tmp / "root file", "in the way");
  put(tmp / "a file", "in the way");
  struct Case {
    const char* name;
    std::string root;
    const char* why;  // the system's words on Linux
  } cases[] = {
      {"a file in its place", tmp / "root file", "File exists"},
      {"a file in its path", join({tmp / "a file", "root"}), "Not a directory"},
      {"a read-only folder", unwritableFolder(tmp.path()), "Permission denied"},
  };
  setup({"say:[1/1] Building\\n", "file:Quillon" + launcherExt});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root.empty()) {
      ADD_FAILURE() << "no read-only folder to try (made without write permission, nor /sys)";
      continue;
    }
    a.state.Root = c.root;
    int before = host.hits();
    a.build();
    finished(++n);
    EXPECT_EQ(currentScreen(), Screen::fail);
    EXPECT_EQ(host.hits(), before) << "asked the code host before refusing";
    EXPECT_EQ(allLines().find("Downloading"), std::string::npos) << allLines();
    std::string r = reason();
    if (onWindows) {
      // The system's words are the system's own: only their place is fixed.
      ASSERT_EQ(r.rfind(head + c.root + " cannot be written: ", 0), 0u) << r;
      ASSERT_GT(r.size(), tail.size());
      EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
      std::string words = r.substr(head.size() + c.root.size() + 20, r.size() - tail.size() - head.size() - c.root.size() - 20);
      EXPECT_FALSE(words.empty()) << r;
      EXPECT_EQ(words.find(c.root), std::string::npos) << "the system's words name the folder again: " << r;
    } else {
      EXPECT_EQ(r, head + c.root + " cannot be written: " + c.why + tail);
    }
    EXPECT_NE(noteLog().find("setup exit -1: " + r), std::string::npos) << noteLog();
  }

  a.state.Root = root;
  a.build();
  finished(++n);
  EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
  for (const std::string& e : names(root)) EXPECT_EQ(e.find("probe"), std::string::npos) << "left behind: " << e;
}

// A build root inside the game folder - or the game folder itself - is refused before any
// request, and nothing is made there: not the root, not its logs. Paths are compared cleaned and
// absolute, without regard to case on Windows; a sibling whose name only begins alike is not
// inside.
TEST_F(Build, BuildRootInsideTheGameFolderIsRefused) {
  const std::string refusal = "The build folder is inside the game folder, which is never changed. "
                              "Choose another one with \"Change\xe2\x80\xa6\".";
  struct Case {
    const char* name;
    std::string root;
    bool refused;
  } cases[] = {
      {"a folder in it", join({game, "build"}), true},
      {"deeper, not yet made", join({game, "a", "b"}), true},
      {"the game folder itself", game, true},
      {"itself, written with .. and a trailing separator", join({game, "x"}) + pathSep + ".." + pathSep, true},
      {"the game folder in other letters", tmp / "QUILLON cd/build", onWindows},
      {"a sibling that begins alike", tmp / "Quillon CD2", false},
  };
  setup({"say:[1/1] Building\\n", "file:Quillon" + launcherExt});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.state.Root = c.root;
    int before = host.hits();
    a.build();
    finished(++n);
    if (c.refused) {
      EXPECT_EQ(currentScreen(), Screen::fail);
      EXPECT_EQ(reason(), refusal);
      EXPECT_EQ(host.hits(), before) << "asked the code host before refusing";
      EXPECT_EQ(names(game), std::vector<std::string>{"FILE0001.EXE"}) << "the game folder was changed";
      EXPECT_NE(noteLog().find("setup exit -1: " + refusal), std::string::npos) << noteLog();
    } else {
      EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
      EXPECT_EQ(host.hits(), before + 2);
    }
  }
}

// Nothing the build writes - the build root, the build folder, a source's folder, the logs folder
// - may be the game folder or lie inside it, also where a link leads there: such a build is
// refused before any request, nothing is made in the game folder (not even the logs), and the
// reason names the folder the build would have written. A game copy inside the build folder
// (where start-up looks for one) is no such case: the build writes beside it, not into it.
TEST_F(Build, BuildWritingIntoTheGameFolderIsRefused) {
  const char* refusal = "The build would write into the game folder (%s), which is never changed. Choose another "
                        "one with \"Change\xe2\x80\xa6\".";
  setup({"say:[1/1] Building\\n", "file:Quillon" + launcherExt});
  struct Case {
    std::string name, root, game, into;  // into: the folder the reason names; "" when the build goes ahead
    bool link = false;                    // the case needs a link to a folder
  };
  std::vector<Case> cases;
  auto at = [&](const std::string& n) { return tmp / ("roots/" + n); };
  cases.push_back({"the build folder's own name", at("a"), join({at("a"), "quillon-recomp"}), join({at("a"), "quillon-recomp"})});
  cases.push_back({"an extra source's folder", at("b"), join({at("b"), "tarnwick"}), join({at("b"), "tarnwick"})});
  cases.push_back({"the logs folder", at("c"), join({at("c"), "logs"}), join({at("c"), "logs"})});
  cases.push_back({"the downloads folder", at("h"), join({at("h"), "downloads"}), join({at("h"), "downloads"})});
  cases.push_back({"a game copy inside the build folder", at("g"), join({at("g"), "quillon-recomp", "game"}), ""});
  cases.push_back({"a root that is a link to the game folder", at("d/link"), at("d/Quillon CD"), at("d/link"), true});
  cases.push_back({"a root that is a link into the game folder", at("e/link"), at("e/Quillon CD"), at("e/link"), true});
  cases.push_back({"the game folder named through a link", at("f/Quillon CD/x"), at("f/link"), at("f/Quillon CD/x"), true});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The game's real folder: a link's target where the case names the game through one.
    std::string real = c.name == "the game folder named through a link" ? at("f/Quillon CD") : c.game;
    put(join({real, "FILE0001.EXE"}), "MZ");
    if (c.link) {
      ASSERT_FALSE(makeDirs(dir(c.root)));
      std::string why = c.name == "a root that is a link to the game folder" ? linkFolder(real, c.root)
                        : c.name == "a root that is a link into the game folder"
                            ? (put(join({real, "sub", ".keep"})), linkFolder(join({real, "sub"}), c.root))
                            : linkFolder(real, c.game);
      // The cases with links come last: those before them have run.
      if (!why.empty()) GTEST_SKIP() << "no link to a folder can be made here (" << why << ")";
    }
    std::vector<std::string> before = names(real);
    a.state.Root = c.root;
    a.state.Game = c.game;
    int hits = host.hits();
    a.build();
    finished(++n);
    if (c.into.empty()) {
      EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
      EXPECT_EQ(names(real), before) << "the game folder was changed";
      continue;
    }
    std::string why = strf(refusal, c.into.c_str());
    EXPECT_EQ(currentScreen(), Screen::fail);
    EXPECT_EQ(reason(), why);
    EXPECT_EQ(host.hits(), hits) << "asked the code host before refusing";
    EXPECT_EQ(names(real), before) << "the game folder was changed";
    EXPECT_EQ(a.run.logPath, "") << "a build log was written";
    EXPECT_NE(noteLog().find("setup exit -1: " + why + "\n"), std::string::npos) << noteLog();
  }
}

// Too little room on the build root's volume - its free space and what the build folder and the
// downloads folder already hold (a rebuild writes over the one and reuses the other) together
// under 1 GB - is refused before any request, naming the volume and its free space. The volume is the platform layer's fake; the build folder's
// bytes are real (a sparse file).
TEST_F(Build, TooLittleRoomIsRefusedFirst) {
  const char* refusal = "The build needs about 1 GB free on %s; %s are free. Free some space or choose another folder "
                        "with \"Change\xe2\x80\xa6\".";
  const std::string vol = onWindows ? "Q:\\" : "/mnt/quillon disk";
  struct Case {
    const char* name;
    uint64_t free, held;
    const char* shown;  // the free space in the reason; nullptr when the build goes ahead
    const char* in = "quillon-recomp";  // the folder of the root that holds the bytes
  } cases[] = {
      {"nothing free", 0, 0, "0.0 MB"},
      {"a byte short", 999999999, 0, "999.9 MB"},
      {"exactly 1 GB", 1000000000, 0, nullptr},
      {"a rebuild: free and held together reach it", 400000000, 600000000, nullptr},
      {"free and held together a byte short", 400000000, 599999999, "400.0 MB"},
      {"free and the downloads together reach it", 400000000, 600000000, nullptr, "downloads"},
  };
  std::vector<std::string> asked;
  std::mutex askedMu;
  uint64_t freeNow = 0;
  fakeVolumes([&](const std::string& p) -> Result<Volume> {
    std::lock_guard<std::mutex> lock(askedMu);
    asked.push_back(p);
    return Volume{vol, freeNow};
  });
  struct Unfake {
    ~Unfake() { fakeVolumes(nullptr); }
  } unfake;
  setup({"say:[1/1] Building\\n", "file:Quillon" + launcherExt});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeAll(join({root, "quillon-recomp"}));
    removeAll(join({root, "downloads"}));
    const std::string held = join({root, c.in, "held.bin"});
    if (c.held > 0) {
      put(held);
      std::filesystem::resize_file(std::filesystem::u8path(held), c.held);
    }
    freeNow = c.free;
    int before = host.hits();
    a.build();
    finished(++n);
    if (c.shown) {
      EXPECT_EQ(currentScreen(), Screen::fail);
      EXPECT_EQ(reason(), strf(refusal, vol.c_str(), c.shown));
      EXPECT_EQ(host.hits(), before) << "asked the code host before refusing";
    } else {
      EXPECT_EQ(currentScreen(), Screen::done) << reason() << "\n" << allLines();
      EXPECT_EQ(host.hits(), before + 2);
    }
  }
  std::lock_guard<std::mutex> lock(askedMu);
  ASSERT_FALSE(asked.empty());
  for (const std::string& p : asked) EXPECT_EQ(p, root) << "the free space of another folder was asked for";
}
