// The CPU canvas: source-over blending in 8-bit integer arithmetic, rectangles with exact area
// coverage and circles whose edge pixels take their coverage from the disc's horizontal chords.
#include "gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// round(x / 255) for x in 0 … 255 × 255, without a division.
inline uint32_t div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Source-over of c at effective alpha a (0 … 255) onto the pixel p.
inline void over(uint8_t* p, Color c, uint32_t a) {
  if (a == 0) return;
  if (a == 255) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
    return;
  }
  uint32_t na = 255 - a;
  uint32_t da = p[3];
  if (da == 255) {  // the usual case: everything is drawn over the opaque background
    p[0] = uint8_t(div255(c.r * a + p[0] * na));
    p[1] = uint8_t(div255(c.g * a + p[1] * na));
    p[2] = uint8_t(div255(c.b * a + p[2] * na));
    return;
  }
  // Straight (not premultiplied) alpha: weigh each side by its own alpha.
  uint32_t db = div255(da * na);  // the destination's share
  uint32_t oa = a + db;
  if (oa == 0) return;
  p[0] = uint8_t((c.r * a + p[0] * db + oa / 2) / oa);
  p[1] = uint8_t((c.g * a + p[1] * db + oa / 2) / oa);
  p[2] = uint8_t((c.b * a + p[2] * db + oa / 2) / oa);
  p[3] = uint8_t(oa);
}

inline uint32_t alphaOf(Color c, double coverage) {
  return uint32_t(std::lround(double(c.a) * std::clamp(coverage, 0.0, 1.0)));
}

// The length of [a0, a1) ∩ [i, i + 1).
inline double overlap(double a0, double a1, int i) {
  return std::max(0.0, std::min(a1, double(i) + 1) - std::max(a0, double(i)));
}

}  // namespace

void Canvas::resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  stride_ = w * 4;
  bgr_ = false;
  own_.assign(size_t(w) * size_t(h) * 4, 0);
  p_ = own_.data();
  unclip();
}

void Canvas::lend(uint8_t* px, int w, int h, int stride, Order order) {
  own_ = {};
  w_ = std::max(w, 0);
  h_ = std::max(h, 0);
  stride_ = stride;
  bgr_ = order == Order::BGRA;
  p_ = px;
  unclip();
}

void Canvas::clip(int x0, int y0, int x1, int y1) {
  cx0_ = std::clamp(x0, 0, w_);
  cy0_ = std::clamp(y0, 0, h_);
  cx1_ = std::clamp(x1, cx0_, w_);
  cy1_ = std::clamp(y1, cy0_, h_);
}

Color Canvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color{};
  const uint8_t* p = p_ + size_t(y) * size_t(stride_) + size_t(x) * 4;
  return stored(Color{p[0], p[1], p[2], p[3]});
}

void Canvas::fill(Color c) { fill(c, 0, 0, w_, h_); }

void Canvas::fill(Color c, int x0, int y0, int x1, int y1) {
  x0 = std::clamp(x0, 0, w_);
  y0 = std::clamp(y0, 0, h_);
  x1 = std::clamp(x1, x0, w_);
  y1 = std::clamp(y1, y0, h_);
  if (x0 == x1 || y0 == y1) return;
  c = stored(c);
  uint8_t px[4] = {c.r, c.g, c.b, c.a};
  uint32_t v;
  std::memcpy(&v, px, 4);
  for (int y = y0; y < y1; y++) {
    uint32_t* d = reinterpret_cast<uint32_t*>(row(y));
    std::fill(d + x0, d + x1, v);
  }
}

void Canvas::blend(int x, int y, Color c, uint8_t coverage) {
  if (x < cx0_ || y < cy0_ || x >= cx1_ || y >= cy1_) return;
  c = stored(c);
  over(row(y) + size_t(x) * 4, c, div255(uint32_t(c.a) * coverage));
}

void Canvas::mask(int x, int y, const uint8_t* m, int w, int h, int stride, Color c) {
  c = stored(c);
  int x0 = std::max(x, cx0_), y0 = std::max(y, cy0_);
  int x1 = std::min(x + w, cx1_), y1 = std::min(y + h, cy1_);
  for (int py = y0; py < y1; py++) {
    const uint8_t* row = m + size_t(py - y) * size_t(stride) + (x0 - x);
    uint8_t* d = this->row(py) + size_t(x0) * 4;
    for (int px = x0; px < x1; px++, d += 4) {
      uint32_t v = *row++;
      if (v == 0) continue;
      if (c.a == 255 && d[3] == 255) {  // text on the opaque window: the common case, inlined
        if (v == 255) {
          d[0] = c.r;
          d[1] = c.g;
          d[2] = c.b;
        } else {
          uint32_t nv = 255 - v;
          d[0] = uint8_t(div255(c.r * v + d[0] * nv));
          d[1] = uint8_t(div255(c.g * v + d[1] * nv));
          d[2] = uint8_t(div255(c.b * v + d[2] * nv));
        }
        continue;
      }
      over(d, c, div255(uint32_t(c.a) * v));
    }
  }
}

void Canvas::rect(float xf, float yf, float wf, float hf, Color c) {
  double x0 = xf, y0 = yf, x1 = double(xf) + wf, y1 = double(yf) + hf;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  x0 = std::max(x0, double(cx0_));
  y0 = std::max(y0, double(cy0_));
  x1 = std::min(x1, double(cx1_));
  y1 = std::min(y1, double(cy1_));
  if (x0 >= x1 || y0 >= y1 || c.a == 0) return;
  c = stored(c);
  int ix0 = int(std::floor(x0)), ix1 = int(std::ceil(x1));
  int iy0 = int(std::floor(y0)), iy1 = int(std::ceil(y1));

  // Coverage of a pixel = its column's horizontal overlap × its row's vertical overlap.
  thread_local std::vector<double> cols;
  cols.resize(size_t(ix1 - ix0));
  for (int i = ix0; i < ix1; i++) cols[size_t(i - ix0)] = overlap(x0, x1, i);
  // Columns whose overlap is whole: written directly in full rows.
  int fx0 = int(std::ceil(x0)), fx1 = int(std::floor(x1));

  uint8_t pat[4] = {c.r, c.g, c.b, 255};
  uint32_t solid;
  std::memcpy(&solid, pat, 4);
  for (int y = iy0; y < iy1; y++) {
    double cy = overlap(y0, y1, y);
    uint8_t* row = this->row(y);
    if (cy >= 1.0 && c.a == 255 && fx0 < fx1) {
      for (int x = ix0; x < fx0; x++) over(row + size_t(x) * 4, c, alphaOf(c, cols[size_t(x - ix0)]));
      std::fill(reinterpret_cast<uint32_t*>(row) + fx0, reinterpret_cast<uint32_t*>(row) + fx1, solid);
      for (int x = std::max(fx1, fx0); x < ix1; x++) over(row + size_t(x) * 4, c, alphaOf(c, cols[size_t(x - ix0)]));
      continue;
    }
    for (int x = ix0; x < ix1; x++) over(row + size_t(x) * 4, c, alphaOf(c, cols[size_t(x - ix0)] * cy));
  }
}

void Canvas::circle(float cxf, float cyf, float rf, Color c) {
  double cx = cxf, cy = cyf, r = rf;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r <= 0 || c.a == 0) return;
  c = stored(c);
  // Every coordinate is clamped to the canvas (give or take a pixel) while it is still a double:
  // a float's range is far beyond an int's, and a disc far off or far larger than the canvas
  // must neither overflow an int nor be drawn differently from one that just reaches past it.
  const double X0 = cx0_, Y0 = cy0_, W = cx1_, H = cy1_;
  double top = std::clamp(std::floor(cy - r), Y0, H), bottom = std::clamp(std::ceil(cy + r), Y0, H);
  int iy0 = int(top), iy1 = int(bottom);
  if (double(iy0) >= cy + r || iy1 <= iy0) return;
  const double r2 = r * r;
  constexpr int S = 16;  // sample rows per pixel row
  double l[S], rt[S];    // each sample row's chord [l, rt); empty when l >= rt

  for (int y = iy0; y < iy1; y++) {
    // Chords of the sample rows, and the row's outer extent.
    double lo = cx, hi = cx;
    bool any = false;
    for (int j = 0; j < S; j++) {
      double dy = double(y) + (j + 0.5) / S - cy;
      double q = r2 - dy * dy;
      if (q <= 0) {
        l[j] = rt[j] = cx;
        continue;
      }
      double s = std::sqrt(q);
      l[j] = cx - s;
      rt[j] = cx + s;
      lo = std::min(lo, l[j]);
      hi = std::max(hi, rt[j]);
      any = true;
    }
    if (!any) continue;
    // Pixels wholly inside the disc: both corners of the row's farther edge are inside.
    double dyFar = std::max(std::abs(double(y) - cy), std::abs(double(y) + 1 - cy));
    int in0 = 1, in1 = 0;
    if (dyFar < r) {
      double s = std::sqrt(r2 - dyFar * dyFar);
      in0 = int(std::clamp(std::ceil(cx - s), X0 - 1, W + 1));
      in1 = int(std::clamp(std::floor(cx + s), X0 - 1, W + 1));  // columns in0 … in1 - 1 are inside
    }
    int x0 = int(std::clamp(std::floor(lo), X0, W)), x1 = int(std::clamp(std::ceil(hi), X0, W));
    uint8_t* row = this->row(y);
    for (int x = x0; x < x1; x++) {
      if (x >= in0 && x < in1) {
        over(row + size_t(x) * 4, c, c.a);
        continue;
      }
      double cov = 0;
      for (int j = 0; j < S; j++) cov += overlap(l[j], rt[j], x);
      over(row + size_t(x) * 4, c, alphaOf(c, cov / S));
    }
  }
}
