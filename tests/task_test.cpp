// Background tasks (startTask): every one started runs, once, on a thread of its own, and owns
// what it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/task.h"

namespace {

struct Tally {
  std::mutex mu;
  std::condition_variable cv;
  int ran = 0;
  std::set<std::thread::id> threads;
};

}  // namespace

// Many short tasks started one after another, as the window starts its checks: each ends at once,
// so that threads end while others are being made. A task that never ran would leave the window
// waiting for its answer for good (a folder's launchers never listed).
TEST(Task, EveryOneStartedRunsOnceOnAThreadOfItsOwn) {
  constexpr int n = 2000;
  auto t = std::make_shared<Tally>();
  const std::thread::id self = std::this_thread::get_id();
  for (int i = 0; i < n; i++) {
    auto mine = std::make_unique<int>(i);  // a body that can only be moved
    startTask([t, mine = std::move(mine)] {
      std::lock_guard<std::mutex> lock(t->mu);
      t->ran++;
      t->threads.insert(std::this_thread::get_id());
      t->cv.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(t->mu);
  // A bound only so that a lost task fails the test rather than hangs it.
  t->cv.wait_for(lock, std::chrono::seconds(60), [&] { return t->ran == n; });
  EXPECT_EQ(t->ran, n) << "tasks that never ran";
  EXPECT_EQ(t->threads.count(self), 0u) << "a task ran on the thread that started it";
}
