// Reaching the real windows of a program under test: finding a top-level window by its title,
// reading what it shows, clicking in it and closing it the way a user would, and closing a
// message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Canvas;

// Whether a display is there for windows at all.
bool haveDisplay();
// Presses the default button of the message box titled caption, if one is open, and only of
// process pid when pid is not 0 (tests running side by side must not answer each other's boxes);
// true when it did.
bool answerMessageBox(const std::string& caption, long long pid = 0);

// A top-level window: an X11 window id or an HWND; 0 for none.
using WindowId = uint64_t;

// The shown top-level window titled exactly title (UTF-8) of process pid (any process when pid
// is 0); 0 when there is none.
WindowId findWindow(const std::string& title, long long pid = 0);
// Reads the window's inside (without frame or title bar) as it is on the display, pixel for
// pixel, into img (opaque RGBA); false when it cannot be read.
bool capture(WindowId w, Canvas& img);
// A left click (press and release) at (x, y) inside the window, in its own pixels, through the
// display's input like a real mouse; false when it could not be sent.
bool clickAt(WindowId w, int x, int y);
// Turns the mouse wheel over (x, y) inside the window by notches (above 0 away from the user, up
// a list): on X11 as presses of the pointer's buttons 4 and 5 through the display's input, on
// Windows as the window's own WM_MOUSEWHEEL messages. False when it could not be sent.
bool wheelAt(WindowId w, int x, int y, int notches);
// Moves the pointer out of the way (the display's top-left corner), so that no button of a
// window under test shows its hover colour; false when it could not be moved.
bool parkPointer();
// Presses and releases keys in the window, in order, each named as xdotool names it ("Tab",
// "Return", "space", "Escape"): on X11 through the display's input with the window focused; on
// Windows as the window's own key messages. False when they could not be sent.
bool pressKeys(WindowId w, const std::vector<std::string>& keys);
// Drops files and folders (full paths) on the window at (x, y) of its own pixels: on X11 as a
// drag source of the XDND protocol (the test process owns the selection and hands over the
// text/uri-list), on Windows as a WM_DROPFILES whose drop record is written into the window's
// process. False when the drop was not taken (on X11: not finished by the window).
bool dropOn(WindowId w, int x, int y, const std::vector<std::string>& paths);
// Makes the window's inside w × h of its own pixels, as a user or the system resizing it would
// (the window need not offer a border to drag); false when the request could not be made.
bool resizeWindow(WindowId w, int width, int height);
// Paints over the window's inside from outside, as a window moved away from it leaves it, then
// has the system ask the window to paint itself again (an Expose on X11, WM_PAINT of the whole
// inside on Windows); false when it could not be done.
bool spoil(WindowId w);
// Gives the window the keyboard focus, as a click on it would (pads, like keys, drive only the
// window in front); false when it could not be asked.
bool focusWindow(WindowId w);
// Asks the window to close as its close button does (WM_DELETE_WINDOW on X11, WM_CLOSE on
// Windows); false when the request could not be sent.
bool closeWindow(WindowId w);
