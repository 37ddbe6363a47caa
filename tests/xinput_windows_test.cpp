// The Windows pads through their seam: XInput states fed slot by slot, read tick by tick into
// the PadInput the App gets: XInput's buttons and thumb stick in our terms, a pad plugged in or
// pulled out, a button held before the window could see it, the window behind another, and how
// seldom empty slots are asked (XInputGetState of an empty slot is slow on Windows). Also the
// system's XInput as this system has it.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gfx/xinput_windows.h"

namespace {

// Slots with the states a test sets; counts how often each was asked.
class FakeSlots : public XInputSlots {
 public:
  DWORD getState(DWORD slot, XINPUT_STATE* s) override {
    if (slot >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    asked[slot]++;
    if (!state[slot]) return ERROR_DEVICE_NOT_CONNECTED;
    *s = *state[slot];
    return ERROR_SUCCESS;
  }
  void set(DWORD slot, WORD buttons, SHORT lx = 0, SHORT ly = 0) {
    XINPUT_STATE s{};
    s.dwPacketNumber = ++packet;
    s.Gamepad.wButtons = buttons;
    s.Gamepad.sThumbLX = lx;
    s.Gamepad.sThumbLY = ly;
    state[slot] = s;
  }
  void unplug(DWORD slot) { state[slot].reset(); }

  std::array<std::optional<XINPUT_STATE>, XUSER_MAX_COUNT> state;
  std::array<int, XUSER_MAX_COUNT> asked{};
  DWORD packet = 0;
};

// Each XInput button as the installer reads it: the D-pad's four, A, B and Start; the rest are
// nothing. Fed held at a tick after one with nothing held, so each counts as pressed too.
TEST(XInputPads, ButtonsInOurTerms) {
  const struct {
    WORD xinput;
    uint8_t want;
  } cases[] = {
      {XINPUT_GAMEPAD_DPAD_UP, padUp},
      {XINPUT_GAMEPAD_DPAD_DOWN, padDown},
      {XINPUT_GAMEPAD_DPAD_LEFT, padLeft},
      {XINPUT_GAMEPAD_DPAD_RIGHT, padRight},
      {XINPUT_GAMEPAD_A, padA},
      {XINPUT_GAMEPAD_B, padB},
      {XINPUT_GAMEPAD_START, padStart},
      {XINPUT_GAMEPAD_X, 0},
      {XINPUT_GAMEPAD_Y, 0},
      {XINPUT_GAMEPAD_BACK, 0},
      {XINPUT_GAMEPAD_LEFT_SHOULDER, 0},
      {XINPUT_GAMEPAD_RIGHT_SHOULDER, 0},
      {XINPUT_GAMEPAD_LEFT_THUMB, 0},
      {XINPUT_GAMEPAD_RIGHT_THUMB, 0},
      {XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_X, padA | padLeft},
  };
  for (const auto& c : cases) {
    FakeSlots slots;
    XInputPads pads;
    slots.set(2, 0);
    (void)pads.poll(slots, true, false);
    slots.set(2, c.xinput);
    PadInput p = pads.poll(slots, true, false);
    EXPECT_EQ(p.held, c.want) << std::hex << c.xinput;
    EXPECT_EQ(p.pressed, c.want) << std::hex << c.xinput;
    p = pads.poll(slots, true, false);
    EXPECT_EQ(p.held, c.want) << std::hex << c.xinput;
    EXPECT_EQ(p.pressed, 0) << std::hex << c.xinput << ": still held is no new press";
  }
}

// The left thumb stick to -1 … 1, y turned to point down; of two pads the one leaning further.
TEST(XInputPads, ThumbStick) {
  const struct {
    SHORT lx, ly;
    float x, y;
  } cases[] = {
      {0, 0, 0, 0},         {32767, 0, 1, 0},    {-32768, 0, -1, 0}, {0, 32767, 0, -1},
      {0, -32768, 0, 1},    {16384, 0, 16384.0f / 32767, 0},
  };
  for (const auto& c : cases) {
    FakeSlots slots;
    XInputPads pads;
    slots.set(0, 0, c.lx, c.ly);
    PadInput p = pads.poll(slots, true, false);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.lx << "," << c.ly;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.lx << "," << c.ly;
  }
  FakeSlots slots;
  XInputPads pads;
  slots.set(0, 0, 9000, 0);
  slots.set(3, 0, 0, 20000);
  PadInput p = pads.poll(slots, true, false);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, -20000.0f / 32767);
}

// Tick by tick: what each slot holds (-1 for an empty slot), whether the window is in front and
// whether devices changed, and what comes out. The faults these catch: a button held before the
// slot was first read (or before the window came to the front) taken as a press, a pad pulled
// out leaving its buttons held, a window behind another driven by the pad, two pads not merged.
TEST(XInputPads, PluggedPulledAndBehind) {
  struct Tick {
    std::array<int, 4> buttons;  // per slot: its wButtons, or -1 for empty
    bool active;
    bool changed;
    uint8_t held, pressed;
  };
  const WORD A = XINPUT_GAMEPAD_A, DOWN = XINPUT_GAMEPAD_DPAD_DOWN;
  const struct {
    const char* what;
    std::vector<Tick> ticks;
  } cases[] = {
      {"A held when first read counts only once pressed again",
       {{{A, -1, -1, -1}, true, false, 0, 0},
        {{A, -1, -1, -1}, true, false, 0, 0},
        {{0, -1, -1, -1}, true, false, 0, 0},
        {{A, -1, -1, -1}, true, false, padA, padA}}},
      {"pulled out while held: nothing held",
       {{{0, -1, -1, -1}, true, false, 0, 0},
        {{DOWN, -1, -1, -1}, true, false, padDown, padDown},
        {{-1, -1, -1, -1}, true, true, 0, 0},
        {{-1, -1, -1, -1}, true, false, 0, 0}}},
      {"plugged in again with the button still down",
       {{{0, -1, -1, -1}, true, false, 0, 0},
        {{-1, -1, -1, -1}, true, true, 0, 0},
        {{DOWN, -1, -1, -1}, true, true, 0, 0},
        {{DOWN, -1, -1, -1}, true, false, 0, 0},
        {{0, -1, -1, -1}, true, false, 0, 0},
        {{DOWN, -1, -1, -1}, true, false, padDown, padDown}}},
      {"behind another window: nothing, and A held on coming back presses nothing",
       {{{0, -1, -1, -1}, true, false, 0, 0},
        {{A | DOWN, -1, -1, -1}, false, false, 0, 0},
        {{A | DOWN, -1, -1, -1}, true, false, 0, 0},
        {{A, -1, -1, -1}, true, false, 0, 0},
        {{0, -1, -1, -1}, true, false, 0, 0},
        {{A, -1, -1, -1}, true, false, padA, padA}}},
      {"two pads as one",
       {{{0, -1, 0, -1}, true, false, 0, 0},
        {{A, -1, DOWN, -1}, true, false, padA | padDown, padA | padDown},
        {{A, -1, 0, -1}, true, false, padA, 0}}},
  };
  for (const auto& c : cases) {
    FakeSlots slots;
    XInputPads pads;
    int n = 0;
    for (const Tick& t : c.ticks) {
      for (DWORD s = 0; s < 4; s++) {
        if (t.buttons[s] < 0) slots.unplug(s);
        else slots.set(s, WORD(t.buttons[s]));
      }
      PadInput p = pads.poll(slots, t.active, t.changed);
      EXPECT_EQ(p.held, t.held) << c.what << ", tick " << n;
      EXPECT_EQ(p.pressed, t.pressed) << c.what << ", tick " << n;
      n++;
    }
  }
}

// Empty slots are asked on the first tick, then every probeEvery ticks, and at every tick for
// probeAfterChange ticks after devices changed; a connected slot at every tick; none behind
// another window. So a pad plugged in is read at the tick that the system's word of it arrives
// (or within probeEvery ticks without one).
TEST(XInputPads, EmptySlotsAreAskedSeldom) {
  FakeSlots slots;
  XInputPads pads;
  slots.set(0, 0);
  (void)pads.poll(slots, true, false);
  EXPECT_EQ(slots.asked, (std::array<int, 4>{1, 1, 1, 1}));
  for (int i = 1; i < XInputPads::probeEvery; i++) (void)pads.poll(slots, true, false);
  EXPECT_EQ(slots.asked, (std::array<int, 4>{XInputPads::probeEvery, 1, 1, 1}));
  (void)pads.poll(slots, true, false);
  EXPECT_EQ(slots.asked, (std::array<int, 4>{XInputPads::probeEvery + 1, 2, 2, 2}));

  // Behind another window nothing is asked.
  slots.asked = {};
  for (int i = 0; i < 10; i++) (void)pads.poll(slots, false, false);
  EXPECT_EQ(slots.asked, (std::array<int, 4>{0, 0, 0, 0}));
  (void)pads.poll(slots, true, false);  // back in front: every slot afresh
  EXPECT_EQ(slots.asked, (std::array<int, 4>{1, 1, 1, 1}));

  // A pad plugged into slot 1: with the system's word of it, read at that tick; its slot is asked
  // at every tick from then on, the empty ones for probeAfterChange ticks.
  slots.asked = {};
  slots.set(1, XINPUT_GAMEPAD_DPAD_UP, 0, 0);
  (void)pads.poll(slots, true, true);
  EXPECT_EQ(slots.asked, (std::array<int, 4>{1, 1, 1, 1}));
  for (int i = 1; i < XInputPads::probeAfterChange + 5; i++) (void)pads.poll(slots, true, false);
  const int n = XInputPads::probeAfterChange + 5;
  EXPECT_EQ(slots.asked, (std::array<int, 4>{n, n, XInputPads::probeAfterChange, XInputPads::probeAfterChange}));
  slots.set(1, 0);
  (void)pads.poll(slots, true, false);
  slots.set(1, XINPUT_GAMEPAD_DPAD_UP);
  EXPECT_EQ(pads.poll(slots, true, false).pressed, padUp);

  // Without the system's word: found at the next round of empty slots.
  FakeSlots quiet;
  XInputPads later;
  (void)later.poll(quiet, true, false);
  quiet.set(3, 0);
  int ticks = 0;
  while (quiet.asked[3] < 2 && ticks < 10 * XInputPads::probeEvery) {
    (void)later.poll(quiet, true, false);
    ticks++;
  }
  EXPECT_EQ(ticks, XInputPads::probeEvery);
}

// The system's own XInput (Wine's under Wine): it loads from the system folder and answers for
// the four slots, each with a pad or with "not connected".
TEST(XInputPads, SystemXInputLoads) {
  std::unique_ptr<XInputSlots> sys = loadXInput();
  ASSERT_NE(sys, nullptr) << "neither xinput1_4.dll nor xinput9_1_0.dll loaded from the system folder";
  for (DWORD i = 0; i < XUSER_MAX_COUNT; i++) {
    XINPUT_STATE s{};
    DWORD r = sys->getState(i, &s);
    EXPECT_TRUE(r == ERROR_SUCCESS || r == ERROR_DEVICE_NOT_CONNECTED) << i << ": " << r;
  }
}

}  // namespace
