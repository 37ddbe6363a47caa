// The system's fonts on Linux through fontconfig: a CJK character finds a font of the system's
// folders that has it (fonts-wqy-microhei at least); a character no font has finds nothing.
// (Fonts outside the system's folders are left out: shown with the real installer and a
// configuration of its own, in the integration tests.)
#include "platform/sysfonts.h"

#include <gtest/gtest.h>

#include "gfx/font.h"
#include "platform/fs.h"

TEST(SystemFonts, FontconfigFindsASystemFontThatHasIt) {
  for (char32_t c : {U'田', U'ゲ', U'게'}) {
    std::vector<FontFile> got = systemFonts(c);
    ASSERT_FALSE(got.empty()) << unsigned(c) << ": scripts/deps.sh installs fonts-wqy-microhei";
    for (const FontFile& f : got) {
      EXPECT_TRUE(f.path.starts_with("/usr/share/fonts/") || f.path.starts_with("/usr/local/share/fonts/")) << f.path;
      auto data = readFile(f.path);
      ASSERT_TRUE(data.ok()) << data.error().message();
      auto src = FontSource::own(std::move(*data), f.index);
      ASSERT_TRUE(src.ok()) << f.path << ": " << src.error().message();
      EXPECT_TRUE(src->has(c)) << f.path << " has no " << unsigned(c);
    }
  }
  EXPECT_TRUE(systemFonts(U'\U0010FFFD').empty()) << "a private-use character of the last plane";
}
