// Game pads on Windows through XInput: the system's XInput loaded at run time (no DLL beside the
// .exe), the seam that the window reads the pads through (which tests feed with states of their
// own), and the polling of the four user slots into one tick's PadInput. Windows files only.
#pragma once

#include <windows.h>
#include <xinput.h>

#include <array>
#include <memory>

#include "base/error.h"
#include "gfx/window.h"

// The pads' states, slot by slot: XInputGetState of the system's XInput, or a test's.
class XInputSlots {
 public:
  virtual ~XInputSlots() = default;
  // As XInputGetState for user slot 0 … 3: ERROR_SUCCESS with *state filled, or another code
  // (ERROR_DEVICE_NOT_CONNECTED) for an empty slot. On the window's thread.
  virtual DWORD getState(DWORD slot, XINPUT_STATE* state) = 0;
};

// The system's XInput: xinput1_4.dll (Windows 8 and later), else xinput9_1_0.dll (Vista and
// later), each from the system folder only, never from the .exe's folder (which may be the
// player's Downloads, where any file of that name could lie). Null when neither loads.
std::unique_ptr<XInputSlots> loadXInput();

// The four user slots read once a tick into one PadInput. A connected slot is read every tick.
// XInputGetState of an empty slot is slow (the system looks for the device each time), and
// Microsoft advises against asking every frame: empty slots are asked every probeEvery ticks, and
// at every tick for probeAfterChange ticks after the system said that devices came or went (a pad
// plugged in is read at once, as soon as XInput has it).
class XInputPads {
 public:
  static constexpr int probeEvery = 60;        // 2 s at 30 ticks a second
  static constexpr int probeAfterChange = 30;  // 1 s

  // One tick. active: the window is the foreground window (a pad drives only the window in
  // front; in the background nothing is read and nothing comes out). devicesChanged: a
  // WM_DEVICECHANGE came since the last tick. A button already held when a slot is first read, or
  // when the window comes to the front, counts only once it has been let go and pressed again,
  // so that the A that started a game or pressed another window's button presses nothing here.
  PadInput poll(XInputSlots& slots, bool active, bool devicesChanged);

 private:
  struct Slot {
    bool connected = false;
    WORD ignored = 0;  // buttons held when the slot was first read, until let go
    WORD held = 0;     // the buttons that count, at the last read
  };
  std::array<Slot, XUSER_MAX_COUNT> slots_{};
  int sinceProbe_ = probeEvery;  // the first poll asks every slot
  int eager_ = 0;                // ticks left of asking every slot
  bool wasActive_ = false;
};

// runWindow with the pads read from slots (a test's; not owned) instead of the system's XInput.
// Either is taken up from the tick after the first frame was shown on, so that XInput never
// delays that frame; the system's is loaded on a thread of its own meanwhile.
Error runWindowWith(WindowClient& game, const WindowOptions& ws, XInputSlots* slots);
