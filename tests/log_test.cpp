// launcher.log: its place, the line form, and lines from two starts one below the other.
#include <gtest/gtest.h>

#include <regex>

#include "core/log.h"
#include "core/os.h"
#include "core/path.h"
#include "platform/dirs.h"
#include "support/tmp.h"

TEST(Log, Rfc3339) {
  std::string s = rfc3339(1700000000);
  // 2023-11-14T22:13:20 in UTC, shown in local time with its offset.
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))"))) << s;
}

TEST(Log, LinesAppend) {
  TempDir t;
  std::string cfgVar = windows ? "APPDATA" : "XDG_CONFIG_HOME";
  std::string old = getEnv(cfgVar);
  ASSERT_TRUE(setEnv(cfgVar, t.path()));
  EXPECT_EQ(logPath(), join({t.path(), "vostrel", "launcher.log"}));
  note("start %s %s (%s)", "prog", "v0.1.0", "abc");
  note("setup exit %d: %s", 3, "The setup ended with exit code 3.");
  std::string text = slurp(logPath());
  std::regex line(R"(\S+ start prog v0\.1\.0 \(abc\)\n\S+ setup exit 3: The setup ended with exit code 3\.\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  setEnv(cfgVar, old);
}
