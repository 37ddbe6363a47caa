// Unicode lower-casing of UTF-8 text by the simple (one code point for one) mappings.
#pragma once

#include <string>
#include <string_view>

// The lower-case form of one code point; the code point itself when it has none.
char32_t lowerRune(char32_t c);
// s with every code point lower-cased; bytes that are not valid UTF-8 are kept as they are.
std::string lower(std::string_view s);

// Decodes the code point at s[i] and advances i; an invalid byte comes back as itself (a value
// below 0x100) with ok false, and i advances by one.
char32_t decodeRune(std::string_view s, size_t& i, bool* ok = nullptr);
void appendRune(std::string& out, char32_t c);
