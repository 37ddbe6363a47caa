// Our CPU canvas: an RGBA image in device pixels with anti-aliased filled rectangles and circles,
// source-over blending, a whole-image fill and read-back. It owns its pixels, or draws straight
// into memory that a window lends it (its surface, in the surface's byte order), so that a frame
// needs no copy on its way to the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/color.h"

class Canvas {
 public:
  // The order of a pixel's 4 bytes in memory; alpha is always the last (not premultiplied).
  enum class Order { RGBA, BGRA };

  Canvas() = default;
  Canvas(int w, int h) { resize(w, h); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas(Canvas&& o) noexcept { *this = std::move(o); }
  Canvas& operator=(Canvas&& o) noexcept {
    w_ = std::exchange(o.w_, 0);
    h_ = std::exchange(o.h_, 0);
    stride_ = std::exchange(o.stride_, 0);
    cx0_ = std::exchange(o.cx0_, 0);
    cy0_ = std::exchange(o.cy0_, 0);
    cx1_ = std::exchange(o.cx1_, 0);
    cy1_ = std::exchange(o.cy1_, 0);
    bgr_ = std::exchange(o.bgr_, false);
    p_ = std::exchange(o.p_, nullptr);
    own_ = std::move(o.own_);  // the buffer moves with its address
    o.own_.clear();
    return *this;
  }

  // A new size clears the image to transparent black in pixels of its own (RGBA, rows 4 × w bytes
  // apart); the same size keeps the pixels, lent ones included.
  void resize(int w, int h);
  // Draws from now on into w × h pixels that the caller owns and keeps alive while they are in
  // use: rows stride bytes apart, in the given byte order. The pixels are left as they are.
  void lend(uint8_t* px, int w, int h, int stride, Order order);
  int width() const { return w_; }
  int height() const { return h_; }
  int stride() const { return stride_; }
  Order order() const { return bgr_ ? Order::BGRA : Order::RGBA; }
  // Rows top to bottom, stride() bytes apart, 4 bytes a pixel in order().
  const uint8_t* pixels() const { return p_; }
  uint8_t* pixels() { return p_; }
  // The pixel at (x, y); transparent black outside the image.
  Color at(int x, int y) const;

  // Limits every drawing operation below but fill to the pixels of [x0, x1) × [y0, y1) (and the
  // image) until the next clip or unclip; a new size or lent pixels end it too.
  void clip(int x0, int y0, int x1, int y1);
  void unclip() { clip(0, 0, w_, h_); }

  // Replaces every pixel with c, the clip ignored.
  void fill(Color c);
  // Replaces every pixel of [x0, x1) × [y0, y1) (within the image) with c, the clip ignored.
  void fill(Color c, int x0, int y0, int x1, int y1);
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
  uint8_t* row(int y) { return p_ + size_t(y) * size_t(stride_); }
  // c in the byte order of the pixels.
  Color stored(Color c) const { return bgr_ ? Color{c.b, c.g, c.r, c.a} : c; }

  int w_ = 0, h_ = 0, stride_ = 0;
  int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;  // the clip, inside the image
  bool bgr_ = false;
  uint8_t* p_ = nullptr;
  std::vector<uint8_t> own_;
};
