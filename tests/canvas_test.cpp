// The canvas: blending, exact rectangle coverage, circle area, clipping, and the PNG encoder.
#include "gfx/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/png.h"
#include "platform/fs.h"
#include "support/tmp.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr Color black = rgb(0, 0, 0), white = rgb(255, 255, 255);

// Sum of the red channel over the canvas, in whole pixels (white drawn over black).
double covered(const Canvas& c) {
  double sum = 0;
  for (int y = 0; y < c.height(); y++)
    for (int x = 0; x < c.width(); x++) sum += c.at(x, y).r / 255.0;
  return sum;
}

}  // namespace

TEST(Canvas, FillReplacesAndAtReadsBack) {
  Canvas c(3, 2);
  EXPECT_EQ(c.at(0, 0), Color{});  // a new canvas is transparent black
  c.fill(Color{1, 2, 3, 4});
  EXPECT_EQ(c.at(2, 1), (Color{1, 2, 3, 4}));
  EXPECT_EQ(c.at(3, 0), Color{});  // outside reads as transparent
  EXPECT_EQ(c.at(-1, 0), Color{});
  c.resize(3, 2);  // same size keeps the pixels
  EXPECT_EQ(c.at(1, 1), (Color{1, 2, 3, 4}));
}

// Catches blending that treats the destination as opaque, or loses alpha.
TEST(Canvas, SourceOverBlending) {
  struct Case {
    Color dst, src;
    uint8_t cov;
    Color want;
  } cases[] = {
      {black, white, 255, white},
      {black, white, 0, black},
      {black, white, 128, rgb(128, 128, 128)},
      {black, Color{255, 255, 255, 128}, 255, rgb(128, 128, 128)},
      {rgb(0, 0, 255), Color{255, 0, 0, 255}, 64, rgb(64, 0, 191)},
      // Over a transparent pixel the colour stays whole and only the alpha is partial.
      {Color{}, Color{255, 0, 0, 255}, 128, Color{255, 0, 0, 128}},
      {Color{0, 0, 255, 128}, Color{255, 0, 0, 128}, 255, Color{170, 0, 85, 192}},
  };
  for (const Case& t : cases) {
    Canvas c(1, 1);
    c.fill(t.dst);
    c.blend(0, 0, t.src, t.cov);
    Color got = c.at(0, 0);
    EXPECT_NEAR(got.r, t.want.r, 1);
    EXPECT_NEAR(got.g, t.want.g, 1);
    EXPECT_NEAR(got.b, t.want.b, 1);
    EXPECT_NEAR(got.a, t.want.a, 1);
  }
}

// A rectangle with fractional edges covers each pixel by exactly its overlapping area.
TEST(Canvas, RectCoverageIsExactArea) {
  Canvas c(20, 12);
  c.fill(black);
  c.rect(10.25f, 5.5f, 3.5f, 2.0f, white);  // x 10.25 … 13.75, y 5.5 … 7.5
  struct Probe {
    int x, y;
    double area;
  } probes[] = {
      {10, 5, 0.75 * 0.5}, {11, 5, 0.5},  {13, 5, 0.75 * 0.5}, {10, 6, 0.75}, {11, 6, 1.0}, {12, 6, 1.0},
      {13, 6, 0.75},       {10, 7, 0.375}, {12, 7, 0.5},       {9, 6, 0},     {14, 6, 0},   {11, 4, 0},
      {11, 8, 0},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(c.at(p.x, p.y).r, std::lround(p.area * 255)) << "pixel " << p.x << "," << p.y;
  EXPECT_NEAR(covered(c), 3.5 * 2.0, 0.02);
}

TEST(Canvas, RectSubPixelAndNegativeSizes) {
  Canvas c(8, 8);
  c.fill(black);
  c.rect(2.25f, 3.25f, 0.5f, 0.5f, white);  // a quarter of one pixel
  EXPECT_EQ(c.at(2, 3).r, 64);
  Canvas d(8, 8), e(8, 8);
  d.fill(black);
  e.fill(black);
  d.rect(5.5f, 6.0f, -3.0f, -4.5f, white);  // extends left and up
  e.rect(2.5f, 1.5f, 3.0f, 4.5f, white);
  EXPECT_EQ(0, std::memcmp(d.pixels(), e.pixels(), 8 * 8 * 4));
}

TEST(Canvas, ShapesClipAtTheEdges) {
  Canvas c(10, 10);
  c.fill(black);
  c.rect(-5.5f, -5.5f, 8.0f, 30.0f, white);  // runs off the top, left and bottom
  c.circle(9.0f, 9.0f, 6.0f, white);         // runs off the right and bottom
  c.circle(-100.0f, 3.0f, 4.0f, white);      // wholly outside
  EXPECT_EQ(c.at(0, 0).r, 255);
  EXPECT_EQ(c.at(2, 9).r, 128);
  EXPECT_EQ(c.at(9, 9).r, 255);
  EXPECT_EQ(c.at(5, 0).r, 0);
}

// Total coverage of a disc stays within 1 % of π r² at any centre and radius; the pixels well
// inside are solid and those well outside untouched.
TEST(Canvas, CircleCoverageMatchesArea) {
  struct Case {
    float cx, cy, r;
  } cases[] = {{20, 20, 5}, {20.5f, 20.5f, 5}, {20.3f, 19.8f, 10}, {32.7f, 31.1f, 2.5f}, {40, 40, 37.3f}, {30.1f, 30.9f, 1.2f}};
  for (const Case& t : cases) {
    Canvas c(90, 90);
    c.fill(black);
    c.circle(t.cx, t.cy, t.r, white);
    double want = std::numbers::pi * double(t.r) * double(t.r);
    EXPECT_NEAR(covered(c), want, want * 0.01) << "r " << t.r;
    if (t.r > 1.5f) {
      EXPECT_EQ(c.at(int(t.cx), int(t.cy)).r, 255);
    }
    EXPECT_EQ(c.at(int(t.cx + t.r + 2), int(t.cy)).r, 0);
  }
  Canvas c(10, 10);
  c.fill(black);
  c.circle(5, 5, 0, white);
  c.circle(5, 5, -3, white);
  EXPECT_EQ(covered(c), 0);
}

// Coordinates far outside any int (a progress fill of 7.6e21 pixels puts a corner circle there),
// infinities and NaN: nothing is converted out of range (UBSan stops on that), shapes still clip
// exactly, and what cannot be placed is left out.
TEST(Canvas, HugeAndNonFiniteCoordinates) {
  const float big = 7.6e21f, inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  {
    Canvas c(10, 10);
    c.fill(black);
    c.circle(big, 5, 7, white);   // centre far to the right
    c.circle(-big, 5, 7, white);  // far to the left
    c.circle(5, big, 7, white);   // far below
    c.circle(5, -big, 7, white);  // far above
    for (float v : {inf, -inf, nan}) {
      c.circle(v, 5, 3, white);
      c.circle(5, v, 3, white);
      c.circle(5, 5, v, white);
      c.rect(v, 0, 3, 3, white);
      c.rect(0, 0, v, 3, white);
      c.rect(0, v, 3, 3, white);
      c.rect(0, 0, 3, v, white);
    }
    c.rect(-big, -big, big, big, white);  // ends exactly at 0: nothing
    EXPECT_EQ(covered(c), 0);
  }
  {
    // A disc far larger than the canvas covers all of it, and so does such a rectangle.
    Canvas c(10, 10);
    c.fill(black);
    c.circle(5, 5, big, white);
    EXPECT_EQ(covered(c), 100);
    Canvas e(10, 10);
    e.fill(black);
    e.rect(-big, -big, 2 * big, 2 * big, white);  // a rectangle over everything fills it
    EXPECT_EQ(covered(e), 100);
  }
}

TEST(Canvas, MaskBlendsThroughCoverage) {
  Canvas c(4, 4);
  c.fill(black);
  const uint8_t m[] = {255, 128, 0, 64};
  c.mask(-1, 3, m, 2, 2, 2, white);  // only the top-right mask pixel lands inside
  EXPECT_EQ(c.at(0, 3).r, 128);
  EXPECT_EQ(c.at(1, 3).r, 0);
  c.mask(2, 0, m, 2, 2, 2, Color{255, 255, 255, 128});  // the colour's alpha scales the mask
  EXPECT_EQ(c.at(2, 0).r, 128);
  EXPECT_EQ(c.at(3, 1).r, 32);
}

// A clip keeps every shape and mask inside its box (and the image): a rectangle, a disc and a
// mask that reach across it change nothing outside; fill ignores it; unclip restores the image.
TEST(Canvas, ClipKeepsDrawingInsideItsBox) {
  Canvas c(20, 20);
  c.fill(black);
  c.clip(5, 6, 15, 12);
  c.rect(0, 0, 20, 20, white);
  c.circle(10, 10, 30, white);
  std::vector<uint8_t> full(400, 255);
  c.mask(0, 0, full.data(), 20, 20, 20, white);
  c.blend(0, 0, white, 255);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(c.at(x, y).r, x >= 5 && x < 15 && y >= 6 && y < 12 ? 255 : 0) << x << "," << y;
  c.clip(-10, -10, 100, 3);  // held to the image
  c.rect(0, 0, 20, 20, rgb(0, 0, 255));
  EXPECT_EQ(c.at(0, 2), rgb(0, 0, 255));
  EXPECT_EQ(c.at(0, 3), black);
  c.fill(rgb(1, 1, 1));
  EXPECT_EQ(c.at(19, 19), rgb(1, 1, 1)) << "fill ignores the clip";
  c.unclip();
  c.rect(0, 0, 20, 20, white);
  EXPECT_EQ(c.at(19, 19), white);
}

// A frame's clip applies to the operations between it and its unclip, in whole pixels; the next
// frame starts unclipped.
TEST(Raster, ClipOperations) {
  Frame f(10, 10);
  f.fill(black);
  f.clip(2.4f, 2.6f, 4.0f, 4.0f);  // pixels 2 … 5 across, 3 … 6 down
  f.rect(0, 0, 10, 10, white);
  f.unclip();
  f.rect(9, 9, 1, 1, rgb(0, 0, 255));
  f.clip(0, 0, 1, 1);  // left open at the frame's end
  Canvas c;
  rasterize(f, c);
  EXPECT_EQ(c.at(2, 3), white);
  EXPECT_EQ(c.at(5, 6), white);
  EXPECT_EQ(c.at(1, 3), black);
  EXPECT_EQ(c.at(6, 6), black);
  EXPECT_EQ(c.at(2, 2), black);
  EXPECT_EQ(c.at(2, 7), black);
  EXPECT_EQ(c.at(9, 9), rgb(0, 0, 255));
  Frame g(10, 10);
  g.rect(0, 0, 10, 10, white);
  rasterize(g, c);
  EXPECT_EQ(c.at(9, 9), white);
}

TEST(Raster, PaintsTheOpsInOrder) {
  Frame f(6, 4);
  f.fill(rgb(1, 2, 3));
  f.rect(0, 0, 3, 4, rgb(200, 0, 0));
  f.circle(4, 2, 10, rgb(0, 200, 0));
  f.rect(5, 3, 1, 1, rgb(0, 0, 200));
  Canvas c;
  rasterize(f, c);
  EXPECT_EQ(c.width(), 6);
  EXPECT_EQ(c.height(), 4);
  EXPECT_EQ(c.at(0, 0), rgb(0, 200, 0));
  EXPECT_EQ(c.at(5, 3), rgb(0, 0, 200));
}

// Drawing into lent memory (a window's surface): RGBA or BGRA bytes, rows further apart than the
// width. The same frame gives the same pixels as on a canvas of its own, in the lent order, and
// the bytes between rows are left alone.
TEST(Raster, IntoLentPixelsOfEitherOrder) {
  Frame f(9, 7);
  f.fill(rgb(16, 19, 26));
  f.rect(1.25f, 0.5f, 5, 4, Color{200, 60, 10, 255});
  f.rect(2, 2, 6, 3, Color{10, 90, 250, 128});
  f.circle(5, 4, 2.7f, rgb(40, 220, 120));
  Canvas own;
  rasterize(f, own);
  for (Canvas::Order order : {Canvas::Order::RGBA, Canvas::Order::BGRA}) {
    const int stride = 9 * 4 + 12;
    std::vector<uint8_t> mem(size_t(stride) * 7, 0xAB);
    Canvas c;
    c.lend(mem.data(), 9, 7, stride, order);
    rasterize(f, c);
    EXPECT_EQ(c.pixels(), mem.data());
    for (int y = 0; y < 7; y++) {
      for (int x = 0; x < 9; x++) {
        EXPECT_EQ(c.at(x, y), own.at(x, y)) << x << "," << y;
        const uint8_t* p = &mem[size_t(y) * stride + size_t(x) * 4];
        Color want = own.at(x, y);
        if (order == Canvas::Order::BGRA) std::swap(want.r, want.b);
        EXPECT_EQ((Color{p[0], p[1], p[2], p[3]}), want) << x << "," << y;
      }
      for (int i = 9 * 4; i < stride; i++) EXPECT_EQ(mem[size_t(y) * stride + size_t(i)], 0xAB);
    }
    // Text too.
    auto src = builtinFont(0);
    ASSERT_TRUE(src.ok());
    Face face(*src, 6);
    Canvas plain(9, 7);
    face.draw(plain, "Wg", 0.25, 0, rgb(250, 200, 20));
    std::fill(mem.begin(), mem.end(), 0);
    c.lend(mem.data(), 9, 7, stride, order);
    face.draw(c, "Wg", 0.25, 0, rgb(250, 200, 20));
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 9; x++) EXPECT_EQ(c.at(x, y), plain.at(x, y)) << x << "," << y;
  }
}

// The PNG decodes back to the same pixels and lands on disk with the asked permissions.
TEST(Png, RoundTrip) {
  Canvas c(7, 5);
  c.fill(rgb(16, 19, 26));
  c.rect(1.5f, 1, 4, 3, Color{47, 168, 79, 255});
  c.blend(0, 0, Color{255, 0, 0, 255}, 100);
  std::string png = encodePng(c);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()), &w,
                                            &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(0, std::memcmp(px, c.pixels(), 7 * 5 * 4));
  stbi_image_free(px);

  TempDir tmp;
  std::string path = tmp / "shot.png";
  put(path, std::string(5000, 'x'));  // an existing longer file is truncated
  ASSERT_TRUE(savePng(c, path).ok());
  EXPECT_EQ(slurp(path), png);
  EXPECT_FALSE(savePng(c, tmp / "missing/shot.png").ok());
  EXPECT_FALSE(savePng(Canvas(), tmp / "empty.png").ok());
}
