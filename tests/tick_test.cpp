// One tick of the frame loop: pending actions, the click dispatch over the last frame's hit
// rectangles through the scale factor, closing.
#include <gtest/gtest.h>

#include <thread>

#include "app/app.h"

namespace {

Hit box(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Action fn) { return Hit{{x0, y0, x1, y1}, std::move(fn)}; }

Input clickAt(int x, int y) {
  Input in;
  in.x = x;
  in.y = y;
  in.click = true;
  return in;
}

}  // namespace

// Half-open rectangles: the minimum edges hit, the maximum edges miss; scale divides, truncating.
TEST(Tick, ClickDispatch) {
  struct {
    double k;
    int x, y;
    const char* want;
  } cases[] = {
      {1, 10, 10, "a"},  {1, 49, 29, "a"}, {1, 50, 10, ""},  {1, 10, 30, ""},  {1, 9, 10, ""},
      {1.5, 150, 75, "b"},  // logical (100, 50)
      {1.5, 149, 75, ""},   // logical (99.33 → 99, 50)
      {2, 200, 100, "b"},   {2, 199, 100, ""},
  };
  for (const auto& c : cases) {
    App a;
    a.paint.scale = c.k;
    std::string got;
    a.paint.nextHits = {box(10, 10, 50, 30, [&] { got += "a"; }), box(100, 50, 120, 60, [&] { got += "b"; })};
    EXPECT_TRUE(a.tick(clickAt(c.x, c.y)));
    EXPECT_EQ(got, c.want) << c.k << " " << c.x << "," << c.y;
  }
}

// Overlapping rectangles: the one drawn first wins, and only it runs.
TEST(Tick, FirstHitWins) {
  App a;
  std::string got;
  a.paint.nextHits = {box(0, 0, 100, 100, [&] { got += "first"; }), box(0, 0, 100, 100, [&] { got += "second"; })};
  a.tick(clickAt(5, 5));
  EXPECT_EQ(got, "first");
}

// The hits tested are those of the frame drawn before the tick; no click, no action.
TEST(Tick, HitsOfLastFrameOnly) {
  App a;
  int runs = 0;
  a.paint.nextHits = {box(0, 0, 10, 10, [&] { runs++; })};
  a.tick(Input{});  // a tick without a press (a held button reports none)
  EXPECT_EQ(runs, 0);
  a.paint.nextHits.clear();
  a.tick(clickAt(5, 5));
  EXPECT_EQ(runs, 0);
}

// Actions queued by two background tasks run on the next tick in queue order; actions queued
// while they run wait for the tick after.
TEST(Tick, PendingActionsInQueueOrder) {
  App a;
  std::vector<std::string> order;
  std::thread t1([&] { a.queue([&] { order.push_back("t1"); }); });
  t1.join();
  std::thread t2([&] {
    a.queue([&] {
      order.push_back("t2");
      a.queue([&] { order.push_back("next tick"); });
    });
  });
  t2.join();
  EXPECT_TRUE(order.empty());
  a.tick(Input{});
  EXPECT_EQ(order, (std::vector<std::string>{"t1", "t2"}));
  a.tick(Input{});
  EXPECT_EQ(order, (std::vector<std::string>{"t1", "t2", "next tick"}));
}

// Closing ends the loop at once: pending actions do not run.
TEST(Tick, CloseEndsLoop) {
  App a;
  bool ran = false;
  a.queue([&] { ran = true; });
  Input in;
  in.close = true;
  EXPECT_FALSE(a.tick(in));
  EXPECT_FALSE(ran);
  App b;
  b.quitting = true;
  EXPECT_FALSE(b.tick(Input{}));
}

TEST(Tick, FrameCounterAndLayout) {
  App a;
  a.tick(Input{});
  a.tick(Input{});
  EXPECT_EQ(a.paint.frame, 2);
  int w, h;
  a.layout(900, 580, 1.5, &w, &h);
  EXPECT_EQ(a.paint.scale, 1.5);
  EXPECT_EQ(w, 1350);
  EXPECT_EQ(h, 870);
  a.layout(900, 580, 1.25, &w, &h);
  EXPECT_EQ(w, 1125);
  EXPECT_EQ(h, 725);
}
