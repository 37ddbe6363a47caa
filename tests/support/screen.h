// Test helpers for the screens: an App with the built-in fonts at scale 1 and a small manifest,
// and readers over a recorded frame (its text operations and the shapes of one colour).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "support/tmp.h"

// An App as start-up would leave it, without the embedded manifest or the saved state: fonts
// loaded, scale = 1, a manifest for "Quillon (CD)" whose proof is FILE0001.EXE and whose setup serves
// every system, and the build root in a temporary folder.
// prepare fills a fresh App so; the build root is root.
void prepare(App& a, const std::string& root);
// Records one whole frame of a through draw into f.
void drawWhole(App& a, Frame& f);

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Draws the screen that screen names alone (no header), as draw does: the hit list starts afresh.
  Frame& screen();
  // The whole frame through draw.
  Frame& whole();
  // One tick with a click at the logical point (x, y).
  void click(int x, int y);

  TempDir tmp;
  App a;
  Frame f;
};

// The text operations of a frame, in drawing order.
std::vector<Op> texts(const Frame& f);
// The first text operation that draws s; nullptr when none does.
const Op* textOp(const Frame& f, const std::string& s);

// The bounding box of the rectangles and circles of one colour whose box lies inside the region
// (device pixels); `any` is false when there are none.
struct Box {
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box box(const Frame& f, Color c, float rx0 = -1e9f, float ry0 = -1e9f, float rx1 = 1e9f, float ry1 = 1e9f);
