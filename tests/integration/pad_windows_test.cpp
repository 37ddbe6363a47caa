// Game pads in the real Win32 window, through the XInput seam: slots of the test's stand for
// XInput, and the window polls them at each tick from the one after its first frame on. A pad's
// D-pad and stick walk the start screen, a window in front of ours takes the pad away from it,
// B goes back from the failure screen, a pad pulled out with a direction held leaves nothing held,
// and one plugged in again is read at once when the system says that devices changed. States are
// set on the window's own thread, each held for one tick: nothing depends on the machine's speed.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "gfx/xinput_windows.h"
#include "platform/win.h"
#include "support/driven.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/screen.h"
#include "support/tmp.h"
#include "support/ui.h"

using namespace std::chrono_literals;

namespace {

// XInput as the test has it. Read and written on the window's thread only (the window polls it
// in its tick; the test writes it in jobs).
class FedSlots : public XInputSlots {
 public:
  DWORD getState(DWORD slot, XINPUT_STATE* s) override {
    if (slot >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    asked++;
    if (!pad[slot]) return ERROR_DEVICE_NOT_CONNECTED;
    *s = XINPUT_STATE{};
    s->dwPacketNumber = ++packet;
    s->Gamepad = *pad[slot];
    return ERROR_SUCCESS;
  }
  std::array<std::optional<XINPUT_GAMEPAD>, XUSER_MAX_COUNT> pad;
  int asked = 0;
  DWORD packet = 0;
};

// A window of another thread (with its own message loop) brought to the front, as another
// program's would be.
class OtherWindow {
 public:
  OtherWindow() {
    thread_ = std::thread([this] {
      HWND h = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
      id_ = GetCurrentThreadId();
      hwnd_ = h;
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      if (h) DestroyWindow(h);
    });
    (void)eventually([&] { return id_.load() != 0; }, 10);
  }
  ~OtherWindow() {
    while (id_.load() != 0 && !PostThreadMessageW(id_, WM_QUIT, 0, 0)) Sleep(10);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> id_{0};
  std::atomic<HWND> hwnd_{nullptr};
};

constexpr const char* title = "pad window test";

class PadWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the window (DISPLAY unset under Wine): run under xvfb-run";
    put(tmp / "Quillon CD/FILE0001.EXE", "MZ");
    prepare(a, tmp / "root");
    a.state.Game = tmp / "Quillon CD";
    a.found = "Chosen by you";
    ASSERT_TRUE(settleGame(a));
    slots.pad[1] = XINPUT_GAMEPAD{};  // a pad in the second slot, nothing held
  }

  // Slot 1 holds these buttons and this stick from the window's next tick on.
  bool set(WORD buttons, SHORT lx = 0, SHORT ly = 0) {
    return w.onWindow([=, this] {
              XINPUT_GAMEPAD g{};
              g.wButtons = buttons;
              g.sThumbLX = lx;
              g.sThumbLY = ly;
              slots.pad[1] = g;
              return true;
            })
        .value_or(false);
  }
  // Held for one tick, then let go.
  bool tap(WORD buttons, SHORT lx = 0, SHORT ly = 0) { return set(buttons, lx, ly) && set(0); }

  TempDir tmp;
  App a;
  Driven w{a};
  FedSlots slots;
};

}  // namespace

TEST_F(PadWindow, DrivesTheWindowThroughXInput) {
  std::thread driver([&] {
    [&] {
      WindowId win = 0;
      ASSERT_TRUE(eventually([&] { return (win = findWindow(title)) != 0; }, 20)) << "the window did not open";
      HWND hwnd = reinterpret_cast<HWND>(uintptr_t(win));
      (void)parkPointer();
      ASSERT_TRUE(focusWindow(win));
      // In front, and reading the pads (from the tick after the first frame).
      ASSERT_TRUE(eventually(
          [&] { return w.onWindow([&] { return GetForegroundWindow() == hwnd && slots.asked > 0; }).value_or(false); }, 20))
          << "the window is not in front, or reads no pad";

      const struct {
        WORD buttons;
        SHORT lx, ly;
        const char* what;
        const char* focus;
      } road[] = {
          {XINPUT_GAMEPAD_DPAD_UP, 0, 0, "D-pad up, the first press", "build"},
          {XINPUT_GAMEPAD_DPAD_UP, 0, 0, "D-pad up", "choose-root"},
          {0, 0, 32767, "stick up (XInput's y points up)", "choose-game"},
          {0, 0, -32768, "stick down", "choose-root"},
          {0, 10000, 0, "stick right, inside the dead zone", "choose-root"},
          {XINPUT_GAMEPAD_DPAD_RIGHT, 0, 0, "D-pad right, to nothing", "choose-root"},
      };
      for (const auto& r : road) {
        ASSERT_TRUE(tap(r.buttons, r.lx, r.ly)) << r.what;
        EXPECT_EQ(w.focus(), r.focus) << r.what;
      }

      // Another window in front: the pad is not ours meanwhile.
      {
        OtherWindow other;
        ASSERT_NE(other.hwnd(), nullptr);
        ASSERT_TRUE(focusWindow(WindowId(uintptr_t(other.hwnd()))));
        ASSERT_TRUE(eventually([&] { return w.onWindow([&] { return GetForegroundWindow() != hwnd; }).value_or(false); }, 10));
        ASSERT_TRUE(tap(XINPUT_GAMEPAD_DPAD_DOWN));
        EXPECT_EQ(w.focus(), "choose-root") << "a pad drove the window behind another";
        ASSERT_TRUE(focusWindow(win));
        ASSERT_TRUE(eventually([&] { return w.onWindow([&] { return GetForegroundWindow() == hwnd; }).value_or(false); }, 10));
      }
      ASSERT_TRUE(tap(XINPUT_GAMEPAD_DPAD_DOWN));
      EXPECT_EQ(w.focus(), "build");

      // The failure screen: B is "Back".
      ASSERT_TRUE(w.onWindow([&] {
                     std::lock_guard<std::mutex> lock(a.run.mu);
                     a.run.screen = Screen::fail;
                     a.run.reason = "The setup stopped.";
                     return true;
                   }).value_or(false));
      ASSERT_TRUE(tap(0));  // a frame of the failure screen is drawn meanwhile
      ASSERT_TRUE(tap(XINPUT_GAMEPAD_B));
      EXPECT_EQ(w.screen(), Screen::start);

      // Pulled out with up held: nothing held from the next tick on, the focus stays.
      ASSERT_TRUE(set(XINPUT_GAMEPAD_DPAD_UP));
      ASSERT_TRUE(w.onWindow([&] { return (w.pad.held & padUp) != 0; }).value_or(false)) << "up is not held";
      ASSERT_TRUE(w.onWindow([&] {
                     slots.pad[1].reset();
                     w.watchFrom = w.ticks + 1;
                     w.heldSince = 0;
                     return true;
                   }).value_or(false));
      std::string after = w.focus();
      ASSERT_TRUE(w.waitTicks(20, 700ms));
      EXPECT_EQ(w.focus(), after) << "the focus moved after the pad was pulled out";
      EXPECT_EQ(w.onWindow([&] { return w.heldSince; }).value_or(0xff), 0) << "buttons held after the pad was pulled out";

      // Plugged in again, and the system says devices changed: read at the next tick.
      ASSERT_TRUE(w.onWindow([&] {
                     slots.pad[1] = XINPUT_GAMEPAD{};
                     w.pressedSeen = 0;
                     return PostMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0) != 0;
                   }).value_or(false));
      ASSERT_TRUE(tap(XINPUT_GAMEPAD_DPAD_LEFT));  // a press that runs no button (nothing lies left)
      EXPECT_EQ(w.onWindow([&] { return w.pressedSeen; }).value_or(0), padLeft) << "the pad plugged in again was not read";
    }();
    w.stop = true;
  });
  WindowOptions ws;
  ws.title = title;
  Error e = runWindowWith(w, ws, &slots);
  driver.join();
  EXPECT_FALSE(e) << e.message();
}
