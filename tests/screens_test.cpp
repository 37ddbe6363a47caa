// The screens drawn from their views alone, with a painter and no application record: each
// button runs the action its view gives for it, and a button that cannot act takes no click.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "ui/column.h"
#include "ui/screens.h"

namespace {

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; i++) {
      auto src = builtinFont(i);
      ASSERT_TRUE(src.ok()) << src.error().message();
      p.fontSources[size_t(i)] = *src;
    }
    p.input.x = p.input.y = -1;
  }
  // An action that records its name when run.
  Action named(const std::string& name) {
    return [this, name] { ran = name; };
  }
  // Each hit of the frame drawn by draw, by button id, with the name of the action it ran.
  template <class F>
  std::map<std::string, std::string> clicks(F draw) {
    Frame f;
    f.reset(900, 580);
    p.nextHits = {};
    draw(f);
    std::map<std::string, std::string> out;
    for (const Hit& h : p.nextHits) {
      ran = "nothing";
      if (h.fn) h.fn();
      out[h.id.text()] = ran;
    }
    return out;
  }

  Painter p;
  std::string ran;
};

TEST_F(Screens, EachButtonRunsItsViewsAction) {
  using Want = std::map<std::string, std::string>;

  StartView start;
  start.gameOk = true;
  start.found = "Found in your Steam library";
  start.chooseGame = named("chooseGame");
  start.chooseRoot = named("chooseRoot");
  start.build = named("build");
  EXPECT_EQ(clicks([&](Frame& f) { drawStart(p, f, start); }),
            (Want{{"choose-game", "chooseGame"}, {"choose-root", "chooseRoot"}, {"build", "build"}}));
  // No game found, or no build possible on this system: no build button to click.
  start.gameOk = false;
  EXPECT_EQ(clicks([&](Frame& f) { drawStart(p, f, start); }).count("build"), 0u);
  start.gameOk = true;
  start.cannotBuild = true;
  start.note = "No setup command for this system.";
  EXPECT_EQ(clicks([&](Frame& f) { drawStart(p, f, start); }).count("build"), 0u);

  BuildView run;
  run.screen = Screen::work;
  run.stepText = "Getting the recomp's source";
  WorkView work;
  work.run = &run;
  work.toggleDetails = named("toggleDetails");
  work.cancel = named("cancel");
  EXPECT_EQ(clicks([&](Frame& f) { drawWork(p, f, work); }),
            (Want{{"details", "toggleDetails"}, {"cancel", "cancel"}}));

  run.screen = Screen::fail;
  run.reason = "Setup ended with exit code 1.";
  run.logPath = "/tmp/logs/build.log";
  FailView fail;
  fail.run = &run;
  fail.back = named("back");
  fail.openLog = named("openLog");
  fail.retry = named("retry");
  EXPECT_EQ(clicks([&](Frame& f) { drawFail(p, f, fail); }),
            (Want{{"back", "back"}, {"open-log", "openLog"}, {"build", "retry"}}));
  // No log was written, or no build can ever run here: those buttons take no click.
  run.logPath.clear();
  fail.canRetry = false;
  EXPECT_EQ(clicks([&](Frame& f) { drawFail(p, f, fail); }), (Want{{"back", "back"}}));

  std::vector<std::string> labels{"Play Velmire", "Play Skarrow 2"};
  std::vector<std::shared_ptr<const std::string>> plays{std::make_shared<const std::string>("/b/Velmire.sh"),
                                                       std::make_shared<const std::string>("/b/Skarrow 2.sh")};
  std::vector<Action> playActions{named("play Velmire"), named("play Skarrow 2")};
  double scroll = 0;
  DoneView done;
  done.doneText = "Built in /b";
  done.playLabels = &labels;
  done.plays = &plays;
  done.playActions = &playActions;
  done.scroll = &scroll;
  done.desktop = named("desktop");
  done.openFolder = named("openFolder");
  done.rebuild = named("rebuild");
  EXPECT_EQ(clicks([&](Frame& f) { drawDone(p, f, done); }),
            (Want{{"/b/Velmire.sh", "play Velmire"},
                  {"/b/Skarrow 2.sh", "play Skarrow 2"},
                  {"desktop", "desktop"},
                  {"open-folder", "openFolder"},
                  {"rebuild", "rebuild"}}));

  ChromeView chrome;
  chrome.title = "Quillon";
  chrome.version = "v0.1.0";
  chrome.openUpdate = named("openUpdate");
  EXPECT_TRUE(clicks([&](Frame& f) { drawHeader(p, f, chrome); }).empty()) << "no release is newer";
  chrome.updateTag = "v0.2.0";
  EXPECT_EQ(clicks([&](Frame& f) { drawHeader(p, f, chrome); }), (Want{{"update", "openUpdate"}}));
}

// A play button that takes the keyboard focus while out of view scrolls the column through the
// view's scroll field, and only that button's place is written there.
TEST_F(Screens, FocusedPlayButtonScrollsItsViewIntoPlace) {
  std::vector<std::string> labels;
  std::vector<std::shared_ptr<const std::string>> plays;
  std::vector<Action> actions;
  for (int i = 0; i < 9; i++) {
    labels.push_back("Play " + std::to_string(i));
    plays.push_back(std::make_shared<const std::string>("/b/" + std::to_string(i) + ".sh"));
    actions.push_back(named(labels.back()));
  }
  double scroll = 0;
  DoneView done;
  done.playLabels = &labels;
  done.plays = &plays;
  done.playActions = &actions;
  done.scroll = &scroll;
  Frame f;
  f.reset(900, 580);
  p.nextHits = {};
  drawDone(p, f, done);
  const Hit* last = nullptr;
  for (const Hit& h : p.nextHits)
    if (h.id == "/b/8.sh") last = &h;
  ASSERT_NE(last, nullptr) << "the last play button is reachable by the keyboard out of view";
  ASSERT_TRUE(last->show);
  last->show();
  const PlayColumn col{plays.size()};
  EXPECT_GT(scroll, 0);
  EXPECT_EQ(scroll, col.reveal(8, 0)) << "the last button brought into view, whole";
}

}  // namespace
