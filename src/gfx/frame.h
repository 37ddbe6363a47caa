// A recorded frame: the drawing operations that draw asked for, in device pixels. The window
// paints a frame onto its canvas only where it differs from the last one (gfx/repaint.h), so an
// unchanged frame costs nearly nothing; tests read the operations directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/color.h"

class Canvas;
class Face;

struct Op {
  enum Kind { Fill, Rect, Circle, Text, Clip } kind = Fill;
  // Rect: box; Circle: centre and radius in w; Text: origin; Clip: the box that the operations
  // after it draw in (whole pixels), or none when w is negative.
  float x = 0, y = 0, w = 0, h = 0;
  Color c;
  Face* face = nullptr;  // Text only
  std::string s;         // Text only
  bool operator==(const Op&) const = default;
};

class Frame {
 public:
  Frame() = default;
  Frame(int w, int h) : w_(w), h_(h) {}

  int width() const { return w_; }
  int height() const { return h_; }
  // Starts a new frame of the given size with no operations.
  void reset(int w, int h) {
    w_ = w;
    h_ = h;
    ops.clear();
    fonts = 0;
  }

  void fill(Color c) { ops.push_back(Op{Op::Fill, 0, 0, 0, 0, c, nullptr, {}}); }
  void rect(float x, float y, float w, float h, Color c) { ops.push_back(Op{Op::Rect, x, y, w, h, c, nullptr, {}}); }
  void circle(float cx, float cy, float r, Color c) { ops.push_back(Op{Op::Circle, cx, cy, r, 0, c, nullptr, {}}); }
  void text(Face* f, std::string s, float x, float y, Color c) {
    ops.push_back(Op{Op::Text, x, y, 0, 0, c, f, std::move(s)});
  }
  // The operations that follow draw only inside the box (rounded to whole pixels), until unclip.
  void clip(float x, float y, float w, float h) { ops.push_back(Op{Op::Clip, x, y, w, h, Color{}, nullptr, {}}); }
  void unclip() { ops.push_back(Op{Op::Clip, 0, 0, -1, -1, Color{}, nullptr, {}}); }

  bool operator==(const Frame& o) const { return w_ == o.w_ && h_ == o.h_ && fonts == o.fonts && ops == o.ops; }

  std::vector<Op> ops;
  // The generation of the system fonts that the text operations draw with (FontFallback): when
  // one arrives, the same operations draw other glyphs, so the frame is not the one before.
  uint64_t fonts = 0;

 private:
  int w_ = 0, h_ = 0;
};

// Paints the frame's operations onto the canvas, resizing it to the frame's size first.
void rasterize(const Frame& f, Canvas& dst);
// Paints the frame's operations onto the canvas as it is, whatever its size: what lies beyond the
// canvas is clipped at its right and bottom, never scaled, and a fill covers the whole canvas.
void paintOnto(const Frame& f, Canvas& dst);
// Paints one operation onto the canvas within the canvas's clip; a Clip operation does nothing
// here (its callers set the canvas's clip from it).
void paintOp(const Op& op, Canvas& dst);
