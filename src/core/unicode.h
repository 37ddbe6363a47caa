// Unicode white space, upper case and UTF-16 length over UTF-8 text (decoding and encoding:
// base/utf8.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

// Unicode white space: tab, line feed, vertical tab, form feed, carriage return, space, U+0085,
// U+00A0 and the space separators (U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isSpace(char32_t c);
// s without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view s);
// The simple (one-to-one) Unicode upper-case mapping; c itself when it has none.
char32_t toUpper(char32_t c);
// s with its first character upper-cased; the rest as it is.
std::string upperFirst(std::string_view s);
// The length of s in UTF-16 code units: the characters that Windows counts in a path. A character
// outside the BMP is two, each byte of an invalid sequence one (it would become U+FFFD).
size_t utf16Units(std::string_view s);
