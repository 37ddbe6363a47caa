// The start screen and the header's update notice, read from the recorded frame.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "config.h"
#include "base/os.h"
#include "base/path.h"
#include "core/manifest.h"
#include "support/later.h"
#include "support/screen.h"

namespace {

class StartScreen : public ScreenTest {
 protected:
  // A folder that holds the game's proof file.
  std::string gameDir(const std::string& rel = "Quillon") {
    std::string d = tmp / rel;
    put(join({d, "FILE0001.EXE"}));
    return d;
  }
};

// The notice must sit flush with the content column's right edge, be exactly as wide as its label
// plus 16 on each side, and come first in the hit list so that nothing drawn later shadows it.
TEST_F(StartScreen, UpdateNoticeIsSizedByItsLabelAndIsTheFirstHit) {
  a.update.tag = "v0.2.0";
  a.update.url = "https://example.invalid/release";
  whole();
  const std::string label = "v0.2.0 is out: download";
  const Op* t = textOp(f, label);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->face, a.paint.face(15, FontKind::regular));
  EXPECT_EQ(t->c, ink);

  double lw = a.paint.width(label, 15, FontKind::regular);
  ASSERT_FALSE(a.paint.nextHits.empty());
  const Hit::Rect& r = a.paint.nextHits.front().r;
  EXPECT_EQ(r.minX, int64_t(864 - (lw + 32)));
  EXPECT_EQ(r.maxX, 864);
  EXPECT_EQ(r.minY, 50);
  EXPECT_EQ(r.maxY, 80);
  // The label is centred: 16 from each end.
  EXPECT_NEAR(t->x, 864 - (lw + 32) + 16, 1e-3);
  // The start screen's own buttons (no game: the two folder buttons) follow it.
  ASSERT_EQ(a.paint.nextHits.size(), 3u);
  EXPECT_EQ(a.paint.nextHits[1].r.minX, 674);
}

TEST_F(StartScreen, NoNoticeWithoutANewerRelease) {
  whole();
  for (const Op& o : texts(f)) EXPECT_EQ(o.s.find("is out"), std::string::npos) << o.s;
  ASSERT_FALSE(a.paint.nextHits.empty());
  EXPECT_EQ(a.paint.nextHits.front().r.minX, 674);  // "Choose folder…" is first
}

// Without a game the user must see why the build cannot start and what to pick, and the build
// button must not react: it registers no hit, so a click on it reaches nothing.
TEST_F(StartScreen, NotFoundShowsTheHintAndTheBuildButtonIgnoresClicks) {
  a.state.Game = "";
  screen();

  bool warnDot = false;
  for (const Op& o : f.ops)
    if (o.kind == Op::Circle && o.c == warn && o.x == 62 && o.y == 167 && o.w == 5) warnDot = true;
  EXPECT_TRUE(warnDot);
  EXPECT_FALSE(box(f, good).any);

  const Op* head = textOp(f, "Quillon (CD) was not found yet");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->face, a.paint.face(17, FontKind::bold));
  EXPECT_EQ(head->c, ink);
  EXPECT_FLOAT_EQ(head->x, 76);
  EXPECT_FLOAT_EQ(head->y, 156);

  const Op* hint = textOp(f, "Choose the folder it is installed in: the one with " + a.manifest.filesText() + ".");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->face, a.paint.face(14, FontKind::regular));
  EXPECT_EQ(hint->c, dim);
  EXPECT_FLOAT_EQ(hint->x, 56);
  EXPECT_FLOAT_EQ(hint->y, 190);

  // The disabled look: panel fill, dim bold label, nothing in the accent.
  const Op* b = textOp(f, "Build my recomp");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->c, dim);
  EXPECT_EQ(b->face, a.paint.face(18, FontKind::bold));
  Box fill = box(f, panel, 634, 478, 864, 532);
  ASSERT_TRUE(fill.any);
  EXPECT_FLOAT_EQ(fill.x0, 634);
  EXPECT_FLOAT_EQ(fill.y1, 532);
  EXPECT_FALSE(box(f, a.paint.accent).any);

  // Only the two folder buttons are clickable.
  ASSERT_EQ(a.paint.nextHits.size(), 2u);
  for (const Hit& h : a.paint.nextHits) EXPECT_FALSE(h.r.has(700, 500));

  Screen before = a.run.screen;
  click(700, 500);
  EXPECT_EQ(a.run.screen, before);
  EXPECT_EQ(a.msg, "");
  EXPECT_EQ(a.state.Game, "");
}

TEST_F(StartScreen, FoundShowsWhereAndEnablesTheBuildButton) {
  a.state.Game = gameDir();
  a.found = "Chosen by you";
  ASSERT_TRUE(settleGame(a));
  screen();

  bool goodDot = false;
  for (const Op& o : f.ops)
    if (o.kind == Op::Circle && o.c == good && o.x == 62 && o.y == 167 && o.w == 5) goodDot = true;
  EXPECT_TRUE(goodDot);

  const Op* head = textOp(f, "Chosen by you");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->face, a.paint.face(17, FontKind::bold));
  const Op* path = textOp(f, a.state.Game);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->face, a.paint.face(13, FontKind::mono));
  EXPECT_EQ(path->c, dim);
  EXPECT_FLOAT_EQ(path->y, 190);

  const Op* b = textOp(f, "Build my recomp");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->c, rgb(255, 255, 255));
  Box fill = box(f, a.paint.accent, 634, 478, 864, 532);
  ASSERT_TRUE(fill.any);
  EXPECT_FLOAT_EQ(fill.x0, 634);
  EXPECT_FLOAT_EQ(fill.x1, 864);

  ASSERT_EQ(a.paint.nextHits.size(), 3u);
  const Hit::Rect& r = a.paint.nextHits.back().r;
  EXPECT_EQ((std::array<int64_t, 4>{r.minX, r.minY, r.maxX, r.maxY}), (std::array<int64_t, 4>{634, 478, 864, 532}));
}

// A manifest with no setup command for this system can never build here: the start screen says
// so in the note's place, in the warning colour, and the build button stays off even with the
// game found - a key's Return reaches nothing either. A "default" setup serves every system.
TEST_F(StartScreen, NoSetupForThisSystemIsSaidBeforeAnything) {
  const std::string none = std::string("This installer has no setup command for ") + (onWindows ? "Windows" : "Linux") + ".";
  a.state.Game = gameDir();
  a.found = "Chosen by you";
  // The last check's answer, and none asked for by the ticks below: whether the build button is on
  // must not depend on when a check started by an earlier tick answers.
  a.gameOk = true;
  a.checkDue = std::chrono::steady_clock::now() + std::chrono::hours(1);
  a.manifest.Note = {{"default", "The build takes a few minutes."}};
  const std::string other = onWindows ? "linux" : "windows";
  const struct {
    const char* name;
    std::map<std::string, std::vector<std::string>> setup;
    bool builds;
  } cases[] = {
      {"another system's only", {{other, {"sh", "setup.sh"}}}, false},
      {"this system's key, empty", {{osName, {}}, {"default", {"sh", "setup.sh"}}}, false},
      {"none at all", {}, false},
      {"the default", {{"default", {"sh", "setup.sh"}}}, true},
      {"this system's", {{osName, {"sh", "setup.sh"}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a.manifest.Setup = c.setup;
    screen();
    const Op* said = textOp(f, none);
    const Op* note = textOp(f, "The build takes a few minutes.");
    if (c.builds) {
      EXPECT_EQ(said, nullptr);
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->c, dim);
      ASSERT_EQ(a.paint.nextHits.size(), 3u);
      continue;
    }
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(note, nullptr) << "the note stands beside the reason";
    EXPECT_EQ(said->c, warn);
    EXPECT_EQ(said->face, a.paint.face(15, FontKind::regular));
    EXPECT_FLOAT_EQ(said->x, 36);
    EXPECT_FLOAT_EQ(said->y, 376);
    EXPECT_EQ(textOp(f, "Build my recomp")->c, dim);
    ASSERT_EQ(a.paint.nextHits.size(), 2u) << "the build button takes clicks";
    Input in;
    in.keys = {Key::Enter};
    ASSERT_TRUE(a.tick(in));
    EXPECT_EQ(a.run.screen, Screen::start);
  }
}

// The rest of the screen, the same in both states: the two cards, the build folder and its
// reassurance, the privacy line.
TEST_F(StartScreen, BuildFolderCardAndPrivacyLine) {
  screen();
  struct Want {
    std::string s;
    float x, y;
    double size;
    FontKind kind;
    Color c;
  };
  const Want want[] = {
      {"YOUR GAME", 56, 136, 12, FontKind::bold, dim},
      {"WHERE TO BUILD IT", 56, 272, 12, FontKind::bold, dim},
      {a.repoDir(), 56, 296, 13, FontKind::mono, ink},
      {"The build stays here; your game folder is not changed.", 56, 320, 14, FontKind::regular, dim},
      {"Nothing from the game is downloaded or shared.", 36, 506, 13, FontKind::regular, dim},
  };
  for (const Want& w : want) {
    const Op* t = textOp(f, w.s);
    ASSERT_NE(t, nullptr) << w.s;
    EXPECT_FLOAT_EQ(t->x, w.x) << w.s;
    EXPECT_FLOAT_EQ(t->y, w.y) << w.s;
    EXPECT_EQ(t->face, a.paint.face(w.size, w.kind)) << w.s;
    EXPECT_EQ(t->c, w.c) << w.s;
  }
  ASSERT_GE(a.paint.nextHits.size(), 2u);
  EXPECT_EQ(a.paint.nextHits[0].r.minY, 162);  // Choose folder…
  EXPECT_EQ(a.paint.nextHits[1].r.minY, 288);  // Change…
  EXPECT_NE(textOp(f, "Choose folder…"), nullptr);
  EXPECT_NE(textOp(f, "Change…"), nullptr);
}

// A path too long for 600 pixels keeps both ends, so the user still sees the drive and the game's
// own folder.
TEST_F(StartScreen, LongGamePathIsShortenedInTheMiddle) {
  std::string rel;
  for (int i = 0; i < 12; i++) rel += "a rather long folder name " + std::to_string(i) + "/";
  rel += "Quillon CD copy";
  a.state.Game = gameDir(rel);
  a.found = "Chosen by you";
  ASSERT_TRUE(settleGame(a));
  screen();

  const Op* path = nullptr;
  for (const Op& o : f.ops)
    if (o.kind == Op::Text && o.x == 56 && o.y == 190) path = &o;
  ASSERT_NE(path, nullptr);
  EXPECT_NE(path->s, a.state.Game);
  size_t cut = path->s.find(" … ");
  ASSERT_NE(cut, std::string::npos) << path->s;
  EXPECT_EQ(a.state.Game.compare(0, cut, path->s, 0, cut), 0) << "the start survives";
  std::string end = path->s.substr(cut + std::string(" … ").size());
  EXPECT_TRUE(a.state.Game.ends_with(end)) << "the end survives: " << end;
  EXPECT_LE(a.paint.width(path->s, 13, FontKind::mono), 600);
}

// How the game was found can name a Wine prefix by its whole path: the line is cut in its middle
// so that it ends before "Choose folder…" (674), and comes back whole once it is short again.
TEST_F(StartScreen, LongFoundLineStopsBeforeTheChooseButton) {
  std::string prefix = "/home/deck/.var/app/com.heroicgameslauncher.hgl/config/heroic/Prefixes/";
  for (int i = 0; i < 6; i++) prefix += "a prefix with a long name " + std::to_string(i) + "/";
  a.state.Game = gameDir();
  a.found = "Found in the Wine prefix " + prefix + "pfx";
  ASSERT_TRUE(settleGame(a));
  screen();
  auto line = [&]() -> const Op* {
    for (const Op& o : f.ops)
      if (o.kind == Op::Text && o.x == 76 && o.y == 156) return &o;
    return nullptr;
  };
  const Op* found = line();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->face, a.paint.face(17, FontKind::bold));
  EXPECT_EQ(found->s, a.paint.fit(a.found, 17, FontKind::bold, 674 - 16 - 76));
  ASSERT_NE(found->s.find(" … "), std::string::npos) << found->s;
  EXPECT_TRUE(found->s.starts_with("Found in the Wine prefix /home")) << found->s;
  EXPECT_TRUE(found->s.ends_with("/pfx")) << found->s;
  EXPECT_LT(76 + a.paint.width(found->s, 17, FontKind::bold), 674 - 8);

  a.queue([&] { a.found = "Found in your Steam library"; });
  a.tick(Input{});
  screen();
  found = line();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->s, "Found in your Steam library");
}

// What the start screen shows of the folders is made when they change, not at every frame: a
// build root and a game folder set by an action (a dialog's answer) show at the next frame, as do
// a root written outside an action once restate says so, and a new scale.
TEST_F(StartScreen, FolderTextsFollowTheState) {
  a.state.Game = gameDir();
  ASSERT_TRUE(settleGame(a));
  f.reset(900, 580);
  a.draw(f);
  auto at = [&](double y) -> std::string {
    for (const Op& o : f.ops)
      if (o.kind == Op::Text && o.x == float(56 * a.paint.scale) && o.y == float(y * a.paint.scale)) return o.s;
    return "<none>";
  };
  EXPECT_EQ(at(296), a.repoDir());
  EXPECT_EQ(at(190), a.state.Game);

  std::string other = gameDir("Other CD");
  a.queue([&] {
    a.state.Root = tmp / "other root";
    a.state.Game = other;
  });
  a.tick(Input{});
  f.reset(900, 580);
  a.draw(f);
  EXPECT_EQ(at(296), join({tmp / "other root", "quillon-recomp"}));
  EXPECT_EQ(at(190), other);

  a.state.Root = tmp / "third";
  a.restate();
  f.reset(900, 580);
  a.draw(f);
  EXPECT_EQ(at(296), join({tmp / "third", "quillon-recomp"}));

  int w = 0, h = 0;
  a.layout(900, 580, 2, &w, &h);
  f.reset(w, h);
  a.draw(f);
  EXPECT_EQ(at(296), a.paint.fit(a.repoDir(), 13, FontKind::mono, 600));
}

// The note is never cut: its sixth and later lines run on over the privacy line and the button.
TEST_F(StartScreen, LongNoteRunsPastItsSpace) {
  std::string note;
  for (int i = 0; i < 40; i++) note += "The build needs a few tools and some room on the disk. ";
  a.manifest.Note = {{"default", note}};
  screen();
  std::vector<std::string> want = a.paint.wrap(note, 15, FontKind::regular, 828);
  ASSERT_GE(want.size(), 8u);
  for (size_t i = 0; i < want.size(); i++) {
    const Op* t = nullptr;
    for (const Op& o : f.ops)
      if (o.kind == Op::Text && o.x == 36 && o.y == float(376 + 22 * i)) t = &o;
    ASSERT_NE(t, nullptr) << "line " << i;
    EXPECT_EQ(t->s, want[i]);
    EXPECT_EQ(t->face, a.paint.face(15, FontKind::regular));
    EXPECT_EQ(t->c, dim);
  }
}

TEST_F(StartScreen, NoNoteDrawsNoNoteLines) {
  a.manifest.Note = {};
  screen();
  for (const Op& o : texts(f)) EXPECT_FALSE(o.x == 36 && o.y >= 376 && o.y < 506) << o.s;
}

TEST_F(StartScreen, NoteForThisSystemWinsOverDefault) {
  a.manifest.Note = {{"default", "default words"}, {osName, "this system's words"}};
  screen();
  EXPECT_NE(textOp(f, "this system's words"), nullptr);
  EXPECT_EQ(textOp(f, "default words"), nullptr);
}

}  // namespace
