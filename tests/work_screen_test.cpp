// The work screen: the step line, the progress fill and sweep, the elapsed time and the details
// panel, read from the recorded frame; and the written form of elapsed seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/elapsed.h"
#include "gfx/canvas.h"
#include "support/screen.h"

namespace {

class WorkScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    a.run.screen = Screen::work;
    a.run.start = std::chrono::system_clock::now();
    a.run.stepText = "Getting the recomp's source";
  }
  // The right end of the accent-coloured fill (the track and sweep have other colours).
  float fillEnd() {
    Box b = box(f, a.paint.accent);
    EXPECT_TRUE(b.any);
    EXPECT_FLOAT_EQ(b.x0, 36);
    EXPECT_FLOAT_EQ(b.y0, 196);
    EXPECT_FLOAT_EQ(b.y1, 210);
    return b.x1;
  }
};

// Before the first progress line the driver's own words stand alone; afterwards the step count
// leads, with two spaces after the colon.
TEST_F(WorkScreen, StepLineBeforeAndAfterTheFirstProgressLine) {
  screen();
  const Op* t = textOp(f, "Getting the recomp's source");
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->x, 36);
  EXPECT_FLOAT_EQ(t->y, 162);
  EXPECT_EQ(t->face, a.paint.face(16, FontKind::regular));
  EXPECT_EQ(t->c, ink);

  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = "Velmire: finding every function";
  screen();
  EXPECT_NE(textOp(f, "Step 4 of 11:  Velmire: finding every function"), nullptr);
  EXPECT_EQ(textOp(f, "Getting the recomp's source"), nullptr);
}

TEST_F(WorkScreen, LongStepLineIsShortened) {
  a.run.step = 1;
  a.run.steps = 2;
  a.run.stepText = std::string(300, 'x');
  screen();
  for (const Op& o : texts(f))
    if (o.y == 162) {
      EXPECT_NE(o.s.find(" … "), std::string::npos);
      EXPECT_LE(a.paint.width(o.s, 16, FontKind::regular), 828);
    }
}

// The fill shows finished steps with a 2 % floor: no progress yet, step 1 of any count and a
// count of 0 all fill 16.56 pixels; [4/11] fills 3/11 of the track.
TEST_F(WorkScreen, ProgressFill) {
  struct Case {
    int64_t step, steps;
    double bw;
  } cases[] = {
      {0, 0, 16.56}, {1, 11, 16.56}, {1, 3, 16.56}, {4, 11, 828.0 * 3 / 11}, {11, 11, 828.0 * 10 / 11}, {2, 100, 16.56},
  };
  for (const Case& c : cases) {
    a.run.step = c.step;
    a.run.steps = c.steps;
    a.paint.frame = 0;
    screen();
    EXPECT_NEAR(fillEnd(), 36 + c.bw, 1e-3) << c.step << "/" << c.steps;
    Box track = box(f, panel, 0, 190, 900, 215);
    ASSERT_TRUE(track.any);
    EXPECT_FLOAT_EQ(track.x0, 36);
    EXPECT_FLOAT_EQ(track.x1, 864);
  }
}

// A progress line may carry any number: [9223372036854775807/1] once made the fill 7.6e21 pixels
// wide, and its corner circles left every int behind. The fill ends at the track's end, the sweep
// stays on it, and nothing is painted right of the track.
TEST_F(WorkScreen, FillStaysOnTheTrack) {
  const int64_t top = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t step, steps;
  } cases[] = {{top, 1}, {top, top}, {12, 11}, {top, 2}, {5, 2}};
  for (const Case& c : cases) {
    a.run.step = c.step;
    a.run.steps = c.steps;
    for (int64_t fr : {int64_t(0), int64_t(45), int64_t(89)}) {
      a.paint.frame = fr;
      screen();
      EXPECT_NEAR(fillEnd(), 864, 1e-3) << c.step << "/" << c.steps;
      Box sweep = box(f, lighten(a.paint.accent, 50));
      ASSERT_TRUE(sweep.any);
      EXPECT_GE(sweep.x0, 36);
      EXPECT_LE(sweep.x1, 864 + 60);
      Canvas px;
      rasterize(f, px);
      EXPECT_EQ(px.at(850, 203).a, 255);
      // The sweep may run up to 60 past the fill's end; late in its cycle it covers x = 880.
      if (fr < 80) {
        EXPECT_EQ(px.at(880, 203), Color{}) << "painted right of the track at " << c.step << "/" << c.steps;
      }
    }
  }
}

// The sweep starts at the fill's left end, moves with the tick counter, is at most 60 wide, and is
// the accent lightened by 50.
TEST_F(WorkScreen, SweepMovesAlongTheFill) {
  a.run.step = 4;
  a.run.steps = 11;
  double bw = 828.0 * 3 / 11;
  Color sw = lighten(a.paint.accent, 50);
  struct Case {
    int64_t frame;
    double x;
  } cases[] = {{0, 36}, {45, 36 + bw / 2}, {90, 36}, {135, 36 + bw / 2}, {89, 36 + 89.0 / 90 * bw}};
  for (const Case& c : cases) {
    a.paint.frame = c.frame;
    screen();
    Box b = box(f, sw);
    ASSERT_TRUE(b.any);
    EXPECT_NEAR(b.x0, c.x, 1e-3) << c.frame;
    EXPECT_NEAR(b.x1 - b.x0, 60, 1e-3) << c.frame;
  }
  // A fill narrower than 60 gives a sweep as wide as the fill.
  a.run.step = 0;
  a.run.steps = 0;
  a.paint.frame = 0;
  screen();
  Box b = box(f, sw);
  ASSERT_TRUE(b.any);
  EXPECT_NEAR(b.x1 - b.x0, 16.56, 1e-3);
}

TEST(Elapsed, WrittenForms) {
  struct Case {
    int64_t s;
    const char* want;
  } cases[] = {
      {0, "0s"},       {1, "1s"},        {45, "45s"},        {59, "59s"},          {60, "1m0s"},
      {754, "12m34s"}, {3599, "59m59s"}, {3600, "1h0m0s"},  {3605, "1h0m5s"},     {90061, "25h1m1s"},
      {-3, "0s"},
  };
  for (const Case& c : cases) EXPECT_EQ(elapsed(c.s), c.want) << c.s;
}

// The screen cuts the elapsed time down to whole seconds: 59.9 seconds is 59s, not 1m0s.
TEST_F(WorkScreen, ElapsedLine) {
  using namespace std::chrono;
  struct Case {
    milliseconds ago;
    const char* want;
  } cases[] = {{milliseconds(300), "0s"}, {milliseconds(59500), "59s"}, {seconds(754) + milliseconds(300), "12m34s"}};
  for (const Case& c : cases) {
    a.run.start = system_clock::now() - c.ago;
    screen();
    std::string want = std::string(c.want) + " so far. The first build is long; you can leave it running.";
    const Op* t = textOp(f, want);
    ASSERT_NE(t, nullptr) << want;
    EXPECT_FLOAT_EQ(t->y, 222);
    EXPECT_EQ(t->face, a.paint.face(14, FontKind::regular));
    EXPECT_EQ(t->c, dim);
  }
}

// The panel lists the newest 14 lines from its top: all 13 of 13, lines 7 to 20 of 20. Empty
// lines keep their place (they draw nothing, and the next line stays on its own row).
TEST_F(WorkScreen, DetailsPanel) {
  for (int n : {13, 20}) {
    a.run.lines.clear();
    for (int i = 1; i <= n; i++) a.run.lines.push_back(i == 10 ? "" : "line " + std::to_string(i));
    a.details = true;
    screen();
    Box p = box(f, hex(0x0a0c11));
    ASSERT_TRUE(p.any);
    EXPECT_FLOAT_EQ(p.y0, 256);
    EXPECT_FLOAT_EQ(p.y1, 506);
    std::vector<Op> out;
    for (const Op& o : texts(f))
      if (o.face == a.paint.face(12, FontKind::mono)) out.push_back(o);
    int first = n > 14 ? n - 14 + 1 : 1;
    ASSERT_EQ(int(out.size()), n - first) << n << ": every line but the empty one";
    size_t j = 0;
    for (int num = first; num <= n; num++) {
      if (num == 10) continue;
      ASSERT_LT(j, out.size());
      EXPECT_EQ(out[j].s, "line " + std::to_string(num));
      EXPECT_FLOAT_EQ(out[j].x, 52);
      EXPECT_FLOAT_EQ(out[j].y, float(268 + 16.5 * double(num - first)));
      EXPECT_EQ(out[j].c, dim);
      j++;
    }
    EXPECT_NE(textOp(f, "Hide details"), nullptr);
  }
}

TEST_F(WorkScreen, DetailsHiddenAndToggledByItsButton) {
  a.run.lines = {"secret line"};
  screen();
  EXPECT_EQ(textOp(f, "secret line"), nullptr);
  EXPECT_FALSE(box(f, hex(0x0a0c11)).any);
  ASSERT_NE(textOp(f, "Show details"), nullptr);
  ASSERT_EQ(a.paint.nextHits.size(), 2u);
  EXPECT_EQ(a.paint.nextHits[1].r.minX, 704);  // Cancel

  click(100, 530);
  EXPECT_TRUE(a.details);
  screen();
  EXPECT_NE(textOp(f, "secret line"), nullptr);
  click(100, 530);
  EXPECT_FALSE(a.details);
}

// Megabytes in the step text or in the shown lines cost a frame no more than what it can show:
// the step line and the panel's lines come out as fit cuts the whole texts, while the faces
// measure only a few thousand characters.
TEST_F(WorkScreen, LongTextsCostWhatTheyShow) {
  std::string big;
  while (big.size() < (16u << 20)) big += "Velmire: compiling recompiled/funcs_" + std::to_string(big.size()) + ".c; ";
  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = big;
  for (int i = 0; i < 14; i++) a.run.lines.push_back(big.substr(size_t(i) * 1000, 100 << 10));
  a.run.lines.push_back(big);  // the open line
  for (bool details : {false, true}) {
    a.details = details;
    size_t before = a.paint.face(16, FontKind::regular)->measuredChars() + a.paint.face(12, FontKind::mono)->measuredChars();
    screen();
    size_t looked = a.paint.face(16, FontKind::regular)->measuredChars() + a.paint.face(12, FontKind::mono)->measuredChars() - before;
    EXPECT_LT(looked, 15u * 20000u) << "details " << details;
    const Op* step = nullptr;
    for (const Op& o : f.ops)
      if (o.kind == Op::Text && o.y == 162) step = &o;
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->s, a.paint.fit("Step 4 of 11:  " + big, 16, FontKind::regular, 828));
    if (details) {
      std::vector<std::string> shown;
      for (const Op& o : texts(f))
        if (o.face == a.paint.face(12, FontKind::mono)) shown.push_back(o.s);
      ASSERT_EQ(shown.size(), 14u);
      EXPECT_EQ(shown.back(), a.paint.fit(big, 12, FontKind::mono, 796));
      EXPECT_EQ(shown.front(), a.paint.fit(a.run.lines[a.run.lines.size() - 14], 12, FontKind::mono, 796));
    }
  }
}

TEST_F(WorkScreen, LongOutputLinesAreShortened) {
  a.run.lines = {std::string(400, 'y')};
  a.details = true;
  screen();
  const Op* t = nullptr;
  for (const Op& o : f.ops)
    if (o.kind == Op::Text && o.face == a.paint.face(12, FontKind::mono)) t = &o;
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->s.find(" … "), std::string::npos);
  EXPECT_LE(a.paint.width(t->s, 12, FontKind::mono), 796);
}

}  // namespace
