// Repainting only what changed: sequences of frames painted one after another onto one canvas,
// each compared pixel for pixel with the same frame rasterized whole onto a new canvas, and the
// screen (which only receives the returned boxes) compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/repaint.h"
#include "support/screen.h"

namespace {

// A canvas that a repainter paints onto, in either of the windows' forms, and the screen that
// is shown only the boxes the repainter returns.
class Painted {
 public:
  explicit Painted(bool lentBgra) : lentBgra_(lentBgra) {}

  // Paints f (a copy) and checks the canvas and the screen against f rasterized whole. Returns
  // the pixels the boxes held, for checks of how little was painted.
  int64_t show(const Frame& f, const std::string& name) {
    SCOPED_TRACE(name);
    Canvas want;
    rasterize(f, want);
    size(f.width(), f.height());
    Frame moved = f;
    const std::vector<PixelBox>& boxes = painter.paint(moved, canvas);
    int64_t area = 0;
    for (const PixelBox& b : boxes) {
      EXPECT_GE(b.x0, 0);
      EXPECT_GE(b.y0, 0);
      EXPECT_LE(b.x1, canvas.width());
      EXPECT_LE(b.y1, canvas.height());
      EXPECT_FALSE(b.empty());
      area += b.area();
      for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++) screen[size_t(y) * size_t(canvas.width()) + size_t(x)] = canvas.at(x, y);
    }
    expectSame(want, name);
    return area;
  }

  void expectSame(const Canvas& want, const std::string& name) {
    int64_t bad = 0, unshown = 0;
    for (int y = 0; y < want.height(); y++) {
      for (int x = 0; x < want.width(); x++) {
        Color w = want.at(x, y);
        if (!(canvas.at(x, y) == w) && bad++ == 0)
          ADD_FAILURE() << name << ": the canvas differs at (" << x << ", " << y << ")";
        if (!(screen[size_t(y) * size_t(want.width()) + size_t(x)] == w) && unshown++ == 0)
          ADD_FAILURE() << name << ": the screen was not shown the change at (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(bad, 0) << name << ": pixels painted wrong";
    EXPECT_EQ(unshown, 0) << name << ": pixels changed but not presented";
  }

  Repainter painter;
  Canvas canvas;

 private:
  // A new size gives new pixels (a window's new surface) and a screen that shows nothing yet.
  void size(int w, int h) {
    if (w == canvas.width() && h == canvas.height()) return;
    screen.assign(size_t(w) * size_t(h), Color{1, 2, 3, 4});  // nothing ours
    if (!lentBgra_) {
      canvas.resize(w, h);
      return;
    }
    // The window's own pixels: BGRA, rows further apart than the width, holding garbage.
    const int stride = w * 4 + 20;
    mem.assign(size_t(stride) * size_t(h), 0x5A);
    canvas.lend(mem.data(), w, h, stride, Canvas::Order::BGRA);
  }

  bool lentBgra_;
  std::vector<Color> screen;
  std::vector<uint8_t> mem;
};

class RepaintScreens : public ScreenTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    a.paint.input.x = a.paint.input.y = -1;  // the cursor away from every button
    a.state.Game = tmp / "game";
    a.found = "Found in your Steam library";
    a.gameOk = true;
    a.run.start = std::chrono::system_clock::now() - std::chrono::seconds(754);
    a.run.lines = {"[2/11] Copying your copy of Skarrow 2 into game\\", "  Already in game\\ (skipping).", "",
               "[3/11] Velmire: analysing oskrel.exe (seconds)", "  Already done (skipping).", "",
               "[4/11] Velmire: finding every function (about 15 minutes, once)", "  Disassembling..."};
    a.run.step = 4;
    a.run.steps = 11;
    a.run.stepText = "Velmire: finding every function (about 15 minutes, once)";
  }
  // The next frame as the window would record it: one tick on.
  const Frame& next() {
    a.paint.frame++;
    return whole();
  }

  Painted painted{GetParam()};
};

// Every screen, the work screen's animation, the details shown and hidden, output arriving, the
// update notice appearing, hover, a new scale and back: each picture exactly the whole frame's.
// A fault in what a changed operation marks (anti-aliased edges, glyphs reaching past their
// origin, clips, operations inserted or removed) shows as pixels painted wrong or not shown.
TEST_P(RepaintScreens, EveryFrameIsTheWholeFramesPicture) {
  const int64_t all = 900 * 580;
  a.run.screen = Screen::start;
  EXPECT_EQ(painted.show(next(), "start, first frame"), all);
  EXPECT_EQ(painted.show(next(), "start again"), 0) << "an unchanged frame paints nothing";
  a.state.Game.clear();
  a.gameOk = false;
  painted.show(next(), "start, game not found");
  a.update.tag = "v0.2.0";
  a.update.url = "https://example.invalid/releases";
  int64_t notice = painted.show(next(), "update notice appears");
  EXPECT_GT(notice, 0);
  EXPECT_LT(notice, all / 8) << "the notice alone is painted";
  a.paint.input.x = 700;
  a.paint.input.y = 180;
  painted.show(next(), "hover on Choose folder");
  a.paint.input.x = a.paint.input.y = -1;
  painted.show(next(), "hover ends");

  a.run.screen = Screen::work;
  painted.show(next(), "work screen");
  int64_t most = 0;
  for (int i = 0; i < 95; i++) most = std::max(most, painted.show(next(), "sweep " + std::to_string(i)));
  EXPECT_LT(most, all / 20) << "a moving sweep repaints the bar, not the window";
  a.run.start -= std::chrono::seconds(1);
  int64_t second = painted.show(next(), "a second later");
  EXPECT_LT(second, all / 10);
  a.details = true;
  painted.show(next(), "details shown");
  for (int i = 0; i < 20; i++) {
    a.run.lines.push_back("  compiling recompiled/funcs_" + std::to_string(i) + ".c -O2 -fno-strict-aliasing");
    painted.show(next(), "output line " + std::to_string(i));  // the panel scrolls past 14 lines
  }
  a.run.lines.back() += " and more";
  painted.show(next(), "the open line grows");
  a.run.step = 5;
  a.run.stepText = "Velmire: writing the functions";
  painted.show(next(), "next step");
  a.details = false;
  painted.show(next(), "details hidden");

  a.run.screen = Screen::done;
  a.launchers = {a.repoDir() + "/Velmire (recomp).cmd", a.repoDir() + "/Skarrow 2 (recomp).cmd"};
  painted.show(next(), "done screen");
  a.msg = "Could not start it: the file is gone";
  painted.show(next(), "footer message");
  a.msg.clear();
  a.run.screen = Screen::fail;
  a.run.logPath = "x";
  a.run.reason = "the Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', "
             "then run Setup.cmd again.";
  painted.show(next(), "fail screen");
  a.update.tag.clear();
  painted.show(next(), "notice gone");

  // Another scale: a frame of another size, painted whole onto the new pixels.
  int sw = 0, sh = 0;
  a.layout(900, 580, 1.5, &sw, &sh);
  ASSERT_EQ(sw, 1350);
  EXPECT_EQ(painted.show(next(), "scale 1.5"), int64_t(1350) * 870);
  a.run.screen = Screen::work;
  for (int i = 0; i < 5; i++) painted.show(next(), "sweep at 1.5, " + std::to_string(i));
  a.layout(900, 580, 1, &sw, &sh);
  EXPECT_EQ(painted.show(next(), "scale 1 again"), all);
  painted.show(next(), "sweep at 1");
}

// A canvas whose pixels were lost (a new surface at the same size) is painted whole when told.
TEST_P(RepaintScreens, ForgottenPixelsArePaintedWhole) {
  a.run.screen = Screen::work;
  painted.show(next(), "first");
  painted.canvas.fill(Color{9, 9, 9, 255});
  painted.painter.forget();
  EXPECT_EQ(painted.show(whole(), "same frame after the pixels were lost"), 900 * 580);
  painted.show(next(), "sweep");
}

INSTANTIATE_TEST_SUITE_P(Canvas, RepaintScreens, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "LentBgra" : "OwnRgba"; });

// Changes of single operations that partial repainting gets wrong most easily, each a pair of
// frames: the second painted over the first, then compared with the second painted whole.
struct OpChange {
  const char* name;
  void (*before)(Frame&, Face&);
  void (*after)(Frame&, Face&);
};

const Color backC{16, 19, 26, 255}, redC{220, 40, 40, 255}, halfC{40, 200, 90, 128}, inkC{232, 234, 240, 255};

void base(Frame& f, Face& face) {
  f.fill(backC);
  f.rect(10.5f, 10.25f, 30, 20, redC);
  f.circle(80.3f, 30.7f, 12.4f, halfC);
  f.text(&face, "Wg\u00e9 fj", 20, 50, inkC);
  f.rect(0, 90, 160, 10, halfC);
}

const OpChange opChanges[] = {
    {"unchanged", base, base},
    {"rect moves by a fraction", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[1].x += 0.3f;
     }},
    {"rect moves far", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[1].x = 120;
       f.ops[1].y = 60;
     }},
    {"translucent circle grows over text", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[2].w = 30;
     }},
    {"text changes (glyphs reach left of and below their origin)", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[3].s = "jjy";
     }},
    {"text scrolls up", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[3].y -= 7.5f;
     }},
    {"two operations swap places", base,
     [](Frame& f, Face& face) {
       base(f, face);
       std::swap(f.ops[1], f.ops[2]);
     }},
    {"an operation inserted", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops.insert(f.ops.begin() + 2, Op{Op::Rect, 60, 5, 25, 70, Color{10, 90, 250, 200}, nullptr, {}});
     }},
    {"an operation removed", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops.erase(f.ops.begin() + 1);
     }},
    {"a clip appears around unchanged operations", base,
     [](Frame& f, Face& face) {
       f.fill(backC);
       f.clip(15.4f, 12.6f, 50, 50);
       f.rect(10.5f, 10.25f, 30, 20, redC);
       f.circle(80.3f, 30.7f, 12.4f, halfC);
       f.text(&face, "Wg\u00e9 fj", 20, 50, inkC);
       f.unclip();
       f.rect(0, 90, 160, 10, halfC);
     }},
    {"a clip moves",
     [](Frame& f, Face& face) {
       f.fill(backC);
       f.clip(0, 0, 60, 100);
       f.text(&face, "scrolled text", 5, 20, inkC);
       f.unclip();
     },
     [](Frame& f, Face& face) {
       f.fill(backC);
       f.clip(40, 0, 60, 100);
       f.text(&face, "scrolled text", 5, 20, inkC);
       f.unclip();
     }},
    {"the background colour changes", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[0].c = Color{30, 30, 30, 255};
     }},
    {"a frame without a fill after one with it", base,
     [](Frame& f, Face& face) {
       f.rect(10.5f, 10.25f, 30, 20, redC);
       f.text(&face, "no background", 20, 50, inkC);
     }},
    {"a frame without a fill changes",
     [](Frame& f, Face& face) { f.text(&face, "one", 20, 50, halfC); },
     [](Frame& f, Face& face) { f.text(&face, "two", 20, 50, halfC); }},
    {"a circle and a rect far outside, and one with NaN", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.circle(-1e30f, 5, 3, redC);
       f.rect(1e30f, 0, 5, 5, redC);
       f.rect(std::numeric_limits<float>::quiet_NaN(), 0, 5, 5, redC);
     }},
    {"text starting left of the canvas", base,
     [](Frame& f, Face& face) {
       base(f, face);
       f.ops[3].x = -25;
     }},
};

void PrintTo(const OpChange& c, std::ostream* os) { *os << c.name; }

class RepaintOps : public testing::TestWithParam<OpChange> {};

TEST_P(RepaintOps, SecondFrameIsItsWholePicture) {
  auto src = builtinFont(0);
  ASSERT_TRUE(src.ok()) << src.error().message();
  Face face(*src, 21);
  for (bool lent : {false, true}) {
    SCOPED_TRACE(lent ? "lent BGRA pixels" : "own RGBA pixels");
    Painted p(lent);
    Frame one(160, 100), two(160, 100);
    GetParam().before(one, face);
    GetParam().after(two, face);
    p.show(one, "before");
    int64_t area = p.show(two, "after");
    if (std::string(GetParam().name) == "unchanged") {
      EXPECT_EQ(area, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, RepaintOps, testing::ValuesIn(opChanges),
                         [](const testing::TestParamInfo<OpChange>& p) {
                           std::string n;
                           for (const char* c = p.param.name; *c; c++)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

// The canvas resized under the painter (a window made smaller or larger) gets the whole frame.
TEST(Repaint, NewCanvasSizeIsPaintedWhole) {
  Frame f(50, 40);
  f.fill(backC);
  f.rect(5, 5, 20, 20, redC);
  Repainter r;
  Canvas c(50, 40);
  Frame copy = f;
  EXPECT_EQ(r.paint(copy, c).size(), 1u);
  c.resize(70, 30);
  copy = f;
  const std::vector<PixelBox>& boxes = r.paint(copy, c);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (PixelBox{0, 0, 70, 30}));
  EXPECT_EQ(c.at(69, 29), backC);
  EXPECT_EQ(c.at(10, 10), redC);
}

// Whole mode (the benchmarks' reference) paints every changed frame whole, and still nothing for
// an unchanged one.
TEST(Repaint, WholeModePaintsChangedFramesWhole) {
  Repainter r;
  r.setWhole(true);
  Canvas c(50, 40);
  Frame f(50, 40);
  f.fill(backC);
  f.rect(5, 5, 2, 2, redC);
  Frame copy = f;
  r.paint(copy, c);
  copy = f;
  EXPECT_TRUE(r.paint(copy, c).empty());
  f.ops[1].x = 6;
  copy = f;
  const std::vector<PixelBox>& boxes = r.paint(copy, c);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (PixelBox{0, 0, 50, 40}));
}

}  // namespace
