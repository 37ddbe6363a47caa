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

  // A new size clears the image to transparent black; the same size keeps the pixels.
  void resize(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  // Rows top to bottom, 4 bytes a pixel in the order R, G, B, A (not premultiplied).
  const uint8_t* pixels() const { return px_.data(); }
  uint8_t* pixels() { return px_.data(); }
  // The pixel at (x, y); transparent black outside the image.
  Color at(int x, int y) const;

  // Replaces every pixel with c.
  void fill(Color c);
  // Exact area coverage at fractional edges; a negative width or height extends to the left or up.
  void rect(float x, float y, float w, float h, Color c);
  // Coverage of each edge pixel from its exact horizontal overlap with the disc, sampled on 16
  // rows per pixel. Nothing for r <= 0.
  void circle(float cx, float cy, float r, Color c);
  // Blends c scaled by an 8-bit coverage value into one pixel (clipped).
  void blend(int x, int y, Color c, uint8_t coverage);
  // Blends c through a w × h coverage mask whose top-left pixel lands on (x, y) (clipped).
  void mask(int x, int y, const uint8_t* m, int w, int h, int stride, Color c);

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
};
