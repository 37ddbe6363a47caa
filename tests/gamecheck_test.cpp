// Whether the game folder holds the game, as the window keeps it: the UI thread never asks the
// disk; checks run on background tasks (one at a time) at start-up, for a chosen or dropped folder,
// when the window gains focus and at most every 2 s on the start screen, and a folder whose
// file-status calls hang (a dead mount) never stops the frames.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/launchers.h"
#include "config.h"
#include "base/os.h"
#include "base/path.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/screen.h"
#include "support/zipwrite.h"

using namespace std::chrono_literals;

namespace {

// The file layer's calls as the test sees them (watchFileStatus): which thread made each, and a
// gate that holds the calls on the game folder up while it is closed. Shared with the watch, so
// that a check still running after the test ends finds it alive.
struct Watch {
  std::string game;
  std::mutex mu;
  std::condition_variable gate;
  bool open = true;
  int calls = 0, held = 0, most = 0;
  std::thread::id ui = std::this_thread::get_id();
  std::vector<std::string> onUi;

  void seen(const std::string& p) {
    bool mine = p.compare(0, game.size(), game) == 0;
    std::unique_lock<std::mutex> lock(mu);
    if (std::this_thread::get_id() == ui) onUi.push_back(p);
    if (!mine) return;
    calls++;
    held++;
    most = std::max(most, held);
    gate.wait(lock, [&] { return open; });
    held--;
  }
};

class GameCheck : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    game = tmp / "Quillon CD";
    put(join({game, "FILE0001.EXE"}));
    a.state.Game = game;
    w->game = game;
    watchFileStatus([w = w](const std::string& p) { w->seen(p); });
  }
  void TearDown() override {
    release();
    watchFileStatus(nullptr);
  }

  void hold() {
    std::lock_guard<std::mutex> lock(w->mu);
    w->open = false;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(w->mu);
      w->open = true;
    }
    w->gate.notify_all();
  }
  int callsOnGame() {
    std::lock_guard<std::mutex> lock(w->mu);
    return w->calls;
  }
  int mostHeld() {
    std::lock_guard<std::mutex> lock(w->mu);
    return w->most;
  }
  std::vector<std::string> uiCalls() {
    std::lock_guard<std::mutex> lock(w->mu);
    return w->onUi;
  }
  // Forgets the UI thread's calls so far (the test's own setting up).
  void forgetUi() {
    std::lock_guard<std::mutex> lock(w->mu);
    w->onUi.clear();
  }
  void setUi() {
    std::lock_guard<std::mutex> lock(w->mu);
    w->ui = std::this_thread::get_id();
  }

  // One tick and its frame, on this thread as the UI thread.
  bool tick(Input in = {}) {
    bool go = a.tick(in);
    whole();
    return go;
  }
  // Runs the answers of the checks under way until none is left; the next timed check is then
  // far away, so that only what the test does asks for one.
  bool settled() {
    bool done = eventually([&] {
      runLater(a);
      return !a.checking;
    });
    a.checkDue = std::chrono::steady_clock::now() + 1h;
    return done;
  }

  std::string game;
  std::shared_ptr<Watch> w = std::make_shared<Watch>();
};

Input focusGained() {
  Input in;
  in.focused = true;
  return in;
}

// Start-up, ticks and frames of the start screen with the game found, focus, the 2 s check, a
// chosen folder and a dropped file: every file-status call is made by another thread.
TEST_F(GameCheck, TheUiThreadNeverAsksTheDisk) {
  a.scan();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(a.gameOk);
  for (int i = 0; i < 20; i++) tick(i % 5 == 0 ? focusGained() : Input{});
  a.checkDue = {};
  tick();
  a.takeGame(game);
  a.dropGame({join({game, "FILE0001.EXE"})});
  ASSERT_TRUE(eventually([&] {
    tick();
    return a.found == "Chosen by you" && !a.checking;
  }));
  for (int i = 0; i < 10; i++) tick();
  EXPECT_TRUE(a.gameOk);
  ASSERT_NE(textOp(f, "Chosen by you"), nullptr);
  EXPECT_GE(callsOnGame(), 4) << "the checks did not run";
  EXPECT_EQ(uiCalls(), std::vector<std::string>{}) << "file-status calls on the UI thread";
}

// The checks' rhythm and what they change: one at start-up; none while nothing asks; one when the
// window gains focus; one when 2 s have passed on the start screen, none on the other screens. A
// folder that loses the game shows "not found" and disables the build; it comes back on focus.
TEST_F(GameCheck, AtStartOnFocusAndEveryTwoSecondsOnTheStartScreen) {
  a.scan();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(a.gameOk);
  EXPECT_EQ(a.found, "The folder you chose before");
  auto before = std::chrono::steady_clock::now();

  for (int i = 0; i < 5; i++) {
    tick();
    EXPECT_FALSE(a.checking) << "a check with nothing asking for one";
  }

  tick(focusGained());
  EXPECT_TRUE(a.checking) << "no check when the window gained focus";
  EXPECT_GE(a.checkDue, before + 2s);
  ASSERT_TRUE(settled());

  ASSERT_FALSE(removeFile(join({game, "FILE0001.EXE"})));
  a.checkDue = std::chrono::steady_clock::now() - 1ms;
  tick();
  EXPECT_TRUE(a.checking) << "no check once 2 s had passed on the start screen";
  ASSERT_TRUE(settled());
  EXPECT_FALSE(a.gameOk);
  tick();
  EXPECT_NE(textOp(f, "Quillon (CD) was not found yet"), nullptr);
  for (const Hit& h : a.paint.nextHits) EXPECT_FALSE(h.r.has(700, 500)) << "the build button still takes clicks";

  put(join({game, "FILE0001.EXE"}));
  tick(focusGained());
  ASSERT_TRUE(settled());
  EXPECT_TRUE(a.gameOk);
  tick();
  EXPECT_NE(textOp(f, "The folder you chose before"), nullptr);

  int n = callsOnGame();
  for (Screen s : {Screen::work, Screen::done, Screen::fail}) {
    a.run.screen = s;
    a.checkDue = std::chrono::steady_clock::now() - 1ms;
    tick();
    EXPECT_FALSE(a.checking) << "a timed check on screen " << s;
  }
  EXPECT_EQ(callsOnGame(), n);
}

// A player's road from start-up to the shortcuts, every step through the window's own buttons:
// the saved state and an earlier build read at start-up (its done screen), "Rebuild", "Change…"
// to a new build root, a folder dropped, a build from the local code host to the done screen,
// "Play", "Open the build folder" and the shortcuts. Not one file-system call, path look-up or
// file opened on the UI thread.
TEST_F(GameCheck, APlayersRoadNeverAsksTheDiskOnTheUiThread) {
  CodeHost host;
  HostEnv hostEnv(host);
  host.archive(a.manifest.Repo, commit, makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n")}));
  ScopedEnv config(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", tmp / "config");
  ScopedEnv homeEnv(onWindows ? "USERPROFILE" : "HOME", tmp / "home");
  // The dialog and the system's handlers, answered by the probe tool (Windows has the shell's own
  // dialog, which no test can answer: there the new root is taken as the dialog hands it over).
  PathFirst first(tmp / "bin");
  installTool("probe", tmp / "bin", "zenity");
  installTool("probe", tmp / "bin", onWindows ? "rundll32" : "xdg-open");
  installTool("probe", tmp / "bin", "xdg-user-dir");
  const std::string oldRoot = tmp / "old root", newRoot = tmp / "new root";
  ScopedEnv answer("PROBE_OUT", newRoot + "\n");
  ScopedEnv probeLog("PROBE_LOG", tmp / "probe.log");
  const std::string ext = onWindows ? ".cmd" : ".sh";
  const std::string oldLauncher = join({oldRoot, "quillon-recomp", "Quillon (recomp)" + ext});
  put(oldLauncher, onWindows ? "@echo off\r\n" : "true\n");
  a.manifest.Play = "Quillon*";
  a.manifest.Setup = {{osName, {toolPath("fakesetup"), "file:Quillon (recomp)" + ext, "args", "{game}"}}};

  // Start-up as newApp leaves it: the saved state still to be read.
  State saved;
  saved.Root = oldRoot;
  saved.Game = game;
  a.stateFile = statePath(a.manifest.name());
  put(a.stateFile, encodeState(saved));
  a.state = State{};
  a.state.Root = tmp / "home/recomp";
  a.stateDue = true;
  forgetUi();
  a.scan(100ms);
  auto tickUntil = [&](const std::function<bool()>& done) {
    return eventually([&] {
      tick();
      return done();
    }, 60);
  };
  auto clickOn = [&](const std::string& id) {
    whole();
    for (const Hit& h : a.paint.nextHits) {
      if (h.id != id || h.r.maxX <= h.r.minX) continue;
      Input in;
      in.click = true;
      in.x = int(double(h.r.minX + h.r.maxX) / 2 * a.paint.scale);
      in.y = int(double(h.r.minY + h.r.maxY) / 2 * a.paint.scale);
      tick(in);
      return true;
    }
    return false;
  };
  auto screenNow = [&] {
    std::lock_guard<std::mutex> lock(a.run.mu);
    return a.run.screen;
  };
  ASSERT_TRUE(tickUntil([&] { return !a.checking && !a.stateDue && screenNow() == Screen::done; }));
  EXPECT_EQ(a.launchers, std::vector<std::string>{oldLauncher});
  EXPECT_EQ(a.state.Root, oldRoot);
  EXPECT_TRUE(a.gameOk);

  ASSERT_TRUE(clickOn("rebuild"));
  ASSERT_EQ(screenNow(), Screen::start);
  if (onWindows) {
    a.state.Root = newRoot;  // what "Change…" does with the folder the shell's dialog hands over
    a.relist();
  } else {
    ASSERT_TRUE(clickOn("choose-root"));
  }
  ASSERT_TRUE(tickUntil([&] { return a.state.Root == newRoot && a.launchers.empty(); })) << a.state.Root << " " << a.msg << " " << a.launchers.size();
  Input drop;
  drop.drops = {join({game, "FILE0001.EXE"})};
  tick(drop);
  ASSERT_TRUE(tickUntil([&] { return a.found == "Chosen by you" && !a.offering; }));

  ASSERT_TRUE(clickOn("build"));
  ASSERT_EQ(screenNow(), Screen::work);
  ASSERT_TRUE(tickUntil([&] { return screenNow() != Screen::work; }));
  ASSERT_EQ(screenNow(), Screen::done) << a.run.reason;
  const std::string newLauncher = join({newRoot, "quillon-recomp", "Quillon (recomp)" + ext});
  EXPECT_EQ(a.launchers, std::vector<std::string>{newLauncher});

  ASSERT_TRUE(clickOn(newLauncher));
  ASSERT_TRUE(clickOn("open-folder"));
  // Both started programs end at once; their tasks must be done before the environment that
  // they started them with is restored, here or by a later test.
  ASSERT_TRUE(tickUntil([&] { return startsUnderWay() == 0; })) << startsUnderWay() << " starts under way";
  ASSERT_TRUE(clickOn("desktop"));
  ASSERT_TRUE(clickOn("desktop"));  // a second click while the first is under way
  ASSERT_TRUE(tickUntil([&] { return !a.shortcutting; }));
  EXPECT_EQ(a.msg.rfind("The shortcuts ", 0), 0u) << a.msg;
  for (int i = 0; i < 10; i++) tick();

  EXPECT_EQ(uiCalls(), std::vector<std::string>{}) << "file-system calls on the UI thread";
  EXPECT_NE(slurp(a.stateFile).find(commit), std::string::npos) << "Built was not saved";
}

// Folders dropped while the check of an earlier drop waits on a slow disk: one check at a time,
// the drops between replaced by the newest, which is checked once that answer is in and taken.
TEST_F(GameCheck, DropsWhileACheckWaitsAreCheckedOneAtATimeNewestLast) {
  const std::string other = tmp / "Quillon copy";
  put(join({other, "FILE0001.EXE"}));
  a.checkDue = std::chrono::steady_clock::now() + 1h;  // no timed check of state.Game meanwhile
  hold();
  for (const std::string& d : {game, other, game, other}) {
    Input in;
    in.drops = {join({d, "FILE0001.EXE"})};
    tick(in);
  }
  ASSERT_TRUE(eventually([&] { return mostHeld() == 1; }));
  std::this_thread::sleep_for(50ms);  // time for a second check to reach the held folder, were one started
  EXPECT_EQ(mostHeld(), 1) << "more than one check of dropped folders at once";
  ASSERT_TRUE(a.nextOffer.has_value());
  EXPECT_EQ(a.nextOffer->paths, std::vector<std::string>{join({other, "FILE0001.EXE"})});
  release();
  ASSERT_TRUE(eventually([&] {
    tick();
    return !a.offering && !a.nextOffer;
  }));
  EXPECT_EQ(a.state.Game, other);
  EXPECT_EQ(a.found, "Chosen by you");
  EXPECT_EQ(mostHeld(), 1);
}

// A game folder whose file-status calls hang: the frames keep coming, however often focus and
// the 2 s rhythm ask for a check, with never more than one check waiting on the folder; the close
// button still ends the loop; and once the folder answers, its answer shows.
TEST_F(GameCheck, HungFolderKeepsTheFramesComing) {
  hold();
  std::atomic<int> frames{0};
  std::atomic<bool> close{false}, ended{false};
  std::thread loop([&] {
    setUi();
    a.scan();
    for (int i = 0;; i++) {
      Input in;
      in.focused = i % 3 == 0;
      in.close = close;
      a.checkDue = {};  // as if 2 s had passed at every tick
      if (!tick(in)) break;
      frames++;
      std::this_thread::sleep_for(5ms);
    }
    ended = true;
  });
  bool going = eventually([&] { return frames >= 90; }, 30);
  close = true;
  bool closed = eventually([&] { return ended.load(); }, 30);
  release();  // lets a UI thread that waits on the folder go, so that it can be joined
  loop.join();
  ASSERT_TRUE(going) << "the frames stopped while the game folder hung (" << frames << " drawn)";
  EXPECT_TRUE(closed) << "closing did not end the loop while the game folder hung";
  EXPECT_EQ(mostHeld(), 1) << "checks waiting on the hung folder at once";

  setUi();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(a.gameOk);
  EXPECT_EQ(a.found, "The folder you chose before");
}

}  // namespace
