// The done screen: play buttons per launcher, the three buttons on the right, the rebuild label.
#include <gtest/gtest.h>

#include "config.h"
#include "core/path.h"
#include "support/screen.h"

namespace {

class DoneScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    a.scr = doneScreen;
    a.doneDir = a.repoDir();  // as a build in the build folder leaves it
  }
};

// With no launcher only the heading, the folder line, the three right-hand buttons and the hint
// are drawn: nothing else may take a click.
TEST_F(DoneScreen, NoLaunchers) {
  screen();
  std::vector<std::string> got;
  for (const Op& o : texts(f)) got.push_back(o.s);
  std::vector<std::string> want = {
      "Ready to play",         "Built in " + a.repoDir(), "Add shortcuts to the desktop",
      "Open the build folder", "Rebuild",                 "In the game: F11 is fullscreen, F12 changes the scaling.",
  };
  EXPECT_EQ(got, want);
  ASSERT_EQ(a.nextHits.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const hit::Rect& r = a.nextHits[i].r;
    EXPECT_EQ(r.minX, 614);
    EXPECT_EQ(r.maxX, 864);
    EXPECT_EQ(r.minY, int64_t(196 + 54 * i));
    EXPECT_EQ(r.maxY, int64_t(238 + 54 * i));
  }
  const Op* hint = textOp(f, want.back());
  ASSERT_NE(hint, nullptr);
  EXPECT_FLOAT_EQ(hint->y, 506);
  EXPECT_EQ(hint->face, a.face(14, 0));
}

// Buttons are not limited in number: the fifth sits at y = 484 and reaches over the hint line.
TEST_F(DoneScreen, FiveLaunchers) {
  const char* names[] = {"Alpha (recomp).cmd", "Beta.cmd", "Gamma (recomp).bat", "Delta (Recomp).lnk", "Epsilon.cmd"};
  const char* labels[] = {"Play Alpha", "Play Beta", "Play Gamma", "Play Delta (Recomp)", "Play Epsilon"};
  for (const char* n : names) a.launchers.push_back(join({a.repoDir(), n}));
  screen();
  ASSERT_EQ(a.nextHits.size(), 8u);
  for (size_t i = 0; i < 5; i++) {
    const hit::Rect& r = a.nextHits[i].r;
    EXPECT_EQ(r.minX, 36);
    EXPECT_EQ(r.maxX, 456);
    EXPECT_EQ(r.minY, int64_t(196 + 72 * i));
    EXPECT_EQ(r.maxY, int64_t(254 + 72 * i));
    const Op* t = textOp(f, labels[i]);
    ASSERT_NE(t, nullptr) << labels[i];
    EXPECT_EQ(t->face, a.face(18, 1));
    EXPECT_EQ(t->c, rgb(255, 255, 255));
  }
  EXPECT_EQ(a.nextHits[4].r.minY, 484);
  EXPECT_GT(a.nextHits[4].r.maxY, 506);
  Box fifth = box(f, a.accent, 36, 484, 456, 542);
  ASSERT_TRUE(fifth.any);
  EXPECT_FLOAT_EQ(fifth.y1, 542);
}

// "Update to this version" only when a build of another commit is on disk; a build of this
// commit, or none recorded, is a plain rebuild. Either way the button leads to the start screen.
TEST_F(DoneScreen, RebuildLabel) {
  struct Case {
    std::string built;
    const char* label;
  } cases[] = {
      {"", "Rebuild"},
      {commit, "Rebuild"},
      {"0000000000000000000000000000000000000000", "Update to this version"},
      {std::string(commit).substr(0, 39), "Update to this version"},
  };
  for (const Case& c : cases) {
    a.st.Built = c.built;
    a.scr = doneScreen;
    screen();
    const Op* t = textOp(f, c.label);
    ASSERT_NE(t, nullptr) << c.built;
    EXPECT_EQ(t->face, a.face(15, 0));
    EXPECT_EQ(textOp(f, std::string(c.label) == "Rebuild" ? "Update to this version" : "Rebuild"), nullptr);
    click(700, 320);
    EXPECT_EQ(a.scr, startScreen) << c.built;
  }
}

// A build may leave thousands of launchers. Only the buttons that reach into the 580-pixel-high
// window are drawn and take clicks (the sixth, at y = 556, shows its top); the frame is as small
// with 5000 as with 6, and a click on a visible one still plays its launcher.
TEST_F(DoneScreen, OnlyVisibleButtonsOfThousandsOfLaunchers) {
  for (int i = 0; i < 5000; i++) a.launchers.push_back(join({a.repoDir(), strf("Game %04d.cmd", i)}));
  screen();
  size_t ops = f.ops.size();
  ASSERT_EQ(a.nextHits.size(), 6u + 3u);
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(a.nextHits[i].r.minY, int64_t(196 + 72 * i));
    EXPECT_NE(textOp(f, strf("Play Game %04d", int(i))), nullptr);
  }
  EXPECT_EQ(textOp(f, "Play Game 0006"), nullptr);
  EXPECT_EQ(a.nextHits[6].r.minX, 614);  // then the three on the right

  a.launchers.resize(6);
  screen();
  EXPECT_EQ(f.ops.size(), ops);
}

TEST_F(DoneScreen, LongFolderLineIsShortened) {
  a.st.Root = tmp / std::string(200, 'r');
  a.doneDir = a.repoDir();
  screen();
  const Op* t = nullptr;
  for (const Op& o : f.ops)
    if (o.kind == Op::Text && o.y == 156) t = &o;
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->s.starts_with("Built in "));
  EXPECT_NE(t->s.find(" … "), std::string::npos);
}

}  // namespace
