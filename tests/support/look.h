// Comparing what a real window shows with what an App in the test process draws: the expected
// frame rendered the way the window renders it, the pixels that differ in a region, and copies of
// both pictures kept under the build folder for a person to look at.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "gfx/canvas.h"

// An App as start-up leaves it for the manifest in the JSON file at manifestPath (fonts loaded,
// accent applied, k = 1); fails the test when the manifest does not load.
void prepareFrom(App& a, const std::string& manifestPath);
// a's whole frame through Draw, rasterized into img.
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
