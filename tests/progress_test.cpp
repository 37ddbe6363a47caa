// The step line's figures of a download: megabytes at their boundaries, the download and unpacking
// texts, free space in MB or GB, and the speed averaged over the last few seconds.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/progress.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

constexpr int64_t top = std::numeric_limits<int64_t>::max();
const char* head = "Getting the recomp's source";

}  // namespace

// One decimal of 10^6 bytes, a point, no separator: the boundaries of a tenth and of 1 MB, rounded
// to nearest for totals and down for counts (a count never shows done before it is), and sizes
// far past any archive (a code host may announce anything).
TEST(Progress, Megabytes) {
  struct Case {
    int64_t bytes;
    const char* nearest;
    const char* down;
  } cases[] = {
      {0, "0.0", "0.0"},
      {49999, "0.0", "0.0"},
      {50000, "0.1", "0.0"},
      {99999, "0.1", "0.0"},
      {100000, "0.1", "0.1"},
      {949999, "0.9", "0.9"},
      {950000, "1.0", "0.9"},
      {999999, "1.0", "0.9"},
      {1000000, "1.0", "1.0"},
      {1000001, "1.0", "1.0"},
      {1049999, "1.0", "1.0"},
      {1050000, "1.1", "1.0"},
      {12345678, "12.3", "12.3"},
      {48000000, "48.0", "48.0"},
      {999999999, "1000.0", "999.9"},
      {1234567890123, "1234567.9", "1234567.8"},
      {top, "9223372036854.8", "9223372036854.7"},
      {-1, "0.0", "0.0"},
      {std::numeric_limits<int64_t>::min(), "0.0", "0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(megabytes(c.bytes), c.nearest) << c.bytes;
    EXPECT_EQ(megabytes(c.bytes, true), c.down) << c.bytes;
  }
}

// The texts as the step line shows them: with and without a length, before a speed is known
// (no speed part), stalled (0.0 MB/s), huge figures; and the files of the unpacking.
TEST(Progress, Texts) {
  struct Case {
    int64_t got, length;
    double speed;
    const char* want;
  } cases[] = {
      {12345678, 48000000, 3100000, "Getting the recomp's source: brenvik/tarnwick, 12.3 of 48.0 MB (3.1 MB/s)"},
      {12345678, -1, 3100000, "Getting the recomp's source: brenvik/tarnwick, 12.3 MB so far (3.1 MB/s)"},
      {0, 48000000, -1, "Getting the recomp's source: brenvik/tarnwick, 0.0 of 48.0 MB"},
      {0, -1, -1, "Getting the recomp's source: brenvik/tarnwick, 0.0 MB so far"},
      {0, 0, -1, "Getting the recomp's source: brenvik/tarnwick, 0.0 of 0.0 MB"},
      {999999, 1000000, 0, "Getting the recomp's source: brenvik/tarnwick, 0.9 of 1.0 MB (0.0 MB/s)"},
      {1000000, 1000000, 49999, "Getting the recomp's source: brenvik/tarnwick, 1.0 of 1.0 MB (0.0 MB/s)"},
      {1000000, 1000000, 50000, "Getting the recomp's source: brenvik/tarnwick, 1.0 of 1.0 MB (0.1 MB/s)"},
      {top, top, 1e300,
       "Getting the recomp's source: brenvik/tarnwick, 9223372036854.7 of 9223372036854.8 MB (9223372036854.8 MB/s)"},
      {5, -1, std::numeric_limits<double>::quiet_NaN(), "Getting the recomp's source: brenvik/tarnwick, 0.0 MB so far"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(downloadText(head, "brenvik/tarnwick", c.got, c.length, c.speed), c.want)
        << c.got << " " << c.length << " " << c.speed;

  EXPECT_EQ(unpackText(head, "brenvik/tarnwick", 1200, 4800),
            "Getting the recomp's source: brenvik/tarnwick, unpacking 1200 of 4800 files");
  EXPECT_EQ(unpackText(head, "brenvik/tarnwick", 0, 0), "Getting the recomp's source: brenvik/tarnwick, unpacking 0 of 0 files");
  EXPECT_EQ(unpackText(head, "o/r", 1234567, 12345678), "Getting the recomp's source: o/r, unpacking 1234567 of 12345678 files");
}

// A locale whose decimal mark is a comma, and which groups thousands, changes nothing.
TEST(Progress, TextsIgnoreTheLocale) {
  const char* was = std::setlocale(LC_ALL, nullptr);
  std::string old = was ? was : "C";
  bool set = false;
  auto tryAll = [&] {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"})
      if (std::setlocale(LC_ALL, name)) return true;
    return false;
  };
  set = tryAll();
  // A system without such a locale installed (a fresh Debian has only C.UTF-8): glibc's localedef
  // compiles one from its sources into a private folder that LOCPATH names.
  TempDir own;
  std::optional<ScopedEnv> locPath;
  if (!set && !term::command("localedef", {"-i", "de_DE", "-f", "UTF-8", own / "de_DE.UTF-8"}).run()) {
    locPath.emplace("LOCPATH", own.path());
    set = tryAll();
  }
  if (!set) {
    std::setlocale(LC_ALL, old.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not make one";
  }
  std::string got = downloadText(head, "o/r", 12345678, 48000000, 3100000);
  std::string space = spaceText(1234567890);
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(got, "Getting the recomp's source: o/r, 12.3 of 48.0 MB (3.1 MB/s)");
  EXPECT_EQ(space, "1.2 GB");
}

// Free space in the reason: MB below 10^9 bytes, GB from there, never rounded up.
TEST(Progress, SpaceText) {
  struct Case {
    uint64_t bytes;
    const char* want;
  } cases[] = {
      {0, "0.0 MB"},
      {99999, "0.0 MB"},
      {812345678, "812.3 MB"},
      {999999999, "999.9 MB"},
      {1000000000, "1.0 GB"},
      {1549999999, "1.5 GB"},
      {std::numeric_limits<uint64_t>::max(), "18446744073.7 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(spaceText(c.bytes), c.want) << c.bytes;
}

// The speed: none until the samples span a second; then the bytes over the last three seconds
// (a burst long ago no longer counts); a stall brings it down to 0; a sample ring that wraps
// keeps the window.
TEST(Progress, RateOverTheLastSeconds) {
  using namespace std::chrono;
  const Rate::Clock::time_point t0{};
  auto at = [&](int ms) { return t0 + milliseconds(ms); };

  Rate r;
  EXPECT_EQ(r.speed(), -1);
  r.add(at(0), 0);
  EXPECT_EQ(r.speed(), -1);
  r.add(at(250), 250000);
  r.add(at(500), 500000);
  EXPECT_EQ(r.speed(), -1) << "half a second is not yet a pace";
  r.add(at(1000), 1000000);
  EXPECT_DOUBLE_EQ(r.speed(), 1e6);

  // 4 MB/s for three seconds after the first: the average holds only the last three.
  for (int ms = 1250; ms <= 4000; ms += 250) r.add(at(ms), 1000000 + int64_t(ms - 1000) * 4000);
  EXPECT_DOUBLE_EQ(r.speed(), 4e6);

  // A stall: the count stays; over three seconds the speed falls to 0.
  int64_t held = 1000000 + 3000 * 4000;
  r.add(at(5500), held);
  EXPECT_DOUBLE_EQ(r.speed(), 6e6 / 3);  // 1.5 s of 4 MB/s, 1.5 s of nothing
  r.add(at(7000), held);
  EXPECT_DOUBLE_EQ(r.speed(), 0);

  // Samples many times a second must not wrap the ring before the window is full: 2 MB/s
  // sampled every 10 ms for 5 s is still measured over the last three seconds.
  Rate fast;
  for (int ms = 0; ms <= 2000; ms += 10) fast.add(at(ms), int64_t(ms) * 2000);
  EXPECT_DOUBLE_EQ(fast.speed(), 2e6);
  for (int ms = 2010; ms <= 5000; ms += 10) fast.add(at(ms), 4000000 + int64_t(ms - 2000) * 1000);
  EXPECT_NEAR(fast.speed(), 1e6, 1e6 * 0.04) << "the burst of the first two seconds still counts";

  // Sparse samples (a read every few seconds): the last two give the pace, if a second apart.
  Rate sparse;
  sparse.add(at(0), 0);
  sparse.add(at(10000), 5000000);
  EXPECT_DOUBLE_EQ(sparse.speed(), 5e5);
}
