// The build log's file name and the elapsed-time form of its footer.
#include <gtest/gtest.h>

#include "app/buildlog.h"

// The plain-text pieces of the log.
TEST(BuildLog, NamesAndElapsedTimes) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900, tm.tm_mon = 0, tm.tm_mday = 5, tm.tm_hour = 7, tm.tm_min = 8, tm.tm_sec = 9;
  EXPECT_EQ(logName("quillon-recomp", tm), "quillon-recomp-20260105-070809.log");
  const std::pair<int64_t, const char*> cases[] = {{0, "0s"}, {45, "45s"}, {60, "1m0s"}, {723, "12m3s"},
                                                   {3607, "1h0m7s"}, {90061, "25h1m1s"}};
  for (auto [s, want] : cases) EXPECT_EQ(elapsedText(s), want) << s;
}
