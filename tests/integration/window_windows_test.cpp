// The frame loop of the Win32 window while the system runs its own move and size loop (the title
// bar held or dragged): a real window, the loop entered with the messages a press on the title
// bar makes, the ticks and frames counted while it lasts.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gfx/frame.h"
#include "gfx/window.h"
#include "platform/win.h"
#include "support/proc.h"
#include "support/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether a thread (the calling one by default) is inside the system's move or size loop.
bool inMoveLoop(DWORD thread = GetCurrentThreadId()) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  return GetGUIThreadInfo(thread, &gi) && (gi.flags & GUI_INMOVESIZE) != 0;
}

// Counts the ticks and frames, those inside the move loop apart; ends the loop when asked.
class Counter : public WindowClient {
 public:
  void layout(int w, int h, double scale, int* sw, int* sh) override {
    *sw = int(w * scale);
    *sh = int(h * scale);
  }
  bool tick(const Input&) override {
    last = Clock::now();
    ticks++;
    if (inMoveLoop()) moveTicks++;
    return !stop;
  }
  void draw(Frame&) override {
    frames++;
    if (inMoveLoop()) moveFrames++;
  }
  bool hand() const override { return false; }

  std::atomic<int> ticks{0}, moveTicks{0}, frames{0}, moveFrames{0};
  std::atomic<bool> stop{false};
  Clock::time_point last;  // of the last tick (read after the loop)
};

// The middle of the window's title bar, in screen coordinates: between the frame's top and the
// inside's.
POINT titleBar(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  POINT inside{0, 0};
  ClientToScreen(h, &inside);
  return POINT{(r.left + r.right) / 2, (r.top + inside.y) / 2};
}

// Runs the frame loop on this thread while drive() works the window from another.
class MoveLoop : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the window (DISPLAY unset under Wine): run under xvfb-run";
  }

  // Opens the window titled title and runs its loop to the end; drive gets the window once it
  // is shown.
  template <class Drive>
  void run(const std::string& title, Drive drive) {
    std::thread driver([&] {
      HWND h = nullptr;
      std::wstring t = toWide(title);
      auto shown = [&] { return (h = FindWindowW(L"RecompInstaller", t.c_str())) != nullptr && IsWindowVisible(h); };
      if (!eventually(shown)) {
        ADD_FAILURE() << "the window did not open";
        game.stop = true;
        return;
      }
      drive(h);
    });
    WindowOptions ws;
    ws.title = title;
    began = Clock::now();
    Error e = runWindow(game, ws);
    driver.join();
    EXPECT_FALSE(e) << e.message();
  }

  // Holds the title bar down as a press of the left button on it does.
  static void press(HWND h) {
    POINT p = titleBar(h);
    ASSERT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCAPTION);
    PostMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
  }
  // Ends the move loop as Escape does (the window goes back where it was).
  static void release(HWND h) { PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0); }

  Counter game;
  Clock::time_point began;  // just before the frame loop started: its schedule begins after it
};

}  // namespace

// While the title bar is held, the ticks and the drawing go on at their rate; after the loop
// the frame loop carries on from the same schedule, never faster than 30 ticks a second.
TEST_F(MoveLoop, TicksAndDrawsWhileTheTitleBarIsHeld) {
  int during = 0;
  bool entered = false, grew = false, left = false, after = false;
  run("move loop ticks", [&](HWND h) {
    DWORD ui = GetWindowThreadProcessId(h, nullptr);
    auto moving = [&] { return inMoveLoop(ui); };
    press(h);
    entered = eventually(moving, 10);
    // Ten ticks inside the loop: a third of a second at the tick rate.
    grew = entered && eventually([&] { return game.moveTicks >= 10; }, 10);
    during = game.moveTicks;
    release(h);
    left = eventually([&] { return !moving(); }, 10);
    int at = game.ticks;
    after = eventually([&] { return game.ticks >= at + 10; }, 10);
    game.stop = true;
  });
  ASSERT_TRUE(entered) << "the press on the title bar did not start the move loop";
  EXPECT_TRUE(grew) << "ticks inside the move loop: " << during << " of " << game.ticks;
  EXPECT_GE(game.moveFrames, game.moveTicks - 1) << "every tick in the loop draws";
  EXPECT_TRUE(left) << "Escape did not end the move loop";
  EXPECT_TRUE(after) << "ticks after the loop: " << game.ticks;
  // One schedule for both loops: tick n is never due before n thirtieths of a second after the
  // loop began, however late the ticks before it ran (a late tick is caught up, never run early),
  // so no more ticks than that fit before the last one (a tick doubled by the timer would go past
  // it). Measured from the schedule's start, not from the first tick: a first tick delayed by a
  // loaded machine is followed by the ticks that catch up with the schedule.
  double secs = std::chrono::duration<double>(game.last - began).count();
  EXPECT_LE(game.ticks, 1 + int(secs * 30)) << secs << " s";
}

// A tick inside the move loop that ends the frame loop (the window closing) ends the move loop
// too, and runWindow returns.
TEST_F(MoveLoop, EndingInsideTheMoveLoop) {
  bool ticked = false, ended = false;
  run("move loop end", [&](HWND h) {
    press(h);
    ticked = eventually([&] { return game.moveTicks >= 1; }, 10);
    game.stop = true;
    ended = eventually([&] { return !IsWindow(h); }, 10);
    if (!ended) release(h);  // a move loop that stayed would hold the test up
  });
  EXPECT_TRUE(ticked) << "no tick inside the move loop";
  EXPECT_TRUE(ended) << "the move loop went on after the last tick";
}
