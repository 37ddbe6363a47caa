// The test runner's entry point, shared by the unit and integration binaries.
#include <gtest/gtest.h>

#include "support/proc.h"

namespace {

// Play buttons and "Open the build folder" start their programs on tasks that outlive the click,
// reading the environment as they start them. A test that changes the environment (most do, for
// their folders) must not do so while a task of an earlier test still starts its program: each
// test begins once those tasks are done. (The wait is the ordering that lets ThreadSanitizer see
// that the task's reads came first; it ends as soon as the tasks do.)
class StartsSettle : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { waitForStartsToEnd(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new StartsSettle);
  return RUN_ALL_TESTS();
}
