// The real window repainting only what changed: frames recorded from the installer's screens are
// shown one by one through runWindow, and after each the window's inside, read from the display,
// must be the frame rasterized whole, pixel for pixel; also after resizes and after its pixels on
// the display were spoiled from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/window.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/screen.h"
#include "support/ui.h"

namespace {

// Shows the recorded frame that the test asks for; tells which frame the window has presented.
class Player : public WindowClient {
 public:
  explicit Player(const std::vector<Frame>& frames) : frames_(frames) {}
  void layout(int w, int h, double scale, int* sw, int* sh) override {
    *sw = int(w * scale);
    *sh = int(h * scale);
  }
  // The frame drawn in the tick before has been presented by now (the loop presents right after
  // Draw).
  bool tick(const Input&) override {
    presented = drawn.load();
    return !stop;
  }
  void draw(Frame& dst) override {
    int i = want.load();
    dst = frames_[size_t(i)];
    drawn = i;
  }
  bool hand() const override { return false; }

  std::atomic<int> want{0}, drawn{-1}, presented{-1};
  std::atomic<bool> stop{false};

 private:
  const std::vector<Frame>& frames_;
};

// The frames of a player's road through the screens, as the window's Draw records them.
std::vector<std::pair<std::string, Frame>> road(App& a, const std::string& root) {
  prepare(a, root);
  a.paint.input.x = a.paint.input.y = -1;
  a.state.Game = root + "/game";
  a.found = "Found in your Steam library";
  a.gameOk = true;
  a.run.start = std::chrono::system_clock::now() - std::chrono::seconds(754);
  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = "Velmire: finding every function (about 15 minutes, once)";
  a.run.lines = {"[3/11] Velmire: analysing oskrel.exe (seconds)", "  Already done (skipping).", "",
             "[4/11] Velmire: finding every function (about 15 minutes, once)", "  Disassembling..."};
  std::vector<std::pair<std::string, Frame>> out;
  auto rec = [&](const std::string& name) {
    Frame f;
    drawWhole(a, f);
    out.emplace_back(name, std::move(f));
  };
  a.run.screen = Screen::start;
  rec("start");
  a.state.Game.clear();
  a.gameOk = false;
  rec("start-not-found");
  a.update.tag = "v0.2.0";
  a.update.url = "https://example.invalid/releases";
  rec("update-notice");
  a.run.screen = Screen::work;
  for (int i = 0; i < 6; i++) {
    a.paint.frame = i * 7;
    rec("work-sweep-" + std::to_string(i));
  }
  a.run.start -= std::chrono::seconds(1);
  rec("work-a-second-later");
  a.details = true;
  rec("work-details");
  for (int i = 0; i < 12; i++) {
    a.run.lines.push_back("  compiling recompiled/funcs_" + std::to_string(100 + i) + ".c -O2 -fno-strict-aliasing");
    a.paint.frame++;
    rec("work-output-" + std::to_string(i));
  }
  a.details = false;
  rec("work-details-hidden");
  a.run.screen = Screen::done;
  a.launchers = {a.repoDir() + "/Velmire (recomp).cmd", a.repoDir() + "/Skarrow 2 (recomp).cmd"};
  rec("done");
  a.run.screen = Screen::fail;
  a.run.logPath = "x";
  a.run.reason = "the Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', then "
             "run Setup.cmd again.";
  rec("fail");
  a.run.screen = Screen::work;
  for (int i = 0; i < 4; i++) {
    a.paint.frame += 5;
    rec("work-again-" + std::to_string(i));
  }
  return out;
}

}  // namespace

// Every frame of the road, then the work screen's sweep at other window sizes, then the window's
// pixels spoiled on the display and painted again: each time exactly the whole frame's picture
// (clipped at the right and bottom, the background beyond it, at other sizes).
TEST(RepaintWindow, ShowsEveryFrameAsItsWholePicture) {
  if (!haveDisplay()) GTEST_SKIP() << "no display for the window: run under xvfb-run";
  TempDir tmp;
  App a;
  auto named = road(a, tmp / "root");
  std::vector<Frame> frames;
  for (auto& [name, f] : named) frames.push_back(f);
  // The expected pictures are rendered on the test's thread with faces of their own, twins of the
  // App's: painting fills a face's glyph cache, and the window's thread paints the App's faces.
  std::map<const Face*, std::unique_ptr<Face>> twins;
  for (auto& [key, face] : a.paint.faces)
    twins[face.get()] = std::make_unique<Face>(a.paint.fontSources[size_t(key.second)], face->size(), a.paint.fallback);
  std::vector<Frame> mine = frames;
  for (Frame& f : mine)
    for (Op& op : f.ops)
      if (op.face) op.face = twins.at(op.face).get();
  Player player(frames);
  const std::string title = "repaint window test";

  std::thread driver([&] {
    WindowId win = 0;
    if (!eventually([&] { return (win = findWindow(title)) != 0; }, 20)) {
      ADD_FAILURE() << "the window did not open";
      player.stop = true;
      return;
    }
    (void)parkPointer();
    int width = 900, height = 580;
    // Shows frame i and waits until the window shows it as a window of the current size must.
    auto check = [&](size_t i, const std::string& name) {
      player.want = int(i);
      if (!eventually([&] { return player.presented == int(i); }, 20)) {
        ADD_FAILURE() << name << ": the frame was not presented";
        return false;
      }
      Canvas expect(width, height), got;
      paintOnto(mine[i], expect);
      bool same = eventually([&] { return capture(win, got) && differ(got, expect).count == 0; }, 10);
      if (!same) {
        std::string p = keep("repaint-" + name + "-expected", expect);
        keep("repaint-" + name, got);
        ADD_FAILURE() << name << ": the window shows another picture: "
                      << (got.width() == width && got.height() == height ? describe(differ(got, expect))
                                                                          : "its inside has another size")
                      << " (see " << p << " and the window's picture beside it)";
      }
      return same;
    };
    bool ok = true;
    for (size_t i = 0; i < frames.size() && ok; i++) ok = check(i, named[i].first);
    // Other sizes: the new surface painted whole, then only the sweep.
    const size_t sweep = 3;  // work-sweep-0
    for (auto [w, h] : {std::pair{700, 500}, std::pair{1000, 640}, std::pair{900, 580}}) {
      if (!ok) break;
      ok = resizeWindow(win, w, h);
      EXPECT_TRUE(ok) << "could not resize the window to " << w << " x " << h;
      width = w;
      height = h;
      for (size_t i = sweep; i < sweep + 3 && ok; i++)
        ok = check(i, named[i].first + "-at-" + std::to_string(w) + "x" + std::to_string(h));
    }
    // The display's copy spoiled: an exposed window shows the frame again without a new one.
    if (ok) {
      ok = spoil(win);
      EXPECT_TRUE(ok) << "could not spoil the window's pixels";
      if (ok) check(sweep + 2, "after-expose");
    }
    player.stop = true;
  });
  WindowOptions ws;
  ws.title = title;
  Error e = runWindow(player, ws);
  driver.join();
  EXPECT_FALSE(e) << e.message();
}
