// Unicode helpers: trimming Unicode white space and upper-casing a first character, as the build's
// progress lines and failure reasons use them.
#include <gtest/gtest.h>

#include "core/unicode.h"

TEST(Unicode, TrimSpace) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\v\f\r\n x", "x"},
      {"\xc2\xa0x\xc2\x85", "x"},               // no-break space, next line
      {"\xe3\x80\x80x\xe2\x80\x8a", "x"},       // ideographic space, hair space
      {"x\xe2\x80\x8b", "x\xe2\x80\x8b"},       // zero-width space is not white space
      {"x\xa0", "x\xa0"},                        // a lone byte 0xA0 is no character
      {"\xe3\x80", "\xe3\x80"},                 // truncated sequence kept
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpace(c.in), c.want) << c.in;
}

TEST(Unicode, UpperFirst) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"the tools did not install", "The tools did not install"},
      {"\xc3\xa9tape", "\xc3\x89tape"},           // é -> É
      {"\xc5\x82\xc3\xb3" "d\xc5\xba", "\xc5\x81\xc3\xb3" "d\xc5\xba"},  // ł -> Ł, the rest unchanged
      {"\xcf\x89", "\xce\xa9"},                   // ω -> Ω
      {"\xd0\xb6", "\xd0\x96"},                   // ж -> Ж
      {"\xc3\x9f", "\xc3\x9f"},                   // ß has no one-letter upper case
      {"\xc7\x86x", "\xc7\x84x"},                 // ǆ -> Ǆ
      {"1st", "1st"},
      {"\xff" "abc", "\xff" "abc"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(upperFirst(c.in), c.want) << c.in;
  EXPECT_EQ(toUpper(0x10428), char32_t(0x10400));  // Deseret, outside the BMP
  EXPECT_EQ(toUpper(0x0101), char32_t(0x0100));
  EXPECT_EQ(toUpper(0x0100), char32_t(0x0100));
}

// The length of a path as Windows counts it: UTF-16 code units. A character outside the BMP is
// two, any other character one, and each byte of an invalid sequence one (as U+FFFD).
TEST(Unicode, Utf16Units) {
  struct Case {
    const char* in;
    size_t want;
  } cases[] = {
      {"", 0},
      {"C:\\Games\\Quillon", 16},
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", 4},                             // Łódź: 7 bytes
      {"\xd0\x9f\xd1\x91\xd1\x82\xd1\x80", 4},                         // Пётр: 8 bytes
      {"\xe2\x80\xa6\xe2\x82\xac", 2},                                 // …€: 6 bytes
      {"\xf0\x9d\x84\x9e", 2},                                         // 𝄞: a surrogate pair
      {"a\xf0\x9f\x8e\xae" "b", 4},                                    // a🎮b
      {"\xff\xfe", 2},                                                 // invalid bytes
      {"\xe2\x80", 2},                                                 // a truncated sequence
      {"\xed\xa0\x80", 3},                                             // an encoded surrogate is invalid
  };
  for (const Case& c : cases) EXPECT_EQ(utf16Units(c.in), c.want) << c.in;
}
