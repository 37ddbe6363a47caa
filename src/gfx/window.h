// The window and its frame loop, one implementation per system (SDL2 on Linux, Win32 on
// Windows): a fixed-size window whose close button is reported, 30 ticks a second, and the
// recorded frame repainted and presented only where it changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

class Frame;

// The keys the installer answers to. Held keys repeat only Tab and BackTab.
enum class Key : uint8_t {
  Tab,      // Tab
  BackTab,  // Shift+Tab
  Enter,    // Return or the keypad's Enter
  Space,
  Escape,
  // Moves of the focus towards a side, which only a game pad gives (PadNav turns its directions
  // into these); the keyboard's arrows are not read.
  Up,
  Down,
  Left,
  Right,
};

// The buttons of a game pad that the installer reads, as bits of PadInput's masks. A and B are
// the pad's own (SDL's and XInput's A: the lower face button on an Xbox layout).
enum PadButton : uint8_t {
  padUp = 1 << 0,  // the D-pad's four directions
  padDown = 1 << 1,
  padLeft = 1 << 2,
  padRight = 1 << 3,
  padA = 1 << 4,
  padB = 1 << 5,
  padStart = 1 << 6,
};

// The game pads at one tick, all of them as one (any pad drives the window), and only while the
// window has the focus: a pad pressed for another program is nothing here, and a pad pulled out
// holds nothing.
struct PadInput {
  uint8_t held = 0;     // PadButton bits held down now
  // Bits that went down since the last tick. Where the system reports presses (SDL) a tap that
  // was over before the tick counts too; where pads are polled once a tick (XInput) a press counts
  // from the tick that sees it held.
  uint8_t pressed = 0;
  // The left stick of the pad that leans its stick furthest, each axis in -1 … 1 of its full
  // travel: x to the right, y down (as on the screen).
  float x = 0, y = 0;
};

// What the user did since the last tick.
struct Input {
  int x = 0, y = 0;      // the cursor in device pixels (where the click was, for a click)
  bool click = false;    // the left button went down since the last tick (a tap counts too)
  bool close = false;    // the close button was pressed
  double wheel = 0;      // the mouse wheel's turn, in notches: above 0 away from the user (up)
  bool focused = false;  // the window gained the keyboard focus (the user came back to it)
  std::vector<Key> keys;              // keys pressed, in order
  std::vector<std::string> drops;     // paths (UTF-8) of files and folders dropped on the window
  PadInput pad;                       // the game pads
  // When the tick's input was taken (the pads' held directions repeat by it); the default for
  // input made by hand.
  std::chrono::steady_clock::time_point at;
};

// What the loop drives; every call comes on the loop's thread, one at a time.
class WindowClient {
 public:
  virtual ~WindowClient() = default;
  // The screen size in device pixels for a window of w × h device-independent pixels at scale.
  virtual void layout(int w, int h, double scale, int* sw, int* sh) = 0;
  // One tick; false ends the loop (its regular termination).
  virtual bool tick(const Input& in) = 0;
  // Records one frame.
  virtual void draw(Frame& dst) = 0;
  // Whether the cursor should be the pointing hand.
  virtual bool hand() const = 0;
};

struct WindowOptions {
  std::string title;
  int w = 900, h = 580;  // device-independent pixels
  int tps = 30;
  // Called once on the loop's thread when the window exists, before the first tick. The work of
  // other threads starts here: opening the display may fork a helper (SDL's D-Bus connection
  // runs dbus-launch), and a child forked while another thread holds an allocator lock can
  // hang before its exec, and the window with it.
  std::function<void()> opened;
  // Paints and presents every changed frame whole instead of only where it changed: the
  // reference that the benchmarks measure partial repainting against.
  bool wholeFrames = false;
};

// Opens the window and runs the loop until tick returns false; an error means the loop could
// not start or ended abnormally.
Error runWindow(WindowClient& game, const WindowOptions& ws);
// The native handle of the window that runWindow shows (its HWND on Windows), for a dialog that
// it should own; null while none is open, and always null on systems whose dialogs are programs
// of their own. Any thread.
void* nativeWindow();
