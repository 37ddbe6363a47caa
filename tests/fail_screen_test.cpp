// The failure screen: the wrapped reason, the tail of output lines that carry text, the panel's
// place under a long reason, and the buttons.
#include <gtest/gtest.h>

#include "base/os.h"
#include "support/screen.h"

namespace {

class FailScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    a.run.screen = Screen::fail;
    a.run.reason = "Setup ended with exit code 1.";
  }
  // The tail lines drawn: mono 12 texts, in drawing order.
  std::vector<Op> tailOps() {
    std::vector<Op> out;
    for (const Op& o : texts(f))
      if (o.face == a.paint.face(12, FontKind::mono)) out.push_back(o);
    return out;
  }
  // A reason of exactly n lines.
  static std::string reasonOf(int n) {
    std::string s = "Line 1 of the reason.";
    for (int i = 2; i <= n; i++) s += "\nLine " + std::to_string(i) + " of the reason.";
    return s;
  }
};

// Blank lines and lines of only spaces (or other white space) never show; the tail is the last
// 12 lines that carry text, oldest first, leading spaces kept, trailing spaces gone.
TEST_F(FailScreen, TailSkipsBlankLines) {
  a.run.lines.clear();
  for (int i = 1; i <= 16; i++) {
    a.run.lines.push_back("  out " + std::to_string(i) + "   ");
    a.run.lines.push_back(i % 2 ? "" : "      ");
  }
  a.run.lines.push_back("\t \r");
  a.run.lines.push_back("\u3000");
  a.run.lines.push_back("");
  screen();
  std::vector<Op> t = tailOps();
  ASSERT_EQ(t.size(), 12u);
  for (size_t i = 0; i < t.size(); i++) EXPECT_EQ(t[i].s, "  out " + std::to_string(5 + i));
}

TEST_F(FailScreen, FewLinesAllShow) {
  a.run.lines = {"first", "", "second", "   "};
  screen();
  std::vector<Op> t = tailOps();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].s, "first");
  EXPECT_EQ(t[1].s, "second");
}

// A one-line reason leaves the panel at 220 with room for all 12 lines (the last at 413.5); a
// six-line reason moves it to 312, and the newest line no longer fits above 490.
TEST_F(FailScreen, PanelPlaceAndTailLength) {
  struct Case {
    int reasonLines;
    float top;
    size_t shown;
  } cases[] = {{1, 220, 12}, {2, 220, 12}, {3, 240, 12}, {6, 312, 11}, {13, 480, 0}};
  for (const Case& c : cases) {
    a.run.reason = reasonOf(c.reasonLines);
    a.run.lines.clear();
    for (int i = 1; i <= 20; i++) a.run.lines.push_back("line " + std::to_string(i));
    screen();
    for (int i = 0; i < c.reasonLines; i++) {
      const Op* r = textOp(f, "Line " + std::to_string(i + 1) + " of the reason.");
      ASSERT_NE(r, nullptr);
      EXPECT_FLOAT_EQ(r->y, float(160 + 24 * i));
      EXPECT_EQ(r->face, a.paint.face(16, FontKind::regular));
      EXPECT_EQ(r->c, ink);
    }
    Box p = box(f, hex(0x0a0c11));
    ASSERT_TRUE(p.any) << c.reasonLines;
    EXPECT_FLOAT_EQ(p.y0, c.top) << c.reasonLines;
    EXPECT_FLOAT_EQ(p.y1, 506);
    std::vector<Op> t = tailOps();
    ASSERT_EQ(t.size(), c.shown) << c.reasonLines;
    for (size_t i = 0; i < t.size(); i++) {
      // The oldest of the 12 is line 9; the ones left out are the newest.
      EXPECT_EQ(t[i].s, "line " + std::to_string(9 + i));
      EXPECT_FLOAT_EQ(t[i].x, 52);
      EXPECT_FLOAT_EQ(t[i].y, float(c.top + 12 + 16.5 * double(i)));
    }
    if (c.reasonLines == 1) {
      EXPECT_FLOAT_EQ(t.back().y, 413.5f);
    }
  }
}

// An empty reason still takes one line.
TEST_F(FailScreen, EmptyReason) {
  a.run.reason = "";
  a.run.lines = {"x"};
  screen();
  Box p = box(f, hex(0x0a0c11));
  ASSERT_TRUE(p.any);
  EXPECT_FLOAT_EQ(p.y0, 220);
}

// 14 lines leave a panel 2 pixels high and no tail; 15 or more would make its height negative,
// so there is no panel and no tail at all, while the reason and the buttons stay.
TEST_F(FailScreen, VeryLongReason) {
  for (int n : {14, 15, 20}) {
    a.run.reason = reasonOf(n);
    a.run.lines = {"tail line"};
    a.run.logPath = "x";
    screen();
    Box p = box(f, hex(0x0a0c11));
    if (n == 14) {
      ASSERT_TRUE(p.any);
      EXPECT_FLOAT_EQ(p.y0, 504);
      EXPECT_FLOAT_EQ(p.y1, 506);
    } else {
      EXPECT_FALSE(p.any) << n;
    }
    for (const Op& o : f.ops) {
      if (o.kind == Op::Rect) {
        EXPECT_GE(o.h, 0) << n;
      }
      if (o.kind == Op::Circle) {
        EXPECT_GE(o.w, 0) << n;
      }
    }
    EXPECT_TRUE(tailOps().empty()) << n;
    EXPECT_NE(textOp(f, "Line " + std::to_string(n) + " of the reason."), nullptr);
    ASSERT_EQ(a.paint.nextHits.size(), 3u) << n;
  }
}

TEST_F(FailScreen, HeadingAndButtons) {
  a.run.logPath = "";
  screen();
  const Op* h = textOp(f, "The build stopped");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->c, bad);
  EXPECT_EQ(h->face, a.paint.face(24, FontKind::bold));
  EXPECT_FLOAT_EQ(h->y, 120);

  // Without a log "Open the log" is drawn disabled and takes no click.
  const Op* log = textOp(f, "Open the log");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->c, dim);
  ASSERT_EQ(a.paint.nextHits.size(), 2u);
  EXPECT_EQ(a.paint.nextHits[0].r.minX, 36);   // Back
  EXPECT_EQ(a.paint.nextHits[1].r.minX, 664);  // Try again
  EXPECT_EQ(a.paint.nextHits[1].r.maxX, 864);
  const Op* retry = textOp(f, "Try again");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->face, a.paint.face(15, FontKind::bold));

  a.run.logPath = "/some/log.txt";
  screen();
  ASSERT_EQ(a.paint.nextHits.size(), 3u);
  const Hit::Rect& r = a.paint.nextHits[1].r;
  EXPECT_EQ((std::array<int64_t, 4>{r.minX, r.minY, r.maxX, r.maxY}), (std::array<int64_t, 4>{208, 518, 368, 558}));
  EXPECT_EQ(textOp(f, "Open the log")->c, ink);

  click(100, 530);
  EXPECT_EQ(a.run.screen, Screen::start);
}

// Where the manifest has no setup command for this system another try can never work: "Try again"
// is drawn off and takes no click (nor Return, which presses only enabled buttons).
TEST_F(FailScreen, NoTryAgainWithoutASetupForThisSystem) {
  a.manifest.Setup = {{onWindows ? "linux" : "windows", {"sh", "setup.sh"}}};
  a.run.reason = a.manifest.noSetup();
  a.run.logPath = "/some/log.txt";
  screen();
  EXPECT_EQ(textOp(f, "Try again")->c, dim);
  ASSERT_EQ(a.paint.nextHits.size(), 2u);  // Back and Open the log
  for (const Hit& h : a.paint.nextHits) {
    EXPECT_FALSE(h.r.has(700, 530));
    EXPECT_FALSE(h.primary);
  }
}

TEST_F(FailScreen, LongTailLinesAreShortened) {
  a.run.lines = {std::string(300, 'z') + "END"};
  screen();
  std::vector<Op> t = tailOps();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(t[0].s.find(" … "), std::string::npos);
  EXPECT_TRUE(t[0].s.ends_with("END"));
  EXPECT_LE(a.paint.width(t[0].s, 12, FontKind::mono), 796);
}

}  // namespace
