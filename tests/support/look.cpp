// Expected frames, pixel differences and kept pictures for the tests of real windows.
#include "support/look.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/error.h"
#include "core/os.h"
#include "core/path.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/png.h"
#include "platform/fs.h"

void prepareFrom(App& a, const std::string& manifestPath) {
  auto bytes = readFile(manifestPath);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  auto m = loadManifest(*bytes);
  ASSERT_TRUE(m.ok()) << m.error().message();
  a.m = std::move(*m);
  applyAccent(a);
  for (int i = 0; i < 3; i++) {
    auto src = builtinFont(i);
    ASSERT_TRUE(src.ok()) << src.error().message();
    a.srcs[size_t(i)] = *src;
  }
  a.k = 1;
}

void render(App& a, Canvas& img) {
  Frame f(int(900 * a.k), int(580 * a.k));
  a.Draw(f);
  rasterize(f, img);
}

Diff differ(const Canvas& got, const Canvas& want, int x0, int y0, int x1, int y1) {
  Diff d;
  if (got.width() != want.width() || got.height() != want.height()) {
    d.count = -1;
    return d;
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, got.width());
  y1 = std::min(y1, got.height());
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      Color g = got.at(x, y), w = want.at(x, y);
      if (g.r == w.r && g.g == w.g && g.b == w.b) continue;
      if (d.count++ == 0) {
        d.x = x;
        d.y = y;
        d.got = g;
        d.want = w;
      }
    }
  }
  return d;
}

std::string describe(const Diff& d) {
  if (d.count < 0) return "the pictures differ in size";
  if (d.count == 0) return "no pixel differs";
  return strf("%lld pixels differ, the first at (%d, %d): #%02x%02x%02x instead of #%02x%02x%02x",
              static_cast<long long>(d.count), d.x, d.y, d.got.r, d.got.g, d.got.b, d.want.r, d.want.g, d.want.b);
}

std::string keptPath(const std::string& file) {
  std::string folder = BUILD_DIR;
  if (windows && folder[0] == '/') folder = "Z:" + folder;  // Wine's drive for the host's root
  folder = join({folder, "window-shots"});
  (void)makeDirs(folder, 0755);
  return join({folder, file});
}

std::string keep(const std::string& name, const Canvas& img) {
  std::string p = keptPath(name + ".png");
  Error e = savePng(img, p);
  EXPECT_FALSE(e) << e.message();
  return p;
}
