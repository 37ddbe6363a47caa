// Comparing what a real window shows with what an App in the test process draws: the expected
// frame rendered the way the window renders it, the pixels that differ in a region, the wait
// for a window to show a screen, and copies of the pictures kept under the build folder for a
// person to look at.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "gfx/canvas.h"
#include "support/ui.h"

// An App as start-up leaves it for the manifest in the JSON file at manifestPath (fonts loaded,
// the system's fonts behind them, accent applied, scale = 1); fails the test when the manifest does
// not load.
void prepareFrom(App& a, const std::string& manifestPath);
// a's whole frame through draw, rasterized into img. a is first brought to what the installer
// would show for its state: gameOk from a check of state.Game on this thread, doneDir (when unset)
// the build folder.
void render(App& a, Canvas& img);

// The pixels whose colour (alpha ignored) differs inside [x0, x1) × [y0, y1), and the first one.
struct Diff {
  int64_t count = 0;
  int x = -1, y = -1;
  Color got, want;
};
Diff differ(const Canvas& got, const Canvas& want, int x0 = 0, int y0 = 0, int x1 = INT_MAX, int y1 = INT_MAX);
// Text for a failure message: how many pixels differ and the first of them.
std::string describe(const Diff& d);

// Writes img as BUILD_DIR/window-shots/NAME.png (replacing it); the path written.
std::string keep(const std::string& name, const Canvas& img);
// The path of BUILD_DIR/window-shots/FILE, the folder made.
std::string keptPath(const std::string& file);

// Waits up to seconds until window w shows exactly what want draws. On the work screen the
// progress bar must match one phase of its sweep and the elapsed line one whole second since the
// test began, since both move by themselves. Keeps the picture seen as NAME.png, and on a mismatch
// the expected one as NAME-expected.png with a test failure that says how they differ; false
// when the screen did not show.
bool showsScreen(WindowId w, App& want, const std::string& name, double seconds = 15);
// Waits up to seconds until window w's inside is width × height and shows want's frame (not a work
// screen) as a window of that size must: the frame clipped at the right and bottom, never scaled,
// and the background colour beyond it. Keeps the picture seen as NAME.png; on a mismatch the
// expected one as NAME-expected.png with a test failure; false when it did not show.
bool showsClipped(WindowId w, App& want, int width, int height, const std::string& name, double seconds = 15);
