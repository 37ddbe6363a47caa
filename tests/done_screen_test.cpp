// The done screen: play buttons per launcher, the three buttons on the right, the rebuild label,
// and past four launchers the column that scrolls by the wheel and by the keyboard's focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/column.h"
#include "config.h"
#include "core/path.h"
#include "gfx/canvas.h"
#include "support/look.h"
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

// Up to four play buttons stand as they always have: at 196 + 72 × i, nothing clipped, no
// scroll bar.
TEST_F(DoneScreen, UpToFourLaunchersStandStill) {
  const char* names[] = {"Alpha (recomp).cmd", "Beta.cmd", "Gamma (recomp).bat", "Delta (Recomp).lnk"};
  const char* labels[] = {"Play Alpha", "Play Beta", "Play Gamma", "Play Delta (Recomp)"};
  for (const char* n : names) a.launchers.push_back(join({a.repoDir(), n}));
  screen();
  ASSERT_EQ(a.nextHits.size(), 7u);
  for (size_t i = 0; i < 4; i++) {
    const hit::Rect& r = a.nextHits[i].r;
    EXPECT_EQ(r.minX, 36);
    EXPECT_EQ(r.maxX, 456);
    EXPECT_EQ(r.minY, int64_t(196 + 72 * i));
    EXPECT_EQ(r.maxY, int64_t(254 + 72 * i));
    EXPECT_EQ(a.nextHits[i].id, a.launchers[i]);
    const Op* t = textOp(f, labels[i]);
    ASSERT_NE(t, nullptr) << labels[i];
    EXPECT_EQ(t->face, a.face(18, 1));
    EXPECT_EQ(t->c, rgb(255, 255, 255));
  }
  for (const Op& o : f.ops) EXPECT_NE(o.kind, Op::Clip);
  EXPECT_FALSE(box(f, dim, 460, 0, 470, 580).any) << "a scroll bar";
  // The wheel has nothing to scroll.
  Input in;
  in.wheel = -3;
  a.Update(in);
  EXPECT_EQ(a.doneScroll, 0);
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

// Past four the column scrolls. Nine launchers, as a player meets them.
class NineLaunchers : public DoneScreen {
 protected:
  void SetUp() override {
    DoneScreen::SetUp();
    // The done screen without launchers: what must show below and above the column's view.
    whole();
    rasterize(f, empty);
    for (int i = 0; i < 9; i++) a.launchers.push_back(join({a.repoDir(), strf("Game %d.sh", i + 1)}));
    ids = a.launchers;
  }

  // Draws the whole frame, rasterized into img; its hits then become the ones that the next
  // tick tests.
  void frame() {
    whole();
    rasterize(f, img);
  }
  // The hit that a click at (x, y) runs, as the click dispatch finds it; nullptr for none.
  const hit* clicked(int64_t x, int64_t y) {
    for (const hit& h : a.nextHits)
      if (h.r.has(x, y)) return &h;
    return nullptr;
  }
  // The frame's hit of a button named by its text; nullptr for none.
  const hit* byId(const std::string& id) {
    for (const hit& h : a.nextHits)
      if (h.id == id) return &h;
    return nullptr;
  }
  // The frame's hit of the focused button, found the way the drawing finds it (by the identity
  // the focus holds, never by the path's text); nullptr for none.
  const hit* focused() {
    for (const hit& h : a.nextHits)
      if (h.id == a.focus) return &h;
    return nullptr;
  }
  // Nothing of the buttons is drawn outside the view: below it (the hint line) and above it (the
  // heading and the folder line) the frame is that of a done screen without launchers.
  void nothingOutsideTheView(const std::string& when) {
    Diff below = differ(img, empty, 0, int(PlayColumn::viewBottom), 470, 580);
    EXPECT_EQ(below.count, 0) << when << ": over the hint line: " << describe(below);
    Diff above = differ(img, empty, 0, 96, 470, int(PlayColumn::viewTop));
    EXPECT_EQ(above.count, 0) << when << ": over the folder line: " << describe(above);
  }
  void key(Key k) {
    Input in;
    in.keys = {k};
    a.Update(in);
  }

  Canvas empty, img;
  std::vector<std::string> ids;
};

// The wheel scrolls the column a button a notch. At every offset nothing is drawn over the hint
// line; every launcher is at some offset whole in view, where a click in it runs its own play
// button; the scroll bar's thumb walks from the top of its track to the bottom; the first four
// stand where they stand with four launchers until the wheel turns.
TEST_F(NineLaunchers, EveryOneReachedByTheWheel) {
  std::set<std::string> reached;
  std::vector<float> thumbs;
  for (int notch = 0; notch < 7; notch++) {
    frame();
    nothingOutsideTheView(strf("after %d notches", notch));
    for (size_t i = 0; i < ids.size(); i++) {
      const hit* h = byId(ids[i]);
      if (!h || h->r.maxY - h->r.minY != 58) continue;  // cut by the view, or not in it
      EXPECT_GE(h->r.minY, int64_t(PlayColumn::viewTop));
      EXPECT_LE(h->r.maxY, int64_t(PlayColumn::viewBottom));
      const hit* c = clicked((h->r.minX + h->r.maxX) / 2, (h->r.minY + h->r.maxY) / 2);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->id, ids[i]);
      EXPECT_NE(textOp(f, strf("Play Game %zu", i + 1)), nullptr);
      reached.insert(ids[i]);
    }
    if (notch == 0) {
      for (size_t i = 0; i < 4; i++) EXPECT_EQ(byId(ids[i])->r.minY, int64_t(196 + 72 * i)) << i;
      // The fifth shows its top above the view's end, and takes clicks only there.
      EXPECT_EQ(byId(ids[4])->r.minY, 484);
      EXPECT_EQ(byId(ids[4])->r.maxY, int64_t(PlayColumn::viewBottom));
      EXPECT_EQ(clicked(100, 500), nullptr) << "a click just above the hint line";
    }
    Box thumb = box(f, dim, 460, 190, 470, 500);
    ASSERT_TRUE(thumb.any) << "no scroll bar";
    thumbs.push_back(thumb.y0);
    Input in;
    in.wheel = -1;  // towards the user: down the list
    a.Update(in);
  }
  EXPECT_EQ(reached.size(), ids.size());
  EXPECT_FLOAT_EQ(thumbs.front(), 196);
  EXPECT_TRUE(std::is_sorted(thumbs.begin(), thumbs.end()));
  Box last = box(f, dim, 460, 190, 470, 500);
  EXPECT_FLOAT_EQ(last.y1, float(PlayColumn::viewBottom - PlayColumn::ring));
  EXPECT_EQ(a.doneScroll, PlayColumn{9}.most());
  // The last button ends above the view's end, its ring too.
  EXPECT_EQ(byId(ids[8])->r.maxY, int64_t(PlayColumn::viewBottom - 2 * PlayColumn::ring));

  // Up again, past the top; a turn on another screen scrolls nothing.
  Input up;
  up.wheel = 2.5;
  a.Update(up);
  EXPECT_EQ(a.doneScroll, PlayColumn{9}.most() - 180);
  up.wheel = 20;
  a.Update(up);
  EXPECT_EQ(a.doneScroll, 0);
  a.scr = startScreen;
  up.wheel = -1;
  a.Update(up);
  EXPECT_EQ(a.doneScroll, 0);
}

// Tab walks the nine in order, then the three buttons on the right; each play button that takes
// the focus is scrolled whole into view, ring and all, by the next frame. Shift+Tab walks back
// the same way, from the last launcher. Return runs the focused one, also when the wheel has
// turned it out of view.
TEST_F(NineLaunchers, EveryOneReachedByTab) {
  std::vector<std::string> want = ids;
  for (const char* id : {"desktop", "open-folder", "rebuild"}) want.push_back(id);
  for (Key k : {Key::Tab, Key::BackTab}) {
    a.focus.clear();
    a.doneScroll = 0;
    std::vector<std::string> got;
    frame();
    for (size_t step = 0; step < want.size(); step++) {
      key(k);
      got.push_back(a.focus.text());
      frame();
      nothingOutsideTheView("focus on " + a.focus.text());
      const hit* h = focused();
      ASSERT_NE(h, nullptr) << a.focus;
      if (h->r.minX != 36) continue;  // one of the three on the right
      EXPECT_EQ(h->r.maxY - h->r.minY, 58) << a.focus << " is not whole in view";
      EXPECT_GE(h->r.minY - 2, int64_t(PlayColumn::viewTop)) << a.focus;
      EXPECT_LE(h->r.maxY + 2, int64_t(PlayColumn::viewBottom)) << a.focus;
      EXPECT_EQ(img.at(35, int(h->r.minY) + 29), a.accent) << a.focus << ": no focus ring";
      EXPECT_EQ(img.at(int(h->r.minX) + 210, int(h->r.minY) - 1), a.accent) << a.focus << ": the ring's top";
    }
    if (k == Key::BackTab) {
      std::vector<std::string> back(want.rbegin(), want.rend());
      EXPECT_EQ(got, back);
    } else {
      EXPECT_EQ(got, want);
    }
  }

  // Focus on the second, then the wheel to the bottom: Return runs the second, not one in view.
  a.focus.clear();
  a.doneScroll = 0;
  frame();
  key(Key::Tab);
  key(Key::Tab);
  ASSERT_EQ(a.focus, ids[1]);
  frame();
  Input down;
  down.wheel = -10;
  a.Update(down);
  frame();
  std::string ran;
  for (hit& h : a.nextHits)
    if (h.id == ids[1]) h.fn = [&ran, id = h.id.text()] { ran = id; };
  key(Key::Enter);
  EXPECT_EQ(ran, ids[1]);
}

// The launchers are listed again while the done screen shows (the build folder looked at anew):
// the focus stays with its launcher's path, not its place. A launcher listed above it takes
// nothing over; when the focused one is gone, Return runs nothing.
TEST_F(NineLaunchers, FocusStaysWithItsLauncherWhenListedAgain) {
  const struct {
    const char* what;
    bool keepFocused;   // the focused launcher is still listed
    std::string added;  // listed first, before the others
  } cases[] = {
      {"a launcher listed above it", true, "Game 0.sh"},
      {"the same list again", true, ""},
      {"the focused one gone", false, "Game 0.sh"},
  };
  for (const auto& c : cases) {
    a.launchers = ids;
    a.restate();
    a.focus.clear();
    frame();
    key(Key::Tab);
    key(Key::Tab);
    ASSERT_EQ(a.focus, ids[1]) << c.what;
    frame();

    // A new list: new strings, equal paths.
    std::vector<std::string> again;
    if (!c.added.empty()) again.push_back(join({a.repoDir(), c.added}));
    for (size_t i = 0; i < ids.size(); i++)
      if (i != 1 || c.keepFocused) again.push_back(std::string(ids[i].data(), ids[i].size()));
    a.launchers = again;
    a.restate();
    frame();
    std::string ran = "nothing";
    for (hit& h : a.nextHits)
      if (h.r.minX == 36) h.fn = [&ran, id = h.id.text()] { ran = id; };
    const hit* h = focused();
    EXPECT_EQ(h != nullptr, c.keepFocused) << c.what;
    key(Key::Enter);
    EXPECT_EQ(ran, c.keepFocused ? ids[1] : "nothing") << c.what;
  }
}

// Thousands of launchers: the frame draws what is in view and a few hits more, however many there
// are, and Shift+Tab from the first reaches the last.
TEST_F(NineLaunchers, ThousandsCostWhatIsShown) {
  frame();
  size_t ops = f.ops.size(), hits = a.nextHits.size();
  for (int i = 9; i < 5000; i++) a.launchers.push_back(join({a.repoDir(), strf("Game %d.sh", i + 1)}));
  frame();
  EXPECT_EQ(f.ops.size(), ops);
  EXPECT_EQ(a.nextHits.size(), hits);
  key(Key::Tab);
  EXPECT_EQ(a.focus, a.launchers.front());
  frame();
  key(Key::BackTab);
  key(Key::BackTab);
  key(Key::BackTab);
  key(Key::BackTab);
  EXPECT_EQ(a.focus, a.launchers.back());
  frame();
  const hit* h = focused();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->r.maxY - h->r.minY, 58);
  EXPECT_NE(textOp(f, "Play Game 5000"), nullptr);
}

// The scroll and the focus belong to the screen: a rebuild and a new done screen start at the top.
TEST_F(NineLaunchers, ANewDoneScreenStartsAtTheTop) {
  frame();
  Input down;
  down.wheel = -3;
  a.Update(down);
  ASSERT_GT(a.doneScroll, 0);
  a.scr = startScreen;
  frame();
  a.scr = doneScreen;
  frame();
  EXPECT_EQ(a.doneScroll, 0);
  EXPECT_EQ(byId(ids[0])->r.minY, 196);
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
