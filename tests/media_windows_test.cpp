// Discs and removable media on Windows, with drives made in the test's Wine prefix through its
// mount manager (type in HKLM\Software\Wine\Drives, link in dosdevices): CD-ROM and removable
// drives are searched, root first then one level in, and named "E:"; fixed drives, A: and B: are
// not; a drive without a medium is passed over quietly. The manifests here name a proof file of
// their own, so that the suites running beside this one never take these drives for their game.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/path.h"
#include "core/manifest.h"
#include "platform/media.h"
#include "platform/registry.h"
#include "support/procs.h"
#include "support/tmp.h"
#include "support/winedrive.h"

namespace {

class Drives : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!underWine()) GTEST_SKIP() << "drives of a chosen type are made through Wine's mount manager; Windows has none";
    m.Game.Name = "Quillon (CD)";
    m.Game.Files = {"QDISC.TST|qdisc.tst"};
  }

  bool listed(const std::string& where) {
    auto all = media();
    return std::any_of(all.begin(), all.end(), [&](const Medium& md) { return md.where == where; });
  }

  TempDir t;
  Manifest m;
};

// The letters here stay clear of Q:, the spare drive that scripts/wine-run keeps for the drive-root
// tests, which may run at the same time in the same prefix.
TEST_F(Drives, CdromFoundAtItsRoot) {
  put(t / "cd/QDISC.TST");
  WineDrive k('k', DRIVE_CDROM, t / "cd");
  ASSERT_EQ(k.error(), "");
  EXPECT_EQ(regValue("HKLM\\Software\\Wine\\Drives\\k:"), "cdrom");
  EXPECT_EQ(GetDriveTypeW(L"K:\\"), UINT(DRIVE_CDROM));
  auto all = media();
  auto it = std::find_if(all.begin(), all.end(), [](const Medium& md) { return md.where == "K:"; });
  ASSERT_NE(it, all.end());
  EXPECT_EQ(it->root, "K:\\");
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"K:\\", "Found on the disc in K:"}));
}

TEST_F(Drives, RemovableFoundOneLevelIn) {
  put(t / "stick/Games/Quillon/QDISC.TST");  // two levels in: not looked at
  WineDrive r('r', DRIVE_REMOVABLE, t / "stick");
  ASSERT_EQ(r.error(), "");
  ASSERT_EQ(GetDriveTypeW(L"R:\\"), UINT(DRIVE_REMOVABLE));
  EXPECT_TRUE(listed("R:"));
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
  put(t / "stick/Quillon/qdisc.tst");
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"R:\\Quillon", "Found on the disc in R:"}));
}

// A fixed drive is no medium; A: is never asked even when it is a CD-ROM drive with the game.
TEST_F(Drives, FixedDrivesAndAAreNotSearched) {
  put(t / "fixed/QDISC.TST");
  put(t / "a/QDISC.TST");
  WineDrive s('s', DRIVE_FIXED, t / "fixed");
  WineDrive a('a', DRIVE_CDROM, t / "a");
  ASSERT_EQ(s.error(), "");
  ASSERT_EQ(a.error(), "");
  ASSERT_EQ(GetDriveTypeW(L"A:\\"), UINT(DRIVE_CDROM));
  EXPECT_FALSE(listed("S:"));
  EXPECT_FALSE(listed("A:"));
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"", ""}));
}

// A CD-ROM drive with nothing in it is listed, searched and passed over; the next one is found.
TEST_F(Drives, EmptyDriveIsPassedOver) {
  put(t / "cd/QDISC.TST");
  WineDrive empty('j', DRIVE_CDROM, t / "no disc");
  WineDrive full('k', DRIVE_CDROM, t / "cd");
  ASSERT_EQ(empty.error(), "");
  ASSERT_EQ(full.error(), "");
  EXPECT_TRUE(listed("J:"));
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{"K:\\", "Found on the disc in K:"}));
}

// The probing thread's error mode is the quiet one only while the search runs.
TEST_F(Drives, QuietOnlyWhileProbing) {
  DWORD before = GetThreadErrorMode();
  {
    QuietDrives quiet;
    EXPECT_EQ(GetThreadErrorMode() & SEM_FAILCRITICALERRORS, DWORD(SEM_FAILCRITICALERRORS));
  }
  EXPECT_EQ(GetThreadErrorMode(), before);
  (void)media();
  EXPECT_EQ(GetThreadErrorMode(), before);
}

}  // namespace
