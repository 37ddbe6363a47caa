// The step line fed by a fetch: the first figures of each phase at once, then at most every
// quarter second whatever the rate of reads, a count held back shown while a large file is
// written, and a stale build's feed touching nothing.
#include <gtest/gtest.h>

#include <thread>

#include "app/buildrun.h"
#include "app/feed.h"

using namespace std::chrono;

namespace {

std::string step(BuildRun& a) {
  std::lock_guard<std::mutex> lock(a.mu);
  return a.stepText;
}

}  // namespace

TEST(Feed, ThrottledStepText) {
  BuildRun a;
  a.gen = 7;
  a.stepText = "Getting the recomp's source";
  const std::string head = "Getting the recomp's source: o/r, ";
  Feed f(a.handle(7), "Getting the recomp's source", "o/r");

  f.waiting();  // before the answer: nothing to show
  EXPECT_EQ(step(a), "Getting the recomp's source");
  f.seen(0, 5000000);
  EXPECT_EQ(step(a), head + "0.0 of 5.0 MB") << "the answer's first figures wait";

  // A burst of reads within a quarter second changes nothing: no text per read.
  auto t0 = steady_clock::now();
  for (int i = 1; i <= 1000; i++) f.seen(int64_t(i) * 1000, 5000000);
  if (steady_clock::now() - t0 < Feed::every) {
    EXPECT_EQ(step(a), head + "0.0 of 5.0 MB") << "the text changed within a quarter second";
  }
  std::this_thread::sleep_for(Feed::every + milliseconds(10));
  f.seen(2000000, 5000000);
  EXPECT_EQ(step(a), head + "2.0 of 5.0 MB");
  std::this_thread::sleep_for(Feed::every + milliseconds(10));
  f.waiting();  // a stall: the same count, shown again
  EXPECT_EQ(step(a), head + "2.0 of 5.0 MB");

  // Unpacking: its first count at once, then held back; a large file's blocks let it through.
  f.unpacked(0, 10);
  EXPECT_EQ(step(a), head + "unpacking 0 of 10 files");
  t0 = steady_clock::now();
  for (int i = 1; i <= 5; i++) f.unpacked(i, 10);
  f.waiting();  // the download's waits are over
  if (steady_clock::now() - t0 < Feed::every) {
    EXPECT_EQ(step(a), head + "unpacking 0 of 10 files");
  }
  std::this_thread::sleep_for(Feed::every + milliseconds(10));
  f.writing();
  EXPECT_EQ(step(a), head + "unpacking 5 of 10 files");

  // Progress goes to the step line alone.
  {
    std::lock_guard<std::mutex> lock(a.mu);
    EXPECT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0], "");
    EXPECT_EQ(a.steps, 0);
  }

  // A newer build owns the step line.
  a.gen = 8;
  std::this_thread::sleep_for(Feed::every + milliseconds(10));
  f.unpacked(9, 10);
  EXPECT_EQ(step(a), head + "unpacking 5 of 10 files");
}
