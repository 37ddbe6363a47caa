// Background tasks (startTask): every one started runs, once, on a thread of its own, and owns
// what it was given; an exception that escapes one ends the program on top of the throw.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/task.h"

namespace {

struct Tally {
  std::mutex mu;
  std::condition_variable cv;
  int ran = 0;
  std::set<std::thread::id> threads;
};

// Set when a frame between a task's throw and its end was unwound.
std::atomic<bool> unwound{false};

struct NotesUnwinding {
  ~NotesUnwinding() { unwound = true; }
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

// The crash guard's terminate handler logs the stack it runs on, which is the throw's only when
// nothing caught the exception on its way: a task must not catch what escapes its body.
TEST(Task, AnExceptionThatEscapesEndsTheProgramOnTopOfTheThrow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::set_terminate([] {
          std::fprintf(stderr, "terminate, unwound=%d\n", unwound.load() ? 1 : 0);
          std::fflush(stderr);
          std::_Exit(3);
        });
        startTask([] {
          NotesUnwinding n;
          throw std::runtime_error("escapes");
        });
        std::this_thread::sleep_for(std::chrono::seconds(60));
      },
      testing::ExitedWithCode(3), "terminate, unwound=0");
}
