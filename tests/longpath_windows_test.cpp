// The \\?\ form that the Windows file layer gives every path: the system takes such a path as it
// is (no cleaning, no MAX_PATH limit), so it must be absolute and already clean.
#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/win.h"

TEST(LongPath, AbsoluteCleanForm) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"C:\\Games\\Quillon", "\\\\?\\C:\\Games\\Quillon"},
      {"C:\\", "\\\\?\\C:\\"},
      {"C:/Games//Quillon/", "\\\\?\\C:\\Games\\Quillon"},                    // slashes, a doubled and a trailing one
      {"C:\\a\\.\\b\\..\\c", "\\\\?\\C:\\a\\c"},                               // taken literally after \\?\ otherwise
      {"\\\\server\\share\\recomp", "\\\\?\\UNC\\server\\share\\recomp"},
      {"\\\\?\\C:\\already", "\\\\?\\C:\\already"},
      {"\\\\.\\pipe\\name", "\\\\.\\pipe\\name"},
      {"C:\\\xd0\x9f\xd1\x91\xd1\x82\xd1\x80\\\xf0\x9d\x84\x9e", "\\\\?\\C:\\\xd0\x9f\xd1\x91\xd1\x82\xd1\x80\\\xf0\x9d\x84\x9e"},
  };
  for (const Case& c : cases) EXPECT_EQ(fromWide(longPath(c.in)), c.want) << c.in;
  // A relative path is made absolute against the current folder first.
  EXPECT_EQ(fromWide(longPath("rel\\..\\x.txt")), "\\\\?\\" + join({absolute("."), "x.txt"}));
}
