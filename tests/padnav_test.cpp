// A game pad through the tick's input: the D-pad and the left stick (beyond half its travel) move
// the focus to the nearest button that lies that way, a held direction repeating after 400 ms and
// then every 120 ms; A and Start are Return, B is Escape ("Back" on the failure screen only); the
// first move shows the ring where Return would act. On the screens themselves: disabled buttons
// are passed over, and the done screen's scrolled column is walked as Tab walks it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/path.h"
#include "gfx/canvas.h"
#include "ui/column.h"
#include "ui/padnav.h"
#include "support/screen.h"

namespace {

using Clock = PadNav::Clock;
using std::chrono::milliseconds;

PadInput held(uint8_t bits, uint8_t pressed = 0) {
  PadInput p;
  p.held = bits;
  p.pressed = pressed;
  return p;
}
// A press that is still held at the tick: the system reports it pressed and held.
PadInput press(uint8_t bits) { return held(bits, bits); }
PadInput stick(float x, float y) {
  PadInput p;
  p.x = x;
  p.y = y;
  return p;
}

std::string names(const std::vector<Key>& ks) {
  std::string s;
  for (Key k : ks) {
    switch (k) {
      case Key::Enter: s += "Enter "; break;
      case Key::Escape: s += "Escape "; break;
      case Key::Up: s += "Up "; break;
      case Key::Down: s += "Down "; break;
      case Key::Left: s += "Left "; break;
      case Key::Right: s += "Right "; break;
      default: s += "other "; break;
    }
  }
  return s;
}

// The pad's input tick by tick, at the times given, and the keys each tick gives. The faults
// these catch: a button that repeats while held, a direction that repeats at once or never, at
// the wrong pace or in a burst after a stall, a change of direction or a new press that waits
// out the old one's delay, a tap between two ticks that is lost, the dead zone measured per axis
// or taken as a press at its edge, a diagonal that moves two ways.
TEST(PadNav, KeysAndRepeats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    int ms;
    PadInput in;
    std::string keys;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"A, then held", {{0, press(padA), "Enter "}, {33, held(padA), ""}, {1000, held(padA), ""}, {1033, held(0), ""}}},
      {"Start is Return", {{0, press(padStart), "Enter "}, {33, held(padStart), ""}}},
      {"A and Start at once: one Return", {{0, press(padA | padStart), "Enter "}}},
      {"B", {{0, press(padB), "Escape "}, {500, held(padB), ""}}},
      {"a button tapped between two ticks", {{0, held(0, padA), "Enter "}, {33, held(0), ""}}},
      {"a button held without a press (held before the window had it)", {{0, held(padA), ""}, {33, held(padA), ""}}},
      {"down held: at once, after 400 ms, then every 120 ms",
       {{0, press(padDown), "Down "},
        {33, held(padDown), ""},
        {399, held(padDown), ""},
        {400, held(padDown), "Down "},
        {433, held(padDown), ""},
        {519, held(padDown), ""},
        {520, held(padDown), "Down "},
        {640, held(padDown), "Down "},
        {700, held(padDown), ""},
        {760, held(padDown), "Down "},
        {800, held(0), ""},
        {1300, held(0), ""}}},
      {"a stall: one move, then on from there",
       {{0, press(padUp), "Up "}, {2000, held(padUp), "Up "}, {2033, held(padUp), ""}, {2119, held(padUp), ""},
        {2120, held(padUp), "Up "}}},
      {"let go and pressed again: at once, its own delay",
       {{0, press(padLeft), "Left "}, {300, held(0), ""}, {333, press(padLeft), "Left "}, {700, held(padLeft), ""},
        {733, held(padLeft), "Left "}}},
      {"let go and pressed again between two ticks",
       {{0, press(padRight), "Right "}, {300, press(padRight), "Right "}, {650, held(padRight), ""},
        {700, held(padRight), "Right "}}},
      {"another direction while held: at once, its own delay",
       {{0, press(padDown), "Down "}, {300, held(padRight, padRight), "Right "}, {400, held(padRight), ""},
        {700, held(padRight), "Right "}}},
      {"a direction tapped between two ticks", {{0, held(0, padDown), "Down "}, {33, held(0), ""}, {500, held(0), ""}}},
      {"A and a direction in one tick: A first", {{0, press(padA | padDown), "Enter Down "}}},
      {"a D-pad diagonal: its vertical part", {{0, press(padUp | padRight), "Up "}, {33, held(padRight), "Right "}}},
      {"opposite sides cancel", {{0, press(padLeft | padRight), ""}, {33, held(padLeft), "Left "}}},
      {"the D-pad over the stick", {{0, [] { PadInput p = press(padUp); p.y = 1; return p; }(), "Up "}}},
      {"stick right", {{0, stick(0.6f, 0), "Right "}, {400, stick(0.9f, 0.1f), "Right "}, {433, stick(0.2f, 0), ""}}},
      {"stick on the dead zone's edge: nothing", {{0, stick(0.5f, 0), ""}, {33, stick(0, -0.5f), ""}}},
      {"stick just beyond it", {{0, stick(0, -0.51f), "Up "}}},
      {"the dead zone is round", {{0, stick(0.36f, -0.36f), "Up "}, {33, stick(0.35f, 0.35f), ""}}},
      {"stick on its diagonal: vertical", {{0, stick(-0.7f, 0.7f), "Down "}}},
      {"stick swept from right to down", {{0, stick(0.8f, 0.1f), "Right "}, {33, stick(0.6f, 0.61f), "Down "}}},
      {"stick gone broken", {{0, stick(nan, 1), ""}, {33, stick(nan, nan), ""}}},
  };
  for (const auto& c : cases) {
    PadNav nav;
    const Clock::time_point t0 = Clock::now();
    for (const Step& s : c.steps)
      EXPECT_EQ(names(nav.keys(s.in, t0 + milliseconds(s.ms))), s.keys) << c.what << ", at " << s.ms << " ms";
  }
}

// Held for a second at the loop's own 30 ticks a second: the repeats come at the first ticks
// at or past 400, 520, 640 … ms (a tick every thirtieth of a second), seven moves in all, never
// two in one tick.
TEST(PadNav, RepeatsAtThirtyTicksASecond) {
  PadNav nav;
  const Clock::time_point t0 = Clock::now();
  std::vector<int> moved;
  for (int tick = 0; tick <= 30; tick++) {
    auto at = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(tick * 1000.0 / 30));
    std::vector<Key> ks = nav.keys(tick == 0 ? press(padDown) : held(padDown), at);
    ASSERT_LE(ks.size(), 1u);
    if (!ks.empty()) moved.push_back(tick);
  }
  EXPECT_EQ(moved, (std::vector<int>{0, 12, 16, 20, 23, 27, 30}));
}

Hit at(const std::string& id, int64_t cx, int64_t cy, int64_t half = 10) {
  Hit h{{cx - half, cy - half, cx + half, cy + half}, nullptr};
  h.id = id;
  return h;
}

// Which button a move reaches from "from" (centred at 100, 100). The faults these catch: a
// button further away taken over a nearer one, one beyond 45° taken (or one at exactly 45° left
// out), a tie broken by drawing order before the line, the focused button itself or one at its
// centre taken, a scrolled-away button measured by its empty click rectangle.
TEST(PadNav, TheButtonAMoveReaches) {
  const struct {
    const char* what;
    std::vector<Hit> others;
    Key d;
    const char* want;  // "" for none
  } cases[] = {
      {"nothing else", {}, Key::Right, ""},
      {"the nearer of two in line", {at("far", 300, 100), at("near", 200, 100)}, Key::Right, "near"},
      {"nearer off the line beats farther on it", {at("line", 200, 100), at("off", 150, 140)}, Key::Right, "off"},
      {"at exactly 45°", {at("corner", 150, 150)}, Key::Right, "corner"},
      {"at exactly 45°, seen downwards too", {at("corner", 150, 150)}, Key::Down, "corner"},
      {"just beyond 45°", {at("steep", 150, 151)}, Key::Right, ""},
      {"just beyond 45° for one side is within it for the other", {at("steep", 150, 151)}, Key::Down, "steep"},
      {"behind", {at("behind", 40, 100)}, Key::Right, ""},
      {"level with it, looking up", {at("level", 300, 100)}, Key::Up, ""},
      {"at the same centre", {at("twin", 100, 100, 30)}, Key::Left, ""},
      {"a tie: the one in line, though drawn later", {at("aside", 148, 136), at("inline", 160, 100)}, Key::Right,
       "inline"},
      {"a mirrored tie: the one drawn first", {at("below", 150, 130), at("above", 150, 70)}, Key::Right, "below"},
      {"up", {at("up", 90, 20), at("down", 100, 180)}, Key::Up, "up"},
      {"left", {at("left", 20, 110), at("right", 180, 100)}, Key::Left, "left"},
      {"the one scrolled out of view is measured where it is drawn",
       {[] {
          Hit h = at("hidden", 100, 180);
          h.place = h.r;
          h.r = Hit::Rect{36, 0, 36, 0};
          return h;
        }(),
        at("far", 100, 300)},
       Key::Down, "hidden"},
  };
  for (const auto& c : cases) {
    std::vector<Hit> hits{at("from", 100, 100)};
    hits.insert(hits.end(), c.others.begin(), c.others.end());
    int got = towards(hits, 0, c.d);
    EXPECT_EQ(got < 0 ? "" : hits[size_t(got)].id.text(), c.want) << c.what;
  }
}

// A button whose action logs its name, which is its identity too.
Hit logged(std::string* log, const std::string& name, int64_t cx, int64_t cy, bool primary = false, bool escape = false) {
  Hit h = at(name, cx, cy);
  h.fn = [log, name] { *log += name; };
  h.primary = primary;
  h.escape = escape;
  return h;
}

// The pad through App::tick over a frame of three buttons in a row, "a", "b" (primary) and "c"
// (escape): what gets the focus and what runs. The faults these catch: the first move going
// from nowhere (or nowhere at all) instead of to Return's button, A with nothing focused running
// nothing, B running anything but the escape button, a second action in the tick after one ran.
TEST(PadNav, ThroughTheTick) {
  const struct {
    std::vector<PadInput> ticks;
    const char* focus;
    const char* ran;
  } cases[] = {
      {{press(padRight)}, "b", ""},  // the first move: the ring where Return acts
      {{press(padRight), held(0), press(padRight)}, "c", ""},
      {{press(padLeft), held(0), press(padLeft)}, "a", ""},
      {{press(padLeft), held(0), press(padLeft), held(0), press(padLeft)}, "a", ""},  // nothing further
      {{press(padUp)}, "b", ""},
      {{press(padUp), held(0), press(padUp)}, "b", ""},  // nothing above
      {{press(padA)}, "", "b"},                          // nothing focused: the primary button
      {{press(padStart)}, "", "b"},
      {{press(padB)}, "", "c"},
      {{press(padRight), held(0), press(padRight), held(0), press(padA)}, "c", "c"},
      {{press(padLeft), held(0), press(padLeft), held(0), press(padStart)}, "a", "a"},
      {{press(padA | padB)}, "", "b"},  // one action a tick
  };
  for (const auto& c : cases) {
    App a;
    std::string log;
    Clock::time_point t = Clock::now();
    for (const PadInput& p : c.ticks) {
      a.paint.nextHits = {logged(&log, "a", 100, 100), logged(&log, "b", 200, 100, true),
                          logged(&log, "c", 300, 100, false, true)};
      Input in;
      in.pad = p;
      in.at = t;
      t += milliseconds(33);
      ASSERT_TRUE(a.tick(in));
    }
    EXPECT_EQ(a.paint.focus, c.focus) << c.ticks.size() << " ticks, focus " << c.focus;
    EXPECT_EQ(log, c.ran) << c.ticks.size() << " ticks, ran " << c.ran;
  }
}

class PadScreens : public ScreenTest {
 protected:
  // Draws the whole frame, rasterized into img; its hits then become the ones the next tick tests.
  void frame() {
    whole();
    rasterize(f, img);
  }
  // One tick with a pad button pressed, one with it let go: a press that repeats nothing.
  void tap(uint8_t bits) {
    Input in;
    in.pad = press(bits);
    in.at = t;
    a.tick(in);
    in.pad = held(0);
    in.at = t += milliseconds(33);
    a.tick(in);
    t += milliseconds(33);
  }
  const Hit* focused() {
    for (const Hit& h : a.paint.nextHits)
      if (h.id == a.paint.focus) return &h;
    return nullptr;
  }

  Clock::time_point t = Clock::now();
  Canvas img;
};

// The start screen without the game: "Build my recomp" is off, so the first move goes to the first
// button and down stops at "Change…"; with the game the first move goes to the build button, and
// up walks the column of the buttons on the right. Left and right have nowhere to go.
TEST_F(PadScreens, StartScreenPassesOverTheDisabledBuild) {
  a.state.Game = "";
  frame();
  tap(padDown);
  EXPECT_EQ(a.paint.focus, "choose-game");
  frame();
  tap(padDown);
  EXPECT_EQ(a.paint.focus, "choose-root");
  frame();
  tap(padDown);
  EXPECT_EQ(a.paint.focus, "choose-root") << "the disabled build button took the focus";

  put(tmp / "Quillon/FILE0001.EXE");
  a.state.Game = tmp / "Quillon";
  a.gameOk = true;
  a.paint.focus.clear();
  frame();
  const struct {
    uint8_t dir;
    const char* focus;
  } road[] = {{padLeft, "build"}, {padLeft, "build"}, {padUp, "choose-root"}, {padUp, "choose-game"},
              {padUp, "choose-game"}, {padRight, "choose-game"}, {padDown, "choose-root"}, {padDown, "build"}};
  for (const auto& r : road) {
    tap(r.dir);
    EXPECT_EQ(a.paint.focus, r.focus);
    frame();
  }
  // The ring shows from the first pad press on: 2 pixels of the accent left of "Build my recomp".
  EXPECT_EQ(img.at(633, 505), a.paint.accent);
}

// B is "Back" on the failure screen and nothing on the others: on the work screen it stops no
// build, nor does A with nothing focused (the work screen has no main button).
TEST_F(PadScreens, BIsBackOnTheFailureScreenOnly) {
  for (Screen s : {Screen::start, Screen::work, Screen::done}) {
    a.run.screen = s;
    a.msg = "";
    frame();
    tap(padB);
    if (s == Screen::work) tap(padA);
    EXPECT_EQ(a.run.screen, s) << s;
    EXPECT_EQ(a.msg, "") << s;
  }
  a.run.screen = Screen::fail;
  frame();
  tap(padB);
  EXPECT_EQ(a.run.screen, Screen::start);
}

// The done screen's nine play buttons scroll: down walks them one by one, each brought whole into
// view with its ring by the next frame, as Tab brings it; right goes over to the nearest of the
// three buttons on the right, left comes back to the play button level with it, up walks back
// to the first.
TEST_F(PadScreens, DoneScreenColumnScrollsAsTheFocusMoves) {
  a.run.screen = Screen::done;
  a.doneDir = a.repoDir();
  for (int i = 0; i < 9; i++) a.launchers.push_back(join({a.repoDir(), strf("Game %d.sh", i + 1)}));
  const std::vector<std::string> ids = a.launchers;
  frame();
  auto check = [&](const std::string& want) {
    EXPECT_EQ(a.paint.focus, want);
    frame();
    const Hit* h = focused();
    ASSERT_NE(h, nullptr) << want;
    if (h->r.minX != contentLeft) return;  // one of the three on the right
    EXPECT_EQ(h->r.maxY - h->r.minY, 58) << want << " is not whole in view";
    EXPECT_GE(h->r.minY - 2, int64_t(PlayColumn::viewTop)) << want;
    EXPECT_LE(h->r.maxY + 2, int64_t(PlayColumn::viewBottom)) << want;
    EXPECT_EQ(img.at(35, int(h->r.minY) + 29), a.paint.accent) << want << ": no focus ring";
  };
  tap(padDown);
  check(ids[0]);  // the first move: the first play button, Return's
  for (size_t i = 1; i < ids.size(); i++) {
    tap(padDown);
    check(ids[i]);
  }
  tap(padDown);
  check(ids[8]);  // the last: nothing below
  tap(padRight);
  check("rebuild");  // the nearest on the right of the last, at the bottom of the view
  tap(padLeft);
  // Level with "Rebuild" (centre y 325), with the column scrolled to show the last (by 334): the
  // seventh, whose centre is at 196 + 72 × 6 + 29 − 334 = 323.
  check(ids[6]);
  for (size_t i = 6; i-- > 0;) {
    tap(padUp);
    check(ids[i]);
  }
  tap(padUp);
  check(ids[0]);  // nothing above
  tap(padRight);
  check("desktop");
}

}  // namespace
