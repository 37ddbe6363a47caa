// Our CPU canvas: an RGBA image in device pixels with anti-aliased filled rectangles and circles,
// source-over blending, a whole-image fill and read-back. Both builds present it as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "core/color.h"

class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h) { resize(w, h); }

  void resize(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  // Rows top to bottom, 4 bytes a pixel in the order R, G, B, A.
  const uint8_t* pixels() const { return px_.data(); }
  uint8_t* pixels() { return px_.data(); }
  Color at(int x, int y) const;

  void fill(Color c);
  // Exact area coverage at fractional edges.
  void rect(float x, float y, float w, float h, Color c);
  void circle(float cx, float cy, float r, Color c);
  // Blends c scaled by an 8-bit coverage value into one pixel (clipped).
  void blend(int x, int y, Color c, uint8_t coverage);

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
};
