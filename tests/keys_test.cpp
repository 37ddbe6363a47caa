// The keyboard and dropped folders, through the tick's input: Tab and Shift+Tab move a focus
// ring through the enabled buttons of the last frame, Return and Space run the focused one,
// Return with none focused runs the screen's main button and Escape is "Back" on the failure
// screen; a folder (or a file in it) dropped on the start screen is taken as "Choose folder…"
// takes it, and nowhere else.
#include <gtest/gtest.h>

#include "base/path.h"
#include "gfx/canvas.h"
#include "support/later.h"
#include "support/screen.h"

namespace {

Input keys(std::vector<Key> ks) {
  Input in;
  in.keys = std::move(ks);
  return in;
}

Input drops(std::vector<std::string> ps) {
  Input in;
  in.drops = std::move(ps);
  return in;
}

// A button whose action logs its name, which is its identity too.
Hit button(std::string* log, const std::string& name, bool primary = false, bool escape = false) {
  Hit h{{0, 0, 10, 10}, [log, name] { *log += name; }};
  h.primary = primary;
  h.escape = escape;
  h.id = name;
  return h;
}

// Key sequences over a frame of three buttons: "a", "b" (primary) and "c" (escape), each
// sequence given in one tick or one key a tick.
TEST(Keys, FocusAndActivation) {
  const struct {
    std::vector<Key> keys;
    const char* focus;  // after the keys
    const char* ran;    // the actions run
  } cases[] = {
      {{}, "", ""},
      {{Key::Tab}, "a", ""},
      {{Key::Tab, Key::Tab}, "b", ""},
      {{Key::Tab, Key::Tab, Key::Tab, Key::Tab}, "a", ""},  // round past the last
      {{Key::BackTab}, "c", ""},                            // from none: the last
      {{Key::Tab, Key::BackTab}, "c", ""},                  // back past the first
      {{Key::BackTab, Key::BackTab}, "b", ""},
      {{Key::Tab, Key::Tab, Key::Enter}, "b", "b"},
      {{Key::Tab, Key::Space}, "a", "a"},
      {{Key::BackTab, Key::Enter}, "c", "c"},
      {{Key::Space}, "", ""},         // nothing focused: Space does nothing
      {{Key::Enter}, "", "b"},        // nothing focused: the primary button
      {{Key::Escape}, "", "c"},       // the escape button, whatever the focus
      {{Key::Tab, Key::Escape}, "a", "c"},
  };
  for (bool oneTick : {true, false}) {
    for (const auto& c : cases) {
      App a;
      std::string log;
      std::vector<Hit> frame = {button(&log, "a"), button(&log, "b", true), button(&log, "c", false, true)};
      if (oneTick) {
        a.paint.nextHits = frame;
        ASSERT_TRUE(a.tick(keys(c.keys)));
      } else {
        for (Key k : c.keys) {
          a.paint.nextHits = frame;
          ASSERT_TRUE(a.tick(keys({k})));
        }
      }
      std::string seq;
      for (Key k : c.keys) seq += std::to_string(int(k)) + " ";
      EXPECT_EQ(a.paint.focus, c.focus) << seq << (oneTick ? "in one tick" : "a tick each");
      EXPECT_EQ(log, c.ran) << seq << (oneTick ? "in one tick" : "a tick each");
    }
  }
}

// The focus belongs to a button, not to a place in the frame: a button that appears above it
// (the update notice, after a Tab) takes nothing over, Return runs the focused button and Tab goes
// on from it; two buttons with one label are two; a focused button that left the frame runs
// nothing, and Tab starts again from the first.
TEST(Keys, FocusStaysWithItsButton) {
  App a;
  std::string log;
  a.paint.nextHits = {button(&log, "a"), button(&log, "b", true), button(&log, "c")};
  a.tick(keys({Key::Tab}));
  ASSERT_EQ(a.paint.focus, "a");
  a.paint.nextHits = {button(&log, "new"), button(&log, "a"), button(&log, "b", true), button(&log, "c")};
  a.tick(keys({Key::Enter}));
  EXPECT_EQ(log, "a");
  a.paint.nextHits = {button(&log, "new"), button(&log, "a"), button(&log, "b", true), button(&log, "c")};
  a.tick(keys({Key::Tab}));
  EXPECT_EQ(a.paint.focus, "b");

  // One label, two buttons: "Play Quillon" for two folders' launchers.
  log.clear();
  Hit one = button(&log, "1"), two = button(&log, "2");
  a.paint.nextHits = {one, two};
  a.tick(keys({Key::Tab, Key::Tab}));
  a.paint.nextHits = {button(&log, "0"), one, two};
  a.tick(keys({Key::Space}));
  EXPECT_EQ(log, "2");

  log.clear();
  a.paint.nextHits = {button(&log, "a"), button(&log, "b", true)};
  a.tick(keys({Key::Enter}));
  EXPECT_EQ(log, "") << "the focused button is gone: Return runs no other";
  a.paint.nextHits = {button(&log, "a"), button(&log, "b", true)};
  a.tick(keys({Key::Tab}));
  EXPECT_EQ(a.paint.focus, "a");
}

// Nothing to focus or run: no buttons, or none primary; after an action the rest of the tick's
// keys wait for no one (a second Return must not start a second build from a stale frame), and
// a click's action counts as one too.
TEST(Keys, NothingToRunAndOneActionATick) {
  App a;
  std::string log;
  a.tick(keys({Key::Tab, Key::Enter, Key::Space, Key::Escape}));
  EXPECT_EQ(a.paint.focus, "");

  a.paint.nextHits = {button(&log, "a")};
  a.tick(keys({Key::Enter, Key::Escape}));
  EXPECT_EQ(log, "");

  a.paint.nextHits = {button(&log, "a", true)};
  a.tick(keys({Key::Enter, Key::Enter, Key::Tab}));
  EXPECT_EQ(log, "a");
  EXPECT_EQ(a.paint.focus, "");  // the Tab after the action was dropped too

  log.clear();
  Input in = keys({Key::Enter});
  in.click = true;
  in.x = 5;
  in.y = 5;
  a.paint.nextHits = {button(&log, "a", true)};
  a.tick(in);
  EXPECT_EQ(log, "a");
}

class KeyScreens : public ScreenTest {
 protected:
  // Draws the whole frame and takes its hits over as the next tick would.
  void frame() {
    whole();
    a.tick(Input{});
  }
  // The rectangle of the button that Return runs with nothing focused, or none.
  const Hit* primary() {
    for (const Hit& h : a.paint.hits)
      if (h.primary) return &h;
    return nullptr;
  }
  const Hit* escape() {
    for (const Hit& h : a.paint.hits)
      if (h.escape) return &h;
    return nullptr;
  }
};

// Return's button on each screen: "Build my recomp" when enabled, the first play button, "Try
// again"; none on the work screen. Escape's: "Back" on the failure screen only.
TEST_F(KeyScreens, MainButtons) {
  a.state.Game = "";
  frame();
  EXPECT_EQ(primary(), nullptr);  // "Build my recomp" is disabled without the game
  EXPECT_EQ(escape(), nullptr);

  put(tmp / "Quillon/FILE0001.EXE");
  a.state.Game = tmp / "Quillon";
  ASSERT_TRUE(settleGame(a));
  frame();
  ASSERT_NE(primary(), nullptr);
  EXPECT_EQ(primary()->r.minX, 634);
  EXPECT_EQ(primary()->r.minY, 478);
  EXPECT_EQ(escape(), nullptr);

  a.run.screen = Screen::done;
  a.launchers = {"/b/Quillon (recomp).sh", "/b/Other.sh"};
  frame();
  ASSERT_NE(primary(), nullptr);
  EXPECT_EQ(primary()->r.minX, 36);
  EXPECT_EQ(primary()->r.minY, 196);
  EXPECT_EQ(escape(), nullptr);

  a.run.screen = Screen::work;
  frame();
  EXPECT_EQ(primary(), nullptr);
  EXPECT_EQ(escape(), nullptr);
  // Neither Return nor Escape stops a build; Tab, Tab, Return is "Cancel".
  a.tick(keys({Key::Enter}));
  a.tick(keys({Key::Escape}));
  EXPECT_EQ(a.run.screen, Screen::work);
  EXPECT_EQ(a.msg, "");

  a.run.screen = Screen::fail;
  frame();
  ASSERT_NE(primary(), nullptr);
  EXPECT_EQ(primary()->r.minX, 664);
  ASSERT_NE(escape(), nullptr);
  EXPECT_EQ(escape()->r.minX, 36);
  EXPECT_EQ(escape()->r.minY, 518);
  a.tick(keys({Key::Escape}));
  EXPECT_EQ(a.run.screen, Screen::start);
}

// The work screen, Tab, Tab: "Cancel" has the focus. The update check then finds a release and its
// notice appears in the header, the frame's first button: Return is still "Cancel", not "Show
// details", and the ring stays on "Cancel".
TEST_F(KeyScreens, UpdateNoticeAppearingTakesNoFocusOver) {
  a.run.screen = Screen::work;
  frame();
  a.tick(keys({Key::Tab, Key::Tab}));
  a.update.tag = "v0.2.0";
  a.update.url = "https://example.invalid/release";
  frame();
  whole();
  Canvas c;
  rasterize(f, c);
  EXPECT_EQ(c.at(703, 538), a.paint.accent) << "the ring left \"Cancel\"";
  EXPECT_NE(c.at(35, 538), a.paint.accent) << "the ring went to \"Show details\"";
  a.tick(keys({Key::Enter}));
  EXPECT_FALSE(a.details) << "Return ran \"Show details\"";
  EXPECT_EQ(a.run.screen, Screen::start) << "Return did not run \"Cancel\"";
}

// The ring: 2 pixels of the accent just outside the focused button's rounded outline, whose fill
// is the hovered one; gone when the screen changes; never in screenshot mode.
TEST_F(KeyScreens, FocusRing) {
  a.paint.accent = rgb(47, 168, 79);
  a.state.Game = "";
  frame();
  a.tick(keys({Key::Tab}));  // "Choose folder…" at (674, 162), 170 × 40, on the card
  for (double k : {1.0, 2.0}) {
    a.paint.scale = k;
    whole();
    Canvas c;
    rasterize(f, c);
    auto at = [&](double x, double y) { return c.at(int(x * k), int(y * k)); };
    EXPECT_EQ(at(673, 180), a.paint.accent) << k;  // left side of the ring
    EXPECT_EQ(at(672, 180), a.paint.accent) << k;
    EXPECT_EQ(at(671, 180), panel) << k;  // the card beyond it
    EXPECT_EQ(at(700, 160.5), a.paint.accent) << k;  // top
    EXPECT_EQ(at(700, 203.5), a.paint.accent) << k;  // bottom
    EXPECT_EQ(at(845.5, 180), a.paint.accent) << k;  // right
    EXPECT_EQ(at(675, 180), lighten(edge, 24)) << k;
    EXPECT_EQ(at(672, 160), panel) << k;  // the rounded corner leaves the card's colour
    // "Change…" below has no ring.
    EXPECT_EQ(at(673, 300), panel) << k;
  }
  a.paint.scale = 1;

  a.paint.showFocus = false;  // as the screenshot director has it
  whole();
  Canvas c;
  rasterize(f, c);
  EXPECT_EQ(c.at(673, 180), panel);
  EXPECT_EQ(c.at(675, 180), edge);
  a.paint.showFocus = true;

  a.run.screen = Screen::done;
  whole();
  EXPECT_EQ(a.paint.focus, "");
}

// A folder dropped on the start screen, or a file in it, becomes the game as a chosen one does;
// one without the game leaves the game and says which files are missing; on other screens drops
// are ignored.
TEST_F(KeyScreens, DroppedFolders) {
  std::string game = tmp / "Quillon CD", other = tmp / "Other";
  put(join({game, "FILE0001.EXE"}));
  put(join({game, "readme.txt"}));
  put(join({other, "readme.txt"}));
  const std::string missing = "That folder has no FILE0001.EXE. Pick the one the game is installed in.";
  const struct {
    Screen screen;
    std::vector<std::string> drops;
    std::string game, found, msg;
  } cases[] = {
      {Screen::start, {game}, game, "Chosen by you", ""},
      {Screen::start, {join({game, "readme.txt"})}, game, "Chosen by you", ""},
      {Screen::start, {join({game, "FILE0001.EXE"})}, game, "Chosen by you", ""},
      {Screen::start, {other}, "/before", "The folder you chose before", missing},
      {Screen::start, {join({other, "readme.txt"})}, "/before", "The folder you chose before", missing},
      {Screen::start, {other, game}, game, "Chosen by you", ""},
      {Screen::start, {tmp / "gone"}, "/before", "The folder you chose before", missing},
      {Screen::work, {game}, "/before", "The folder you chose before", "a notice"},
      {Screen::done, {game}, "/before", "The folder you chose before", "a notice"},
      {Screen::fail, {game}, "/before", "The folder you chose before", "a notice"},
  };
  for (const auto& c : cases) {
    a.run.screen = c.screen;
    a.state.Game = "/before";
    a.found = "The folder you chose before";
    a.msg = "a notice";
    ASSERT_TRUE(a.tick(drops(c.drops)));
    // The check of the dropped paths answers through later (after the tick's own check of the
    // game folder, perhaps): it always changes the notice.
    if (c.screen == Screen::start) {
      ASSERT_TRUE(eventually([&] {
        runLater(a);
        return a.msg != "a notice";
      })) << c.drops.front();
    }
    EXPECT_EQ(a.state.Game, c.game) << c.screen << " " << c.drops.front();
    EXPECT_EQ(a.found, c.found) << c.screen << " " << c.drops.front();
    EXPECT_EQ(a.msg, c.msg) << c.screen << " " << c.drops.front();
  }
}

}  // namespace
