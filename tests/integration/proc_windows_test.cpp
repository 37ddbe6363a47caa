// The Windows runner's own promises: an exit code with the top bit set stays positive.
#include <gtest/gtest.h>

#include "support/proc.h"
#include "support/tmp.h"
#include "term/term.h"

TEST(ProcWindows, TopBitExitCodeIsPositive) {
  TempDir tmp;
  auto p = term::Start(tmp.path(), toolPath("fakesetup"), {"exit:3221225477"});  // 0xC0000005
  ASSERT_TRUE(p.ok()) << p.error().message();
  char buf[4096];
  for (;;) {
    auto n = p->read(buf, sizeof buf);
    if (!n.ok() || *n == 0) break;
  }
  EXPECT_EQ(p->Wait(), int64_t(3221225477LL));
}
