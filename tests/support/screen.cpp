// Test helpers for the screens: the App fixture and readers over a recorded frame.
#include "support/screen.h"

#include <algorithm>

#include "gfx/font.h"

void prepare(App& a, const std::string& root) {
  for (int i = 0; i < 3; i++) {
    auto src = builtinFont(i);
    ASSERT_TRUE(src.ok()) << src.error().message();
    a.paint.fontSources[size_t(i)] = *src;
  }
  a.paint.scale = 1;
  a.manifest.Title = "Quillon";
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Game.Name = "Quillon (CD)";
  a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
  // A setup for every system: without one the screens say that no build can run.
  a.manifest.Setup = {{"default", {"sh", "setup.sh", "{game}"}}};
  a.state.Root = root;
}

void drawWhole(App& a, Frame& f) {
  f.reset(int(900 * a.paint.scale), int(580 * a.paint.scale));
  a.restate();  // tests write the state between frames, outside any action
  a.draw(f);
}

void ScreenTest::SetUp() { prepare(a, tmp / "root"); }

Frame& ScreenTest::screen() {
  f.reset(int(900 * a.paint.scale), int(580 * a.paint.scale));
  a.restate();  // tests write the state between frames, outside any action
  a.paint.nextHits = {};
  a.paint.hover = false;
  // As draw does: the screens draw from a copy of the build run.
  const BuildView shown = a.run.view();
  a.drawScreen(f, shown);
  return f;
}

Frame& ScreenTest::whole() {
  drawWhole(a, f);
  return f;
}

void ScreenTest::click(int x, int y) {
  Input in;
  in.x = int(x * a.paint.scale);
  in.y = int(y * a.paint.scale);
  in.click = true;
  ASSERT_TRUE(a.tick(in));
}

std::vector<Op> texts(const Frame& f) {
  std::vector<Op> out;
  for (const Op& o : f.ops)
    if (o.kind == Op::Text) out.push_back(o);
  return out;
}

const Op* textOp(const Frame& f, const std::string& s) {
  for (const Op& o : f.ops)
    if (o.kind == Op::Text && o.s == s) return &o;
  return nullptr;
}

Box box(const Frame& f, Color c, float rx0, float ry0, float rx1, float ry1) {
  Box b;
  for (const Op& o : f.ops) {
    if (!(o.c == c)) continue;
    float x0, y0, x1, y1;
    if (o.kind == Op::Rect) {
      x0 = o.x, y0 = o.y, x1 = o.x + o.w, y1 = o.y + o.h;
    } else if (o.kind == Op::Circle) {
      x0 = o.x - o.w, y0 = o.y - o.w, x1 = o.x + o.w, y1 = o.y + o.w;
    } else {
      continue;
    }
    if (x0 < rx0 || y0 < ry0 || x1 > rx1 || y1 > ry1) continue;
    if (!b.any) {
      b = Box{true, x0, y0, x1, y1};
    } else {
      b.x0 = std::min(b.x0, x0);
      b.y0 = std::min(b.y0, y0);
      b.x1 = std::max(b.x1, x1);
      b.y1 = std::max(b.y1, y1);
    }
  }
  return b;
}
