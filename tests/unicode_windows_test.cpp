// The UTF-16 length of UTF-8 text, counted without converting, against the conversion that the
// Windows file calls get.
#include <gtest/gtest.h>

#include "core/unicode.h"
#include "platform/win.h"

TEST(Unicode, Utf16UnitsAsWindowsConverts) {
  for (const char* s : {"C:\\Users\\\xd0\x9f\xd1\x91\xd1\x82\xd1\x80 \xc5\x81ukasz\\recomp\\quillon-recomp",
                        "D:\\\xf0\x9d\x84\x9e\\\xe2\x80\xa6\\\xe6\xbc\xa2\xe5\xad\x97\\\xf0\x9f\x8e\xae", ""})
    EXPECT_EQ(utf16Units(s), toWide(s).size()) << s;
}
