// The window and its frame loop, one implementation per system (SDL2 on Linux, Win32 on
// Windows): a fixed-size window whose close button is reported, 30 ticks a second, and the
// recorded frame repainted and presented only where it changed.
#pragma once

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
