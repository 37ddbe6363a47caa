// Unicode lower-casing of UTF-8 text by the simple (one code point for one) mappings.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"

// The lower-case form of one code point; the code point itself when it has none.
char32_t lowerRune(char32_t c);
// s with every code point lower-cased; bytes that are not valid UTF-8 are kept as they are.
std::string lower(std::string_view s);
// True when a and b are the same text with ASCII letters compared without regard to case (the
// rule of Valve's key names); other bytes must match exactly.
bool sameAsciiCase(std::string_view a, std::string_view b);
