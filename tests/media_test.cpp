// The mounts table as the disc search reads it: only iso9660 and udf, mount points with the
// kernel's octal escapes decoded, and lines that are cut short or malformed skipped.
#include <gtest/gtest.h>

#include "platform/media.h"

namespace {

TEST(DiscMounts, DiscFileSystemsOnlyWithEscapesDecoded) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"/dev/sr0 /media/ana/QUILLON iso9660 ro,nosuid,nodev 0 0\n", {"/media/ana/QUILLON"}},
      {"/dev/sr0 /mnt/cd udf ro 0 0", {"/mnt/cd"}},  // no final line break
      {"/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sr0 /mnt/cd iso9660 ro 0 0\n", {"/mnt/cd"}},
      {"/dev/sr0 /media/ana/QUILLON\\040CD iso9660 ro 0 0\n", {"/media/ana/QUILLON CD"}},
      {"/dev/sr0 /m/a\\011b\\012c\\134d iso9660 ro 0 0\n", {"/m/a\tb\nc\\d"}},
      {"/dev/sr0 /m/\\04 iso9660 ro 0 0\n", {"/m/\\04"}},      // too short an escape stays
      {"/dev/sr0 /m/\\999x iso9660 ro 0 0\n", {"/m/\\999x"}},  // not octal
      {"/dev/sr0 /m/\\000 iso9660 ro 0 0\n", {"/m/\\000"}},    // never a NUL in a path
      {"/dev/sr0 /m/\\04", {}},                               // cut short before the type
      {"/dev/sr0 /m/cd iso966", {}},                          // cut inside the type
      {"/dev/sr0 /m/cd iso9660", {"/m/cd"}},                  // cut after it
      {"/dev/sr0  iso9660 ro 0 0\n", {}},                     // an empty mount point
      {"\n\n/dev/sr0\n/dev/sr1 /b udf\n", {"/b"}},
      {"/dev/sr0 /a ISO9660 ro 0 0\n/dev/sr1 /b udf2 ro 0 0\n", {}},
      {"/dev/sr0 /a iso9660 ro 0 0\n/dev/sr1 /b udf ro 0 0\n/dev/sr0 /a iso9660 ro 0 0\n", {"/a", "/b", "/a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(discMounts(c.text), c.want) << c.text;
}

}  // namespace
