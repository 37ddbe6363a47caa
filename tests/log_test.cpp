// launcher.log: its place, the line form, lines from two starts one below the other, and the
// crash guard's lines built without allocating.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <regex>

#include "base/crashlines.h"
#include "base/os.h"
#include "base/path.h"
#include "core/log.h"
#include "platform/dirs.h"
#include "platform/sys.h"
#include "support/tmp.h"

TEST(Log, Rfc3339) {
  std::string s = rfc3339(1700000000);
  // 2023-11-14T22:13:20 in UTC, shown in local time with its offset.
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))"))) << s;
}

TEST(Log, LinesAppend) {
  TempDir t;
  std::string cfgVar = onWindows ? "APPDATA" : "XDG_CONFIG_HOME";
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

// The crash guard's own time stamp (built without the C library's time functions, which may not
// be called after a fault) against known dates: leap days, centuries, before 1970, odd offsets.
TEST(Log, FaultStamp) {
  struct Case {
    int64_t t;
    long offset;
    const char* want;
  };
  const Case cases[] = {
      {1700000000, 0, "2023-11-14T22:13:20Z"},
      {1700000000, 5 * 3600 + 45 * 60, "2023-11-15T03:58:20+05:45"},
      {1700000000, -(3 * 3600 + 30 * 60), "2023-11-14T18:43:20-03:30"},
      {951782400, 0, "2000-02-29T00:00:00Z"},
      {951868799, 0, "2000-02-29T23:59:59Z"},
      {4107542400, 0, "2100-03-01T00:00:00Z"},
      {4107456000, 0, "2100-02-28T00:00:00Z"},
      {0, -3600, "1969-12-31T23:00:00-01:00"},
      {-86400 * 366, 0, "1968-12-31T00:00:00Z"},
      {253402300799, 14 * 3600, "10000-01-01T13:59:59+14:00"},
  };
  for (const Case& c : cases) {
    char buf[64];
    FixedText s(buf, sizeof buf);
    addStamp(s, c.t, c.offset);
    EXPECT_STREQ(s.c_str(), c.want) << c.t << " " << c.offset;
  }
  // And as note writes it, in this machine's zone.
  for (int64_t t : {int64_t(0), int64_t(951782400), int64_t(1700000000), int64_t(1719800000), int64_t(4107542400)}) {
    std::tm tm{};
    long off = 0;
    localTime(t, &tm, &off);
    char buf[64];
    FixedText s(buf, sizeof buf);
    addStamp(s, t, off);
    EXPECT_EQ(s.c_str(), rfc3339(t)) << t;
  }
}

// The crash entry in a fixed buffer: the same lines as crashed and fatal write, cut short rather
// than written past the buffer, and always ending in a line feed.
TEST(Log, FaultLinesInFixedBuffers) {
  char buf[256];
  FixedText s(buf, sizeof buf);
  panicEntry(s, 1700000000, 0, "SIGSEGV: invalid memory access at 0x0", "frame one\nframe two");
  EXPECT_STREQ(s.c_str(), "2023-11-14T22:13:20Z panic: SIGSEGV: invalid memory access at 0x0\nframe one\nframe two\n");
  stoppedLine(s, 1700000000, 3600, "boom");
  EXPECT_STREQ(s.c_str(), "2023-11-14T23:13:20+01:00 stopped: boom\n");
  stoppedBox(s, "boom", "/cfg/vostrel/launcher.log");
  EXPECT_STREQ(s.c_str(), "The installer stopped: boom\n\nDetails: /cfg/vostrel/launcher.log");

  // A stack longer than the room: cut, terminated, the bytes past the buffer untouched.
  char small[48 + 8];
  std::memset(small, '#', sizeof small);
  FixedText cut(small, 48);
  panicEntry(cut, 1700000000, 0, "what", std::string(500, 'x').c_str());
  EXPECT_EQ(cut.size(), 47u);
  EXPECT_EQ(std::string(cut.c_str()), "2023-11-14T22:13:20Z panic: what\n" + std::string(13, 'x') + "\n");
  for (size_t i = 48; i < sizeof small; i++) EXPECT_EQ(small[i], '#') << i;

  char nums[128];
  FixedText n(nums, sizeof nums);
  n.hex(0).add(" ").hex(0xdeadbeef).add(" ").hex(UINT64_MAX).add(" ").dec(INT64_MIN).add(" ").dec(7, 3);
  EXPECT_STREQ(n.c_str(), "0x0 0xdeadbeef 0xffffffffffffffff -9223372036854775808 007");
}
